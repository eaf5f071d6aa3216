// Local times around both changes of the clocks in a year, in two zones: entries stamped
// directly (as UTC instants) are dumped in local time without an offset, and hvx-log-cat must
// find the instants again, the repeated hour by the entries' order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LogCatWorld.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"

using namespace hvxtest;

namespace {

// HOME for one scope.
class HomeInTest {
public:
    explicit HomeInTest(const std::string& home)
    {
        if (const char* old = std::getenv("HOME")) m_Old = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~HomeInTest()
    {
        if (m_Old) ::setenv("HOME", m_Old->c_str(), 1);
        else ::unsetenv("HOME");
    }
    HomeInTest(const HomeInTest&) = delete;
    HomeInTest& operator=(const HomeInTest&) = delete;

private:
    std::optional<std::string> m_Old;
};

struct Stamp {
    const char* utc;   // the instant written, "YYYY-MM-DD HH:MM" UTC
    const char* local; // the dump's time field
    const char* iso;   // hvx-log-cat's JSON time
};

struct ZoneCase {
    const char* zone;
    std::vector<Stamp> stamps; // oldest first, across the spring and the autumn change
    // A second file of the same zone: its lines and, for the merge, the instants they stand for.
    std::vector<Stamp> other;
};

std::int64_t UtcSeconds(const char* text)
{
    std::tm tm{};
    EXPECT_EQ(std::sscanf(text, "%d-%d-%d %d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min), 5) << text;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(::timegm(&tm));
}

const ZoneCase kZones[] = {
    {"Europe/Berlin",
     {{"2026-03-29 00:50", "2026/03/29 01:50", "2026-03-29T01:50:00.000+01:00"},
      {"2026-03-29 01:10", "2026/03/29 03:10", "2026-03-29T03:10:00.000+02:00"},
      {"2026-10-24 23:50", "2026/10/25 01:50", "2026-10-25T01:50:00.000+02:00"},
      {"2026-10-25 00:30", "2026/10/25 02:30", "2026-10-25T02:30:00.000+02:00"},
      {"2026-10-25 00:50", "2026/10/25 02:50", "2026-10-25T02:50:00.000+02:00"},
      {"2026-10-25 01:10", "2026/10/25 02:10", "2026-10-25T02:10:00.000+01:00"},
      {"2026-10-25 01:30", "2026/10/25 02:30", "2026-10-25T02:30:00.000+01:00"},
      {"2026-10-25 02:10", "2026/10/25 03:10", "2026-10-25T03:10:00.000+01:00"}},
     {{"2026-10-25 00:40", "2026/10/25 02:40", "2026-10-25T02:40:00.000+02:00"},
      {"2026-10-25 01:20", "2026/10/25 02:20", "2026-10-25T02:20:00.000+01:00"}}},
    {"America/New_York",
     {{"2026-03-08 06:50", "2026/03/08 01:50", "2026-03-08T01:50:00.000-05:00"},
      {"2026-03-08 07:10", "2026/03/08 03:10", "2026-03-08T03:10:00.000-04:00"},
      {"2026-11-01 04:50", "2026/11/01 00:50", "2026-11-01T00:50:00.000-04:00"},
      {"2026-11-01 05:20", "2026/11/01 01:20", "2026-11-01T01:20:00.000-04:00"},
      {"2026-11-01 05:40", "2026/11/01 01:40", "2026-11-01T01:40:00.000-04:00"},
      {"2026-11-01 06:05", "2026/11/01 01:05", "2026-11-01T01:05:00.000-05:00"},
      {"2026-11-01 06:30", "2026/11/01 01:30", "2026-11-01T01:30:00.000-05:00"},
      {"2026-11-01 07:10", "2026/11/01 02:10", "2026-11-01T02:10:00.000-05:00"}},
     {{"2026-11-01 05:30", "2026/11/01 01:30", "2026-11-01T01:30:00.000-04:00"},
      {"2026-11-01 06:15", "2026/11/01 01:15", "2026-11-01T01:15:00.000-05:00"}}},
};

class LogCatTimeZoneTest : public LogCatWorld {
protected:
    std::map<std::string, std::string> In(const char* zone) const
    {
        auto environment = Environment();
        environment["TZ"] = zone;
        return environment;
    }
    ProcessResult Run(const char* program, const char* zone, const std::vector<std::string>& args) const
    {
        return RunProcess({program, args, In(zone), "", Work().string()});
    }
    static std::vector<std::string> JsonTimes(const std::string& json)
    {
        // Plain finds: g++ 12 misreads std::regex's insides under the sanitizers (-Werror).
        static constexpr std::string_view key = "\"time\":\"";
        static constexpr std::string_view ambiguous = ",\"timeAmbiguous\":true";
        std::vector<std::string> times;
        for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
            at += key.size();
            const std::size_t end = json.find('"', at);
            if (end == std::string::npos) break;
            std::string time = json.substr(at, end - at);
            if (json.compare(end + 1, ambiguous.size(), ambiguous) == 0) time += " ambiguous";
            times.push_back(std::move(time));
            at = end;
        }
        return times;
    }
};

} // namespace

TEST_F(LogCatTimeZoneTest, InstantsSurviveBothChangesOfTheClocks)
{
    for (const ZoneCase& c : kZones) {
        SCOPED_TRACE(c.zone);
        {
            // This process opens the test's main log: its settings are found through HOME.
            const HomeInTest home(Home().string());
            HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> log;
            OpenSharedMemLoggingForTavrin(log);
            ASSERT_EQ(log.DataSegment().GetName(), "Global\\" + MainName());
            ASSERT_TRUE(log.m_Logger.ClearLogging());
            for (std::size_t i = 0; i < c.stamps.size(); ++i)
                ASSERT_TRUE(log.m_Logger.LogStr(HVX::StringFormat::TimePoint(std::chrono::seconds(UtcSeconds(c.stamps[i].utc))), 1,
                                                0x1f, 0, ("e" + std::to_string(i)).c_str()));
        }
        // Dump and print: local time of the reader's zone, no offset.
        std::string lines;
        for (std::size_t i = 0; i < c.stamps.size(); ++i) lines += Line(std::string(c.stamps[i].local) + ":00.000", 1, "e" + std::to_string(i));
        std::filesystem::create_directories(Work() / "dump");
        ASSERT_EQ(Run(SPOOLEX_BINARY, c.zone, {"-D=dump/"}).exitCode, 0);
        EXPECT_EQ(ReadFile(Work() / "dump/Tavrin.log"), lines);
        const ProcessResult printed = Run(SPOOLEX_BINARY, c.zone, {});
        EXPECT_NE(printed.out.find(lines), std::string::npos) << printed.out;
        EXPECT_EQ(Run(LOGCAT_BINARY, c.zone, {"dump/Tavrin.log"}).out, lines);

        // JSON: each entry's own offset, the repeated hour told apart by the step back.
        std::vector<std::string> expected;
        for (const Stamp& s : c.stamps) expected.push_back(s.iso);
        const ProcessResult json = Run(LOGCAT_BINARY, c.zone, {"--json", "dump/Tavrin.log"});
        EXPECT_EQ(json.exitCode, 0) << json.err;
        EXPECT_EQ(JsonTimes(json.out), expected);

        // Selection by instant: from the first entry of the second pass on.
        std::string secondPass;
        for (std::size_t i = 5; i < c.stamps.size(); ++i) secondPass += Line(std::string(c.stamps[i].local) + ":00.000", 1, "e" + std::to_string(i));
        const std::string since = std::string(c.stamps[5].utc).replace(10, 1, "T") + "Z";
        EXPECT_EQ(Run(LOGCAT_BINARY, c.zone, {"--since", since, "dump/Tavrin.log"}).out, secondPass);

        // Merge by instant: the other file's first-pass entry before the step, its second-pass
        // entry among the dump's second pass.
        std::string other;
        for (const Stamp& s : c.other) other += Line(std::string(s.local) + ":00.000", 2, "other");
        WriteFile(Work() / "other.log", other);
        std::vector<std::pair<std::int64_t, std::string>> byInstant;
        for (const Stamp& s : c.stamps) byInstant.emplace_back(UtcSeconds(s.utc), s.iso);
        for (const Stamp& s : c.other) byInstant.emplace_back(UtcSeconds(s.utc), s.iso);
        std::stable_sort(byInstant.begin(), byInstant.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        expected.clear();
        for (const auto& [instant, iso] : byInstant) expected.push_back(iso);
        const ProcessResult merged = Run(LOGCAT_BINARY, c.zone, {"--merge", "--json", "dump/Tavrin.log", "other.log"});
        EXPECT_EQ(JsonTimes(merged.out), expected);
    }
}

TEST_F(LogCatTimeZoneTest, ARepeatedHourWithoutAStepBackIsSaidToBeAmbiguous)
{
    // Two entries of Berlin's repeated hour, in order: either pass could have written both.
    // A step back of a moment (writers racing) tells nothing either.
    WriteFile(Work() / "alone.log", Line("2026/10/25 01:55:00.000", 1, "before") + Line("2026/10/25 02:20:00.000", 1, "a") +
                                        Line("2026/10/25 02:20:00.400", 1, "b") + Line("2026/10/25 02:20:00.100", 1, "c") +
                                        Line("2026/10/25 03:05:00.000", 1, "after"));
    const ProcessResult json = Run(LOGCAT_BINARY, "Europe/Berlin", {"--json", "alone.log"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(JsonTimes(json.out),
              (std::vector<std::string>{"2026-10-25T01:55:00.000+02:00", "2026-10-25T02:20:00.000 ambiguous",
                                        "2026-10-25T02:20:00.400 ambiguous", "2026-10-25T02:20:00.100 ambiguous",
                                        "2026-10-25T03:05:00.000+01:00"}));
    // Selected when either instant is: 02:20 local is 00:20 or 01:20 UTC.
    const std::string a = Line("2026/10/25 02:20:00.000", 1, "a");
    EXPECT_NE(Run(LOGCAT_BINARY, "Europe/Berlin", {"--since", "2026-10-25T01:00:00Z", "alone.log"}).out.find(a), std::string::npos);
    EXPECT_NE(Run(LOGCAT_BINARY, "Europe/Berlin", {"--until", "2026-10-25T00:30:00Z", "alone.log"}).out.find(a), std::string::npos);
    EXPECT_EQ(Run(LOGCAT_BINARY, "Europe/Berlin", {"--since", "2026-10-25T01:30:00Z", "alone.log"}).out,
              Line("2026/10/25 03:05:00.000", 1, "after"));
}

TEST_F(LogCatTimeZoneTest, EncipheredEntriesHeldBackUntilTheStepKeepTheirText)
{
    // Output units: the entries of the first pass are held (copied) until the step back
    // decides them; their texts must survive the deciphering buffer moving on.
    const std::string texts[] = {"first pass one", "first pass two\nwith a second line", "second pass", "after"};
    const char* times[] = {"2026/10/25 02:30:00.000", "2026/10/25 02:50:00.000", "2026/10/25 02:10:00.000",
                           "2026/10/25 03:10:00.000"};
    std::string units;
    for (int i = 0; i < 4; ++i) units += Unit(SourceCipher(), Line(times[i], 2, texts[i]));
    WriteFile(Work() / "TavrinRemote.log", units);
    const ProcessResult json = Run(LOGCAT_BINARY, "Europe/Berlin", {"--json", "TavrinRemote.log"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(JsonTimes(json.out),
              (std::vector<std::string>{"2026-10-25T02:30:00.000+02:00", "2026-10-25T02:50:00.000+02:00",
                                        "2026-10-25T02:10:00.000+01:00", "2026-10-25T03:10:00.000+01:00"}));
    for (std::string text : texts) {
        if (const auto lf = text.find('\n'); lf != std::string::npos) text.replace(lf, 1, "\\n"); // as JSON writes it
        EXPECT_NE(json.out.find("\"text\":\"" + text + "\""), std::string::npos) << text;
    }
}
