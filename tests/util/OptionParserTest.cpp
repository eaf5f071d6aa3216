/*
 * Checks the command-line grammar the tools share and the answers a tool gives before its own
 * work, both as plain values, with no process started. Render flattens one parse into a line of
 * text, so each argument list in the first test's table is compared with a single string. The
 * second test starts after parsing: it hands an error text and two flags to AnswerBeforeRunning
 * and compares the exit status and both output texts.
 */
#include "Util/OptionParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Util/ToolShell.h"

using HVX::Util::OptionSpec;

namespace {

// '\0' marks an option without a short letter, so --grep and --json exist in the long form only.
// The last field says whether a value follows, which decides how a grouped word is split: -mit5 is
// two flags, then type=5.
constexpr OptionSpec Specs[] = {
    {'t', "type", true}, {'i', "ignore-case", false}, {'m', "merge", false}, {'\0', "grep", true}, {'\0', "json", false}};

// The parse in one line: each option as WRITTEN(LONG)=VALUE, then the operands after "|",
// then help and version; or "error: ..." alone.
std::string Render(const std::vector<std::string>& args)
{
    const std::vector<std::string_view> views(args.begin(), args.end());
    const auto parsed = HVX::Util::ParseCommandLine(Specs, views);
    // An error stands alone, whatever was read before it: --json -x --bogus gives only the
    // complaint about -x.
    if (!parsed.error.empty()) return "error: " + parsed.error;
    std::string text;
    // Options end with a space and operands begin with one, so -t 2 jam gives "-t(type)=2 | [jam]"
    // and no arguments give a bare "|".
    for (const auto& o : parsed.options)
        text += o.written + "(" + std::string(o.longName) + ")=" + std::string(o.value) + " ";
    text += "|";
    for (const auto operand : parsed.operands) text += " [" + std::string(operand) + "]";
    if (parsed.help) text += " help";
    if (parsed.version) text += " version";
    return text;
}

} // namespace

TEST(OptionParser, GrammarSharedByTheTools)
{
    const struct {
        std::vector<std::string> args;
        const char* parsed;
    } cases[] = {
        {{}, "|"},
        {{"-t", "2", "jam"}, "-t(type)=2 | [jam]"},
        {{"-t2", "--type=3", "--type", "4"}, "-t(type)=2 --type(type)=3 --type(type)=4 |"},
        {{"--type="}, "--type(type)= |"},
        // Grouped flags; the first that takes a value takes the rest of the word.
        {{"-im", "-mit5"}, "-i(ignore-case)= -m(merge)= -m(merge)= -i(ignore-case)= -t(type)=5 |"},
        {{"-it", "7"}, "-i(ignore-case)= -t(type)=7 |"},
        // Options and operands in any order; "-" and "" are operands.
        {{"a", "--json", "-", "", "b"}, "--json(json)= | [a] [-] [] [b]"},
        // "--" ends the options, once; a value may look like an option.
        {{"--", "-t", "--json", "--"}, "| [-t] [--json] [--]"},
        {{"--grep", "--json", "-t", "-v"}, "--grep(grep)=--json -t(type)=-v |"},
        {{"-h"}, "| help"},
        {{"--help", "--version", "x"}, "| [x] help version"},
        {{"-ih"}, "-i(ignore-case)= | help"},
        // Refused: unknown options short and long, abbreviations, missing or surplus values.
        {{"-v"}, "error: unknown option -v"},
        {{"-iv"}, "error: unknown option -v"},
        {{"--bogus=1", "x"}, "error: unknown option --bogus"},
        {{"--ty", "2"}, "error: unknown option --ty"},
        {{"---type", "2"}, "error: unknown option ---type"},
        {{"--=x"}, "error: unknown option --"},
        {{"-V"}, "error: unknown option -V"},
        {{"-t"}, "error: -t needs a value"},
        {{"-it"}, "error: -t needs a value"},
        {{"--grep"}, "error: --grep needs a value"},
        {{"--json=yes"}, "error: --json takes no value"},
        {{"--help=me"}, "error: --help takes no value"},
        {{"--json", "-x", "--bogus"}, "error: unknown option -x"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += "'" + a + "' ";
        // Quotes around each argument keep an empty one visible in a failure's trace.
        SCOPED_TRACE(joined);
        EXPECT_EQ(Render(c.args), c.parsed);
    }
}

TEST(ToolShell, WrongCommandLineHelpAndVersionAreAnsweredAlike)
{
    const HVX::Util::ToolIdentity tool{"hvx-tool", "1.2.3", "usage: hvx-tool\n"};
    const struct {
        const char* error;
        bool help, version;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"unknown option -v", true, true, 2, "", "hvx-tool: unknown option -v\nTry 'hvx-tool --help'.\n"},
        {"", true, true, 0, "usage: hvx-tool\n", ""},
        {"", false, true, 0, "hvx-tool 1.2.3\n", ""},
    };
    // The first two rows set more than one input to fix the precedence: an error beats help and
    // version and goes to err with status 2; help beats version.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const auto answer = HVX::Util::AnswerBeforeRunning(tool, c.error, c.help, c.version);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->out, c.out);
        EXPECT_EQ(answer->err, c.err);
    }
    // With no error and neither flag there is no answer at all, which is distinct from an answer
    // with empty texts.
    EXPECT_FALSE(HVX::Util::AnswerBeforeRunning(tool, "", false, false));
}
