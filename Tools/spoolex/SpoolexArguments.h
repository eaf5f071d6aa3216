#pragma once

// The command-line scan of spoolex: turns the arguments into what the run does, and writes
// the scan's own messages (help, "Clearing the log", the dump-path value lines).

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace HVX::Tools::Spoolex {

// What one run does; only the scan sets these.
struct Request {
    bool print = true;    // print the main log; cleared by every non-empty argument
    bool dump = false;    // write both logs to files
    bool clear = false;   // empty both logs
    std::string dumpPath; // text after "-D=" of the last such argument
};

// The help text, byte for byte as the program prints it.
extern const std::string_view HelpText;

// Scans args left to right (the program name is not among them). Every argument is tested
// against the rules in order, case-insensitively; the first that matches decides. Messages
// go to out as the scan meets them. Pure apart from writing to out; never throws except
// for allocation failure.
Request ScanArguments(std::span<const std::string_view> args, std::ostream& out);

} // namespace HVX::Tools::Spoolex
