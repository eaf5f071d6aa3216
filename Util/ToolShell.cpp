/*
 * Only builds the strings and the exit status; printing them and exiting stay with the caller.
 */
#include "Util/ToolShell.h"

namespace HVX::Util {

std::string WrongCommandLineText(std::string_view tool, std::string_view error)
{
    std::string text;
    text.append(tool).append(": ").append(error).append("\nTry '").append(tool).append(" --help'.\n");
    return text;
}

std::optional<EarlyAnswer> AnswerBeforeRunning(const ToolIdentity& tool, std::string_view error, bool help,
                                               bool version)
{
    // The first match decides, so with an error the help and version flags go unread and only err
    // is filled.
    if (!error.empty()) return EarlyAnswer{WrongCommandLineStatus, {}, WrongCommandLineText(tool.name, error)};
    if (help) return EarlyAnswer{0, std::string(tool.usage), {}};
    if (version) {
        // Copied out of the view, so the answer owns its text.
        std::string text(tool.name);
        return EarlyAnswer{0, text.append(" ").append(tool.version).append("\n"), {}};
    }
    return std::nullopt;
}

} // namespace HVX::Util
