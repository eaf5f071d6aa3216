/*
 * Checks how command-line words become hvx-log-write's options and how the text of a load entry is
 * put together, by calling the functions directly instead of running the program. Command lines go
 * through one helper to ParseOptions, whose result has either options or an error. Accepted lines
 * are examined field by field; refused ones must leave the options unset and give the exact
 * message. The tests set up no log or settings file, share no state and can run in any order.
 */
#include "Tools/hvx-log-write/LogWriteOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace HVX::Tools::LogWrite;

namespace {

ParseResult Parse(const std::vector<std::string>& args)
{
    // The views point into args, which callers mostly pass as a temporary. They are good for the
    // call alone, so the result has to own the texts and messages that the tests read afterwards.
    std::vector<std::string_view> views(args.begin(), args.end());
    return ParseOptions(views);
}

} // namespace

TEST(LogWriteOptions, AcceptedCommandLines)
{
    auto r = Parse({"--source", "remote", "--type=7", "--indent", "3", "one", "two words"});
    // Asserted before each look into the options, which are unset after a refusal; the parser's
    // message then says why.
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->source, Source::Remote);
    EXPECT_EQ(r.options->typeNumber, 7u);
    EXPECT_EQ(r.options->indentLevel, 3u);
    // 0 is what count holds when no load was asked for; "--count 0" itself is refused, so the two
    // cannot be confused.
    EXPECT_EQ(r.options->count, 0u);
    EXPECT_EQ(r.options->texts, (std::vector<std::string>{"one", "two words"}));

    r = Parse({"--source=utility", "--count", "1000", "--threads=8", "--type", "4294967295"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->source, Source::Utility);
    EXPECT_EQ(r.options->count, 1000u);
    EXPECT_EQ(r.options->threads, 8u);
    // The largest type that 32 bits hold; one more is refused in the next test.
    EXPECT_EQ(r.options->typeNumber, 4294967295u);

    // The short forms the help gives, a value joined to its letter.
    r = Parse({"-s", "utility", "-t", "2", "jam", "-i4"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->source, Source::Utility);
    EXPECT_EQ(r.options->typeNumber, 2u);
    EXPECT_EQ(r.options->indentLevel, 4u);
    EXPECT_EQ(r.options->texts, (std::vector<std::string>{"jam"}));
    r = Parse({"-n", "10", "-j", "3"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->count, 10u);
    EXPECT_EQ(r.options->threads, 3u);

    // Texts may look like options after "--"; a single dash is text anyway.
    r = Parse({"-", "--", "-v", "--type", "--"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->source, Source::Main);
    // The first "--" ends the options and is dropped. What follows is text as it stands, a second
    // "--" included.
    EXPECT_EQ(r.options->texts, (std::vector<std::string>{"-", "-v", "--type", "--"}));

    // Help and version win over what the rest of the line lacks.
    r = Parse({"--threads", "2", "--version"});
    ASSERT_TRUE(r.options) << r.error;
    // "--threads 2" without "--count" is an error on its own, as the next test shows.
    EXPECT_TRUE(r.options->version);

    // No arguments at all is a valid command line, with no texts and no error.
    r = Parse({});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->texts.empty());
    EXPECT_TRUE(Parse({"--help"}).options->help);
}

TEST(LogWriteOptions, RejectedCommandLinesSayWhy)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Several rows sit just outside a range: 4294967296 for a 32-bit type, 65536 for a 16-bit
    // indent, 1025 for at most 1024 threads. Messages name the option as it was typed, -t or
    // --type. In "--source=main=x" the first "=" ends the name, so the value is "main=x".
    const Case cases[] = {
        {{"--source", "other"}, "bad value for --source: \"other\" (main, remote or utility)"},
        {{"--type"}, "--type needs a value"},
        {{"--type", "-1"}, "bad value for --type: \"-1\""},
        {{"--type", "4294967296"}, "bad value for --type: \"4294967296\""},
        {{"--indent", "65536"}, "bad value for --indent: \"65536\""},
        {{"--indent=3x"}, "bad value for --indent: \"3x\""},
        {{"--count", "0"}, "bad value for --count: \"0\" (1 or more)"},
        {{"--count", "5", "--threads", "1025"}, "bad value for --threads: \"1025\" (1 to 1024)"},
        {{"--threads", "2"}, "--threads needs --count"},
        {{"--count", "5", "text"}, "--count writes numbered entries and takes no TEXT"},
        {{"--verbose"}, "unknown option --verbose"},
        {{"-v"}, "unknown option -v"},
        {{"-x", "text"}, "unknown option -x"},
        {{"-t"}, "-t needs a value"},
        {{"-t", "x", "jam"}, "bad value for -t: \"x\""},
        {{"-sother"}, "bad value for -s: \"other\" (main, remote or utility)"},
        {{"--count=5", "--threads=5", "--source=main=x"}, "bad value for --source: \"main=x\" (main, remote or utility)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const auto r = Parse(c.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(LogWriteOptions, LoadEntryTextNamesWriterThreadNumberAndId)
{
    // The id is padded to 16 hex digits, so 0x1f ends in "001f" and the field keeps its width,
    // while the other numbers are not padded. The second call takes the largest thread number,
    // 1024, and the largest 32-bit entry number.
    EXPECT_EQ(LoadEntryText(4242, 3, 17, 0x1f), "w=4242 t=3 n=17 id=0x000000000000001f");
    EXPECT_EQ(LoadEntryText(0, 1024, 4294967295u, 0xffffffffffffffffull),
              "w=0 t=1024 n=4294967295 id=0xffffffffffffffff");
}
