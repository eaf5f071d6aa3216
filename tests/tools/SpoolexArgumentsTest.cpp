/*
 * Checks the argument scan in-process, without starting the tool or opening a log. A helper runs
 * each argument list through the scan and hands back both results: the request flags with the dump
 * path, and the text written on the way. The expected text is built from the help constant, which
 * one test compares with a full literal.
 */
#include "Tools/spoolex/SpoolexArguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using HVX::Tools::Spoolex::HelpText;
using HVX::Tools::Spoolex::Request;
using HVX::Tools::Spoolex::ScanArguments;

namespace {

const std::string Help(HelpText);
// Has to stay below Help: objects at namespace scope in one file are initialized in order of
// definition, and this one copies Help's text.
const std::string Unrecognized = "The given argument is not recognized.\n\n" + Help;

Request Scan(const std::vector<std::string>& args, std::string& output)
{
    // The views point into the caller's strings, which outlive the scan.
    std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out;
    Request request = ScanArguments(views, out);
    output = out.str();
    return request;
}

} // namespace

TEST(SpoolexArguments, HelpTextIsNineLinesWithItsBlankLines)
{
    // Spelled out in full because the other expectations reuse Help itself and would follow a
    // changed text without failing.
    EXPECT_EQ(Help,
              "Spoolex help\n"
              "\n"
              "-Clear   Clears all logs\n"
              "-D       Dumps log to disk in current directory\n"
              "         example: spoolex -D\n"
              "-D=      Dumps log to disk with provided directory\n"
              "         If the file name is also provided, then the main log will assume that name.\n"
              "         example: spoolex -D=User/username/\n"
              "         example: spoolex -D=User/username/Logname\n"
              "\n"
              "         example: spoolex -D=\"User/username/names directory/Logname.log\"\n"
              "\n");
}

TEST(SpoolexArguments, RulesApplyInOrderAndIgnoreCase)
{
    struct Case {
        std::vector<std::string> args;
        bool print, dump, clear;
        std::string dumpPath;
        std::string output;
    };
    // Help and dump match on their first letter in either case ("-hx", "-dump"), while clear needs
    // the whole word, so "-Cl" and "-Clearall" are rejected. Print stays set only if there are no
    // arguments but empty ones; even a rejected one turns it off. Neither help nor an error stops
    // the scan. The last "-D=" path wins, and a later plain "-D" keeps it.
    const Case cases[] = {
        {{}, true, false, false, "", ""},
        {{""}, true, false, false, "", ""},
        {{"", "-D", ""}, false, true, false, "", ""},
        {{"-help"}, false, false, false, "", Help},
        {{"-H"}, false, false, false, "", Help},
        {{"-hx"}, false, false, false, "", Help},
        {{"-Clear"}, false, false, true, "", "Clearing the log\n"},
        {{"-clear"}, false, false, true, "", "Clearing the log\n"},
        {{"-CLEAR"}, false, false, true, "", "Clearing the log\n"},
        {{"-Cl"}, false, false, false, "", Unrecognized},
        {{"-Clearall"}, false, false, false, "", Unrecognized},
        {{"-"}, false, false, false, "", Unrecognized},
        {{"x"}, false, false, false, "", Unrecognized},
        {{"-d"}, false, true, false, "", ""},
        {{"-dump"}, false, true, false, "", ""},
        {{"-Dx=y"}, false, true, false, "", ""},
        {{"-D="}, false, true, false, "", "D=\"\"\n"},
        {{"-d=dir/"}, false, true, false, "dir/", "D=\"dir/\"\n"},
        {{"-D=\"~/$HOME x\""}, false, true, false, "\"~/$HOME x\"", "D=\"\"~/$HOME x\"\"\n"},
        {{"-D=a/b", "-D=c/"}, false, true, false, "c/", "D=\"a/b\"\nD=\"c/\"\n"},
        {{"-D=dir/name", "-D"}, false, true, false, "dir/name", "D=\"dir/name\"\n"},
        {{"-h", "-D"}, false, true, false, "", Help},
        {{"-D=x/", "-Clear"}, false, true, true, "x/", "D=\"x/\"\nClearing the log\n"},
        {{"bad", "-Clear", "worse"}, false, false, true, "", Unrecognized + "Clearing the log\n" + Unrecognized},
    };
    for (const Case& c : cases) {
        std::string label;
        // Brackets keep an empty argument visible in a failure: {""} shows as "[]", no arguments
        // as nothing.
        for (const auto& a : c.args) label += "[" + a + "]";
        SCOPED_TRACE(label);
        std::string output;
        const Request r = Scan(c.args, output);
        EXPECT_EQ(r.print, c.print);
        EXPECT_EQ(r.dump, c.dump);
        EXPECT_EQ(r.clear, c.clear);
        EXPECT_EQ(r.dumpPath, c.dumpPath);
        EXPECT_EQ(output, c.output);
    }
}

TEST(SpoolexArguments, ThousandsOfArgumentsAndAHugeValueAreScannedWhole)
{
    std::vector<std::string> args(5000, "-nope");
    const std::string big(1 << 20, 'p');
    args.push_back("-D=" + big + "/");
    std::string output;
    const Request r = Scan(args, output);
    EXPECT_FALSE(r.print);
    EXPECT_TRUE(r.dump);
    EXPECT_EQ(r.dumpPath, big + "/");
    // The 6 covers what surrounds the big value in its echoed line: D=" is three characters, then
    // the slash, the closing quote and the line feed.
    EXPECT_EQ(output.size(), 5000 * Unrecognized.size() + big.size() + 6);
}
