/*
 * Feeds argument lists to ParseOptions and compares each outcome, flattened to one string, with
 * the expected text, so accepted and refused command lines share one table.
 */
#include "Tools/hvx-log-cat/CatOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HVX::Tools::LogCat;

namespace {

// The parse in one line: key files, key, flags and files; or the error.
std::string Render(const std::vector<std::string>& args)
{
    const std::vector<std::string_view> views(args.begin(), args.end());
    const ParseResult r = ParseOptions(views);
    // Must come before the dereference below: a refused command line has no options, only an
    // error.
    if (!r.options) return "error: " + r.error;
    const Options& o = *r.options;
    std::string text = "keys:";
    for (const auto& k : o.keysFiles) text += " " + k;
    // keyB shows only together with a non-empty keyA.
    if (!o.keyA.empty()) text += " a=" + o.keyA + " b=" + o.keyB;
    text += " |";
    if (o.ignoreCase) text += " -i";
    if (o.merge) text += " merge";
    if (o.json) text += " json";
    if (o.help) text += " help";
    // Tests the flag, not the text, so an empty pattern would still show as " grep=".
    if (o.grepGiven) text += " grep=" + o.grep;
    text += " |";
    for (const auto& f : o.files) text += " " + f;
    return text;
}

} // namespace

TEST(CatOptions, CommandLinesAcceptedAndRefused)
{
    // Expected flags follow Render's fixed order, not the command line's: in the third row --grep
    // takes "-v" as its pattern, yet grep=-v comes after merge and json.
    const struct {
        std::vector<std::string> args;
        const char* parsed;
    } cases[] = {
        {{"--keys", "a.ini", "x.log", "--keys=b.ini"}, "keys: a.ini b.ini | | x.log"},
        {{"--key-a", "abcdefgh", "--key-b=ABCDEFGH", "x.log"}, "keys: a=abcdefgh b=ABCDEFGH | | x.log"},
        {{"-i", "--grep", "-v", "--merge", "--json", "-", "x.log"}, "keys: | -i merge json grep=-v | - x.log"},
        {{"--", "-i", "--keys"}, "keys: | | -i --keys"},
        {{"-h"}, "keys: | help |"},
        {{"-Q", "x.log"}, "error: unknown option -Q"},
        {{"-iQ", "x.log"}, "error: unknown option -Q"},
        {{"--keys", "a.ini", "--key-a", "abcdefgh", "--key-b", "abcdefgh", "x.log"},
         "error: --keys and --key-a/--key-b/--chain exclude each other"},
        {{"--keys=", "x.log"}, "error: bad value for --keys: \"\""},
        {{"--json=1", "x.log"}, "error: --json takes no value"},
        {{"--"}, "error: no FILE given (- reads standard input)"},
    };
    for (const auto& c : cases) {
        // Names the failing row by its expected text; the remaining rows still run.
        SCOPED_TRACE(c.parsed);
        EXPECT_EQ(Render(c.args), c.parsed);
    }
}
