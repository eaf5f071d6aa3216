// What hvx-log-cat writes for an entry: exact bytes to files and pipes, escaped controls on a
// terminal, and JSON whatever the text holds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Tools/hvx-log-cat/CatOptions.h"
#include "Tools/hvx-log-cat/EntryPrinter.h"
#include "Tools/hvx-log-cat/JsonFormatter.h"

using namespace HVX::Tools::LogCat;

namespace {

// Prints one entry through a pipe and returns what came out.
std::string Printed(const HVX::Logging::LogFiles::Entry& entry, bool toTerminal, std::size_t sourceWidth = 0)
{
    // Nothing reads the pipe until the entry is written and flushed, so the output must fit in the
    // pipe's buffer or the write would block for good.
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    Options options;
    {
        OutputWriter out(fds[1]);
        EntryPrinter printer(options, out, toTerminal);
        printer.SetSourceWidth(sourceWidth);
        printer.Print(entry, false);
        // The flush has to come before the read loop, and the write end must be closed too: read()
        // returns 0 at the end only when no writer is left.
        EXPECT_TRUE(out.Flush());
    }
    ::close(fds[1]);
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    return got;
}

} // namespace

TEST(LogCatOutput, EscapesControlCharactersOnlyOnATerminal)
{
    const std::string lines = "2026/12/20 10:00:00.000 0000000001 0x000000000000001f \x1b]0;owned\x07 tab\tok\rnext\nsecond \x1b[2J\n";
    HVX::Logging::LogFiles::Entry entry;
    // The source name holds an escape byte as well, but it shows only in the third check, where a
    // source width is given.
    entry.source = "Tav\x1brin";
    entry.lines = lines;
    EXPECT_EQ(Printed(entry, false), lines);
    EXPECT_EQ(Printed(entry, true),
              "2026/12/20 10:00:00.000 0000000001 0x000000000000001f \\x1b]0;owned\\x07 tab\tok\\x0dnext\nsecond \\x1b[2J\n");
    // Escaped, the name takes 10 characters, more than the width of 8, and it is neither cut nor
    // padded. It is repeated before each line of the entry.
    EXPECT_EQ(Printed(entry, true, 8),
              "Tav\\x1brin 2026/12/20 10:00:00.000 0000000001 0x000000000000001f \\x1b]0;owned\\x07 tab\tok\\x0dnext\n"
              "Tav\\x1brin second \\x1b[2J\n");
}

TEST(LogCatOutput, JsonStringsAreValidWhateverTheBytes)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "plain"},
        {"\"\\/", "\\\"\\\\/"},
        {std::string("nul\0x", 5), "nul\\u0000x"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"\xff", "\xef\xbf\xbd"},
        {"\xc3", "\xef\xbf\xbd"},                                                 // cut sequence
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                                 // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                 // surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // above U+10FFFF
        {"\n\t\r\b\x01\x1f\x7f ~", "\\n\\t\\r\\u0008\\u0001\\u001f\\u007f ~"},    // controls, DEL; blank and ~ as they are
        {"\xe2\x80\xa8\xe2\x80\xa9", "\xe2\x80\xa8\xe2\x80\xa9"},                 // U+2028, U+2029: valid JSON as they stand
        {"\xef\xbf\xbd", "\xef\xbf\xbd"},                                         // U+FFFD itself
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},                                 // U+10FFFF
        {"\x80", "\xef\xbf\xbd"},                                                 // a continuation byte alone
        {"\xe2\x82x", "\xef\xbf\xbd\xef\xbf\xbdx"},                               // cut before an ASCII byte
        // Every escape where a word of eight bytes begins, ends or straddles: the runs copied
        // whole must stop and start at the right byte.
        {"0123456\"89abcdef\\", "0123456\\\"89abcdef\\\\"},
        {"01234567\n", "01234567\\n"},
        {"0123456\xc3\xa9"
         "bcdefgh\xff",
         "0123456\xc3\xa9"
         "bcdefgh\xef\xbf\xbd"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123456789"},
        {"abcdefg\xe2\x80\xa8hijklmnopqrstuvw\x7f", "abcdefg\xe2\x80\xa8hijklmnopqrstuvw\\u007f"},
    };
    for (const auto& c : cases) {
        std::string out = "[";
        AppendJsonString(out, c.text);
        EXPECT_EQ(out, "[" + c.json) << c.text;
    }
}

TEST(LogCatOutput, LongTextsInJsonAsWholeWhereverThePiecesEnd)
{
    // A text is escaped a piece at a time: sequences that straddle a piece's end, cut ones,
    // controls and stray continuation bytes there come out as the whole text's escaping has them.
    const std::string marks[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x82", "\x80\x80", "\x01", "\"",
                                 "\xf0\x9f\x98"};
    const std::size_t piece = JsonFormatter::kTextPiece;
    for (const std::string& mark : marks) {
        for (std::size_t shift = 0; shift < 5; ++shift) {
            std::string text(3 * piece + 17, 'a');
            for (std::size_t k = 1; k <= 3; ++k) text.replace(k * piece - shift, mark.size(), mark);
            HVX::Logging::LogFiles::Entry entry;
            entry.source = "Tavrin";
            entry.text = text;
            std::string out;
            JsonFormatter().Append(out, entry);
            std::string whole;
            AppendJsonString(whole, text);
            const std::size_t at = out.find(",\"text\":\"");
            ASSERT_NE(at, std::string::npos);
            EXPECT_TRUE(out.compare(at + 9, std::string::npos, whole + "\"}\n") == 0) << mark << " " << shift;
        }
    }
}

TEST(LogCatOutput, ViewsWrittenInOrderWhateverTheirNumberAndSize)
{
    // More views than one call takes, empty ones among them, through a pipe smaller than all of
    // them together, after bytes already held: every byte once, in order.
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 2500; ++i) texts.push_back(std::string(i % 7 == 0 ? 0 : i % 977, static_cast<char>('a' + i % 26)));
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    std::string expected = "held\n";
    for (const auto& t : texts) expected += t;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string got;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    });
    {
        OutputWriter out(fds[1]);
        out.Put("held\n");
        out.PutViews(views);
        EXPECT_TRUE(out.Flush());
    }
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);

    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    OutputWriter out(full);
    out.PutViews(views);
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(out.Error(), "No space left on device");
    ::close(full);
}

TEST(LogCatOutput, AFailedWriteIsReported)
{
    // Writes to /dev/full fail with ENOSPC, which is the text Error() must give after the failed
    // Flush().
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    OutputWriter out(full);
    out.Put("a line\n");
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(out.Error(), "No space left on device");
    ::close(full);
}

TEST(LogCatOutput, JsonTimeConvertedOncePerSecondIsStillEachEntrysOwn)
{
    // Stamps within a second, across seconds, and across a change of the offset (daylight saving
    // time in Berlin ends at 01:00 UTC on 2026-10-25): each must read as its own conversion does.
    const char* before = std::getenv("TZ");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const std::int64_t change = 1792890000LL * 1000000; // 2026-10-25T01:00:00Z
    const std::int64_t stamps[] = {change - 2000000, change - 1000001, change - 999999, change - 1, change,
                                   change + 1000, change + 999999, change + 1000000, 0, -1500};
    JsonFormatter formatter;
    for (const std::int64_t stamp : stamps) {
        HVX::Logging::LogFiles::Entry entry;
        entry.source = "Tavrin";
        entry.timeStamp = stamp;
        entry.type = 4294967295u;
        entry.thread = 0xfedcba9876543210ull;
        entry.indent = 65535;
        entry.text = "t";
        std::string out;
        formatter.Append(out, entry);
        EXPECT_EQ(out, "{\"time\":\"" + IsoLocalTime(stamp) +
                           "\",\"source\":\"Tavrin\",\"type\":4294967295,\"thread\":\"0xfedcba9876543210\","
                           "\"indent\":65535,\"text\":\"t\"}\n")
            << stamp;
    }
    if (before != nullptr) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}
