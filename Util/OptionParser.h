#pragma once

// The command-line grammar every tool shares, so that one rule holds in all of them:
//   --name VALUE, --name=VALUE     a long option with a value
//   -n VALUE, -nVALUE              its short form
//   -abc                           short options without values, grouped
//   --                             ends the options; everything after it is an operand
//   -                              an operand (standard input, by the tools' custom)
// Options and operands may come in any order. Long names must be given whole (no abbreviations:
// an option added later must not change what an old command line means). -h/--help and
// --version are known to every tool without being listed.
// Only the grammar is checked here; what a value means is for the tool to judge.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace HVX::Util {

struct OptionSpec {
    char shortName = '\0';     // '\0': no short form
    std::string_view longName; // without the leading "--"; never empty
    bool takesValue = false;
};

struct GivenOption {
    std::string_view longName; // the option's long name, whichever form was given
    std::string written;       // as the user wrote it ("-t" or "--type"), for messages
    std::string_view value;    // empty for options without a value
};

struct ParsedCommandLine {
    std::vector<GivenOption> options; // in the order given; help and version are not in it
    std::vector<std::string_view> operands;
    bool help = false;
    bool version = false;
    std::string error; // the first fault, when the grammar is broken; the rest is then partial
};

// args excludes the program name; the views in the result point into args and specs.
ParsedCommandLine ParseCommandLine(std::span<const OptionSpec> specs, std::span<const std::string_view> args);

} // namespace HVX::Util
