#include "Tools/spoolex/SpoolexArguments.h"

#include <cstddef>

namespace HVX::Tools::Spoolex {

const std::string_view HelpText =
    "Spoolex help\n\n"
    "-Clear   Clears all logs\n"
    "-D       Dumps log to disk in current directory\n"
    "         example: spoolex -D\n"
    "-D=      Dumps log to disk with provided directory\n"
    "         If the file name is also provided, then the main log will assume that name.\n"
    "         example: spoolex -D=User/username/\n"
    "         example: spoolex -D=User/username/Logname\n\n"
    "         example: spoolex -D=\"User/username/names directory/Logname.log\"\n\n";

namespace {

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The first n characters of arg (all of it when shorter) compared with pattern.
bool PrefixEqualsNoCase(std::string_view arg, std::string_view pattern)
{
    // substr stops at the end of arg, so a shorter arg fails on size: "-" against "-h" compares 1
    // with 2.
    return EqualNoCase(arg.substr(0, pattern.size()), pattern);
}

} // namespace

Request ScanArguments(std::span<const std::string_view> args, std::ostream& out)
{
    Request request;
    for (std::string_view arg : args) {
        if (PrefixEqualsNoCase(arg, "-h")) {
            out << HelpText;
            request.print = false;
        } else if (EqualNoCase(arg, "-Clear")) {
            out << "Clearing the log\n";
            request.clear = true;
            request.print = false;
        } else if (PrefixEqualsNoCase(arg, "-D=")) {
            std::string_view value = arg.substr(3);
            out << "D=\"" << value << "\"\n";
            request.dumpPath.assign(value);
            request.dump = true;
            request.print = false;
        } else if (PrefixEqualsNoCase(arg, "-D")) {
            request.dump = true;
            request.print = false;
        } else if (!arg.empty()) {
            out << "The given argument is not recognized.\n\n"
                << HelpText;
            request.print = false;
        }
    }
    return request;
}

} // namespace HVX::Tools::Spoolex
