// What hvx-log-cat writes for an entry: exact bytes to files and pipes, escaped controls on a
// terminal, and JSON whatever the text holds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Tools/hvx-log-cat/CatOptions.h"
#include "Tools/hvx-log-cat/EntryPrinter.h"
#include "Tools/hvx-log-cat/JsonFormatter.h"

using namespace HVX::Tools::LogCat;

namespace {

// Prints one entry through a pipe and returns what came out.
std::string Printed(const HVX::Logging::LogFiles::Entry& entry, bool toTerminal, std::size_t sourceWidth = 0)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    Options options;
    {
        OutputWriter out(fds[1]);
        EntryPrinter printer(options, out, toTerminal);
        printer.SetSourceWidth(sourceWidth);
        printer.Print(entry, false);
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
    entry.source = "Tav\x1brin";
    entry.lines = lines;
    EXPECT_EQ(Printed(entry, false), lines);
    EXPECT_EQ(Printed(entry, true),
              "2026/12/20 10:00:00.000 0000000001 0x000000000000001f \\x1b]0;owned\\x07 tab\tok\\x0dnext\nsecond \\x1b[2J\n");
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
        {"\xc3", "\xef\xbf\xbd"},                  // cut sequence
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},  // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonString(out, c.text);
        EXPECT_EQ(out, c.json) << c.text;
    }
}

TEST(LogCatOutput, AFailedWriteIsReported)
{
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
                                   change + 1000,     change + 999999,  change + 1000000, 0,          -1500};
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
