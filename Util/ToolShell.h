#pragma once

// What every tool answers before doing its own work, in the same words: its help, its
// version, or a wrong command line (one line naming the fault, one pointing at --help,
// exit status 2).

#include <optional>
#include <string>
#include <string_view>

namespace HVX::Util {

inline constexpr int WrongCommandLineStatus = 2;

struct ToolIdentity {
    std::string_view name;    // "hvx-log-write"
    std::string_view version; // "1.2.0"
    std::string_view usage;   // the --help text, ending in a line feed
};

struct EarlyAnswer {
    int status = 0;
    std::string out; // for standard output
    std::string err; // for standard error
};

// "TOOL: ERROR\nTry 'TOOL --help'.\n"
std::string WrongCommandLineText(std::string_view tool, std::string_view error);

// The answer when the tool should not run: error non-empty (a wrong command line; it wins
// over help and version), help or version asked for. Empty when the tool should run.
std::optional<EarlyAnswer> AnswerBeforeRunning(const ToolIdentity& tool, std::string_view error, bool help,
                                               bool version);

} // namespace HVX::Util
