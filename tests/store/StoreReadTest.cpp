// hvx-log-cat --store against a real PostgreSQL server holding rows as the collector writes
// them: what it prints is what the station's own formatter prints for the same entries.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Logging/MemoryLogger/FormattedLine.h"
#include "PostgresServer.h"

using namespace hvxtest;

namespace {

// One value feeds both sides of a comparison: Insert puts it into the store for hvx-log-cat to
// read, and StationLine formats it directly for the expected output. StationLine uses just the
// stamp, type, thread, indent and text; station, log and id matter to the store and to the tests'
// own filters.
struct Row {
    std::string station, log, id;
    std::int64_t stamp; // microseconds since 1970
    std::uint32_t type;
    std::uint64_t thread;
    std::uint16_t indent;
    std::string text;
};

// The line the station's read-out writes for the row's entry.
std::string StationLine(const Row& row)
{
    // The entry is laid out as one block, header first and text right behind it. The extra byte
    // stays zero from the fill and ends the text, which is why the length below is text size plus
    // one.
    std::vector<char> slot(sizeof(HVX::Logging::MemoryLogger::recordHeader) + row.text.size() + 1, '\0');
    HVX::Logging::MemoryLogger::recordHeader head{row.stamp, row.type, row.thread, row.indent, 0};
    std::memcpy(slot.data(), &head, sizeof head);
    std::memcpy(slot.data() + sizeof head, row.text.data(), row.text.size());
    const auto length = static_cast<std::uint32_t>(row.text.size() + 1);
    // The buffer starts at the upper bound for this length, because the formatter writes through a
    // bare pointer; the count it returns then cuts the string to what was written.
    std::string out(HVX::Logging::MaxFormattedLineLength(length, HVX::Logging::TextForm::AsStored), '\0');
    out.resize(HVX::Logging::WriteFormattedLine(
        out.data(), reinterpret_cast<const HVX::Logging::MemoryLogger::recordHeader*>(slot.data()), length,
        HVX::Logging::TextForm::AsStored));
    return out;
}

// A field of COPY's text format.
std::string CopyField(const std::string& value)
{
    // In COPY's text format a tab ends a column, a line feed ends a row and a backslash starts an
    // escape, so these cannot go in raw. The text "jam", line feed, "at feeder" travels as one
    // physical line with a backslash and an n in the middle, and the server turns it back.
    std::string out;
    for (const char c : value) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// A text as the JSON output writes it (for the characters the rows use).
std::string JsonText(const std::string& text)
{
    // The expected text is escaped here rather than the output decoded, so the test can compare it
    // with a raw slice of the JSON line. A row with another control character would need its
    // escape added here first.
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out;
}

// Midnight UTC, so that kBase + 86400000000 is exactly the start of the next day and small offsets
// stay within the first second.
const std::int64_t kBase = 1798416000000000; // 2026-12-28T00:00:00Z

// The tests share one server and one database, as starting a cluster is slow. Nothing a test
// stores may therefore be counted on by another: SetUp empties both tables before each one.
class StoreReadTest : public ::testing::Test {
protected:
    // The constructor does not throw when the server fails to start; it leaves a message in
    // Error(), which SetUp checks.
    static void SetUpTestSuite() { s_Server = new PostgresServer(STORE_SCHEMA); }
    static void TearDownTestSuite()
    {
        // The destructor stops the server process, so this has to run for the cluster not to
        // outlive the suite.
        delete s_Server;
        s_Server = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, so without a server each
        // test fails with the server's message instead of a confusing mismatch.
        ASSERT_TRUE(s_Server->Error().empty()) << s_Server->Error();
        ASSERT_EQ(s_Server->Psql("hvx", {"-c", "TRUNCATE hvx_entries, hvx_heartbeats"}).exitCode, 0);
    }

    // The assertion at the end returns from this helper only; the calling test goes on and fails
    // later on the absent rows.
    static void Insert(const std::vector<Row>& rows)
    {
        // One line per row, columns parted by tabs. Log and id are not escaped, so they must hold
        // no tab, line break or backslash. The casts keep the bits but change the sign, since the
        // columns are signed: type 4294967295 is sent as -1, and so is a thread with all 64 bits
        // set.
        std::string copy;
        for (const Row& r : rows) {
            // The stamp and the 64-bit thread as the collector's statement stores them.
            copy += CopyField(r.station) + '\t' + r.log + '\t' + r.id + '\t' + std::to_string(r.stamp) + '\t' +
                    std::to_string(static_cast<std::int32_t>(r.type)) + '\t' +
                    std::to_string(static_cast<std::int64_t>(r.thread)) + '\t' + std::to_string(r.indent) + '\t' +
                    CopyField(r.text) + '\n';
        }
        // The three statements must share one psql call, because the temporary table lives only as
        // long as its session. COPY reads the rows from psql's standard input. Multiplying the
        // interval goes through double precision, which is exact here: the stamps are near 1.8e15,
        // below 2 to the 53rd, so no microsecond is lost.
        const auto result = s_Server->Psql(
            "hvx",
            {"-c", "CREATE TEMP TABLE r (station text, log text, entry_id text, micros bigint, type int, thread bigint, "
                   "indent int, text text); COPY r FROM STDIN; INSERT INTO hvx_entries (station, log, entry_id, stamp, "
                   "type, thread, indent, text) SELECT station, log, entry_id, timestamptz 'epoch' + micros * "
                   "interval '1 microsecond', type, thread, indent, text FROM r"},
            copy);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    // Puts the connection to the test's server in front of the given options. The time zone is set
    // for the child process only; a test that also calls StationLine has to bring its own process
    // to the same zone.
    static ProcessResult Cat(std::vector<std::string> args, const std::string& tz = "UTC")
    {
        args.insert(args.begin(), {"--store", s_Server->ConnInfo()});
        return RunProcess({LOGCAT_BINARY, args, {{"TZ", tz}}, "", ""});
    }

    static PostgresServer* s_Server;
};

PostgresServer* StoreReadTest::s_Server = nullptr;

// Two stations' three logs, with the texts a reader gets wrong: line breaks, quotes of SQL, a
// long text, an indent beyond the cap, a type and thread that use all their bits.
std::vector<Row> Fleet()
{
    // Tests pick these rows by index and by the last two digits of the id, so keep both when
    // adding some. The order is deliberately not by time: a3 (+1200) and a4 (+1500) follow a2
    // (+2500), so output in insertion order would show up in a merge.
    return {
        {"st-1", "main", "00000000000000a1", kBase + 1, 2, 0x00007f0012345678, 0, "first"},
        {"st-1", "main", "00000000000000a2", kBase + 2500, 1, 0x1f, 3, "jam\nat feeder\n"},
        {"st-1", "remote", "00000000000000a3", kBase + 1200, 5, 7, 0, "remote"},
        {"O'Brien\"; DROP TABLE hvx_entries; --", "main", "00000000000000a4", kBase + 1500, 4294967295u,
         0xffffffffffffffffull, 200, "it's \"quoted\" \\ and\ttabbed"},
        {"st-1", "utility", "00000000000000a5", kBase + 999999, 0, 0, 1, std::string(65536, 'x')},
        {"st-1", "main", "00000000000000a6", kBase + 86400000000LL, 2, 1, 0, "next day"},
    };
}

TEST_F(StoreReadTest, OneStationsLogPrintsAsOnTheStation)
{
    const auto rows = Fleet();
    Insert(rows);
    // The second zone is three and a half hours behind UTC in winter, so kBase prints there as
    // 20:30 of the day before. That catches a wrong date as well as an offset taken in whole
    // hours.
    for (const char* tz : {"UTC", "America/St_Johns"}) {
        std::string expected;
        // StationLine formats in this process while the tool runs in a child, so both need the
        // same zone. tzset makes the C library take up the changed variable.
        setenv("TZ", tz, 1);
        tzset();
        // Selects rows a1, a2 and a6, which already stand in time order, so the expected text
        // needs no sorting.
        for (const Row& r : rows)
            if (r.station == "st-1" && r.log == "main") expected += StationLine(r);
        const auto result = Cat({"--station", "st-1", "--log", "main"}, tz);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected) << tz;
    }
    // Other tests compare StationLine with Cat's default of UTC. The checks in the loop are
    // EXPECT, not ASSERT, so this is reached after a mismatch too.
    setenv("TZ", "UTC", 1);
    tzset();
}

TEST_F(StoreReadTest, SelectionsGoToTheServerAsData)
{
    Insert(Fleet());
    const std::string quoted = "O'Brien\"; DROP TABLE hvx_entries; --";
    // The time window runs from kBase + 2000 to kBase + 1000000 microseconds: a2 at 2500 and a5 at
    // 999999 are inside, a3 at 1200 is too early and a6 is a day late. Type 4294967295 must find
    // a4 although it was sent to the store as -1. The name with a lone quote would break a
    // statement it was pasted into; here it has to match nothing and still exit with 0.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> ids; // the rows printed, in order
    } cases[] = {
        {{"--station", quoted}, {"a4"}},
        {{"--station", "st-1", "--log", "remote", "--log", "utility"}, {"a3", "a5"}},
        {{"--station", "st-1", "--since", "2026-12-28T00:00:00.002Z", "--until", "2026-12-28T00:00:01Z"}, {"a2", "a5"}},
        {{"--type", "4294967295,5"}, {"a3", "a4"}},
        {{"--grep", "^jam"}, {"a2"}},
        {{"--station", "nobody"}, {}},
        {{"--station", "st-1'"}, {}},
    };
    const auto rows = Fleet();
    for (const Case& c : cases) {
        auto args = c.args;
        args.push_back("--json");
        const auto result = Cat(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> expected, got;
        // Ids drive the outer loop, so the expected texts follow the order of the case and not
        // that of Fleet. Position 14 leaves the last two of an id's 16 digits.
        for (const std::string& id : c.ids)
            for (const Row& r : rows)
                if (r.id.substr(14) == id) expected.push_back(JsonText(r.text));
        for (std::size_t at = 0; at < result.out.size();) {
            const std::size_t lf = result.out.find('\n', at);
            const std::string line = result.out.substr(at, lf - at);
            // Relies on the text being the last field. The marker is 8 characters long and the
            // line ends with a quote and a brace, hence the 10: in {"text":"ab"} the marker is at
            // 1 and the size is 13, so 2 characters are taken from position 9. A line without the
            // marker is kept whole, to be seen in the failure message.
            const std::size_t text = line.find("\"text\":\"");
            got.push_back(text == std::string::npos ? line : line.substr(text + 8, line.size() - text - 10));
            at = lf + 1;
        }
        EXPECT_EQ(got, expected) << c.args.front();
    }
    // Still there after all the quotes.
    EXPECT_EQ(s_Server->Psql("hvx", {"-c", "SELECT count(*) FROM hvx_entries"}).exitCode, 0);
}

TEST_F(StoreReadTest, StationsMergeByTimeWithAStationColumn)
{
    const auto rows = Fleet();
    Insert(rows);
    const auto result = Cat({"--log", "main"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string quoted = "O'Brien\"; DROP TABLE hvx_entries; --";
    // The column is as wide as the longest station name printed. The 4 is the length of "st-1",
    // the only other station in this output.
    const std::string pad(quoted.size() - 4, ' ');
    // The station is expected in front of every printed line, not just the first of an entry,
    // since a text with line breaks can spread over several.
    const auto line = [&](const Row& r) {
        const std::string prefix = r.station + (r.station == quoted ? "" : pad) + ' ';
        std::string out;
        const std::string lines = StationLine(r);
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t lf = lines.find('\n', at);
            out += prefix + lines.substr(at, lf + 1 - at);
            at = lf + 1;
        }
        return out;
    };
    // By stamp: +1, +1500, +2500, then the next day. Rows 2 and 4 belong to other logs and drop
    // out.
    EXPECT_EQ(result.out, line(rows[0]) + line(rows[3]) + line(rows[1]) + line(rows[5]));

    const auto json = Cat({"--station", "st-1", "--station", quoted, "--log", "main", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // The log is stored as "main" but shown under the source name "Tavrin", and the quote inside
    // the station's name comes out escaped.
    EXPECT_NE(json.out.find("\"station\":\"O'Brien\\\"; DROP TABLE hvx_entries; --\",\"source\":\"Tavrin\""),
              std::string::npos)
        << json.out;
}

// Entries of one log in one microsecond, stored in another order than written (arrival and ids
// both against it): they print in the order of the station's writes, across the wrap of its
// write count too; rows sent without a count come after them, by arrival.
TEST_F(StoreReadTest, EntriesOfOneMicrosecondKeepTheStationsOrderOfWrites)
{
    // Each group defeats a simpler sort. Plain numeric order would put 0 and 1 before 4294967294;
    // a signed 32-bit reading would put 2147483648 before 2147483647; comparing as text would put
    // 30 before 7. Where a count is given, arrival runs backwards within the microsecond, so
    // sorting by it fails too.
    struct Written {
        std::int64_t stamp;
        const char* seq; // NULL: sent without one
        int arrival;     // seconds after the first arrival
    };
    // In the station's order.
    const Written written[] = {
        {kBase, "4294967294", 6},
        {kBase, "4294967295", 5},
        {kBase, "0", 4},
        {kBase, "1", 3}, // the count wraps
        {kBase + 1, "2147483647", 2},
        {kBase + 1, "2147483648", 1}, // the sign bit
        {kBase + 2, "7", 9},
        {kBase + 2, "8", 8},
        {kBase + 2, "30", 7},
        {kBase + 2, nullptr, 10},
        {kBase + 2, nullptr, 11},
    };
    // Insert fills neither seq nor received, so this test builds its own statement. Values are
    // pasted in unescaped, which works because the texts made here contain no quotes.
    std::string values, expected;
    for (std::size_t i = 0; i < std::size(written); ++i) {
        const Written& w = written[i];
        const std::string text = "written " + std::to_string(i);
        char id[17];
        // Ids fall from 11 to 1, as 16 hex digits plus the ending zero. The two rows without a
        // count thus have ids against their arrival, and only ordering by arrival puts them right.
        std::snprintf(id, sizeof id, "%016zx", std::size(written) - i); // ids against the order too
        values += std::string(values.empty() ? "" : ",") + "('st-1', 'main', '" + id + "', timestamptz 'epoch' + " +
                  std::to_string(w.stamp) + " * interval '1 microsecond', 2, 1, 0, '" + text + "', " +
                  (w.seq ? w.seq : "NULL") + ", timestamptz '2027-01-01 00:00:00+00' + interval '" +
                  std::to_string(w.arrival) + " seconds')";
        expected += StationLine({"st-1", "main", id, w.stamp, 2, 1, 0, text});
    }
    ASSERT_EQ(s_Server->Psql("hvx", {"-c", "INSERT INTO hvx_entries (station, log, entry_id, stamp, type, thread, "
                                           "indent, text, seq, received) VALUES " +
                                               values})
                  .exitCode,
              0);
    const auto result = Cat({"--station", "st-1", "--log", "main"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, expected);
}

TEST_F(StoreReadTest, SilentStationsAreNamed)
{
    // The two stations start out alike; the update that follows moves the arrival of quiet's entry
    // two hours back.
    Insert({{"busy", "main", "00000000000000b1", kBase, 2, 1, 0, "x"},
            {"quiet", "main", "00000000000000b2", kBase, 2, 1, 0, "y"}});
    ASSERT_EQ(s_Server->Psql("hvx", {"-c",
                                     "UPDATE hvx_entries SET received = now() - interval '2 hours' WHERE station = 'quiet';"
                                     "INSERT INTO hvx_heartbeats (station, sent, received, entries_sent, entries_lost, backlog) VALUES "
                                     "('busy', now(), now(), 10, 1, 2), ('quiet', now(), now() - interval '20 minutes', 5, 0, 0),"
                                     "('beats-only', now(), now(), 0, 0, 0)"})
                  .exitCode,
              0);

    const auto all = Cat({"--stations"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    // This station has a heartbeat and no entries, so a list drawn from the entries table alone
    // would lack it.
    EXPECT_NE(all.out.find("beats-only"), std::string::npos);
    EXPECT_NE(all.out.find("busy"), std::string::npos);

    // The station quiet was last heard from through its heartbeat, received 20 minutes ago, not
    // its entry of two hours ago: so 19m names it and 21m does not. Its sent time is now, which
    // shows that the time of receipt counts. The time the test itself takes adds to the 20
    // minutes, leaving the 21m case a minute to spare.
    struct Case {
        std::string after;
        int exitCode;
        bool quietNamed;
    } cases[] = {{"10m", 1, true}, {"19m", 1, true}, {"21m", 0, false}, {"1d", 0, false}};
    for (const Case& c : cases) {
        const auto result = Cat({"--stations", "--silent-after", c.after});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.after << result.err;
        // A silent station is named on both outputs, and the exit code tells a script the same
        // without reading either.
        EXPECT_EQ(result.out.find("quiet") != std::string::npos, c.quietNamed) << c.after << result.out;
        EXPECT_EQ(result.err.find("quiet") != std::string::npos, c.quietNamed) << c.after << result.err;
        EXPECT_EQ(result.out.find("busy"), std::string::npos) << c.after;
    }
    const auto json = Cat({"--stations", "--json", "--station", "busy"});
    EXPECT_NE(json.out.find("\"station\":\"busy\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"entries_lost\":1,\"backlog\":2"), std::string::npos) << json.out;
}

TEST_F(StoreReadTest, EachStationsNewestEntryWhereverItsLogsLie)
{
    // The newest entry is looked for in the last day first: a station with entries of today and
    // of long ago, one with old ones only, one whose clock runs ahead, one log recent and another
    // not. The list gives each station's newest stamp over all its logs, as max() has it.
    ASSERT_EQ(s_Server->Psql("hvx", {"-c",
                                     "INSERT INTO hvx_entries (station, log, entry_id, stamp, type, thread, indent, text) VALUES "
                                     "('both', 'main', '01', now() - interval '40 days', 2, 1, 0, 'old'),"
                                     "('both', 'main', '02', now() - interval '1 hour', 2, 1, 0, 'recent'),"
                                     "('both', 'remote', '03', now() - interval '3 days', 2, 1, 0, 'older log'),"
                                     "('old', 'utility', '04', now() - interval '9 days', 2, 1, 0, 'only old'),"
                                     "('old', 'main', '05', now() - interval '2 days', 2, 1, 0, 'less old'),"
                                     "('ahead', 'main', '06', now() + interval '2 hours', 2, 1, 0, 'clock ahead'),"
                                     "('ahead', 'remote', '07', now() - interval '5 minutes', 2, 1, 0, 'recent')"})
                  .exitCode,
              0);
    // The server computes the expected answer with a plain max() and writes it as the beginning of
    // each JSON line, sorted by station. The stamps were fixed at the insert, so it does not
    // matter that the two queries run at different moments. For the station old it is the entry of
    // two days ago, found only by looking past the last day.
    const auto expected = s_Server->Psql("hvx", {"-At", "-c",
                                                 "SELECT string_agg('{\"station\":\"' || station || '\",\"last_entry\":\"' || "
                                                 "to_char(newest AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS') || '+00:00\"', E'\\n' ORDER BY station) "
                                                 "FROM (SELECT station, max(stamp) AS newest FROM hvx_entries GROUP BY station) AS s"});
    ASSERT_EQ(expected.exitCode, 0);
    const auto listed = Cat({"--stations", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::string got;
    for (std::size_t at = 0; at < listed.out.size();) {
        const std::size_t end = listed.out.find('\n', at);
        const std::string line = listed.out.substr(at, end - at);
        // Cuts each line before the arrival time, which the expected text does not contain. What
        // remains has no closing brace, just as the server's string has none.
        got += (got.empty() ? "" : "\n") + line.substr(0, line.find(",\"last_entry_received\""));
        at = end == std::string::npos ? listed.out.size() : end + 1;
    }
    // The lines were joined without a final line feed, while psql ends its output with one.
    EXPECT_EQ(got + "\n", expected.out);
}

TEST_F(StoreReadTest, MarkersOfLostEntriesAndRowsThatAreNoEntriesAreSaidApart)
{
    Insert({{"st-1", "main", "00000000000000c1", kBase, 2, 1, 0, "kept"}});
    // The forwarder's marker of entries lost on the station, and a message the store could
    // not take apart, as the collector's statement stores them.
    ASSERT_EQ(s_Server->Psql("hvx", {"-c",
                                     "INSERT INTO hvx_entries (station, log, entry_id, stamp, type, thread, indent, text) VALUES "
                                     "('st-1', 'main', '00000000000000c2', '2026-12-28 00:00:01+00', 1, NULL, NULL, "
                                     "'17 entries of the main log \"Tavrin\" were overwritten before they could be forwarded'),"
                                     "('st-1', 'main', '00000000000000c3', '2026-12-28 00:00:02+00', NULL, 5, 0, 'type too big')"})
                  .exitCode,
              0);
    const auto result = Cat({"--station", "st-1", "--log", "main"});
    // The good entry is printed, yet the exit code is not 0; it also differs from the 1 and 2 that
    // FailuresReachTheUser expects for a store that cannot be read and for bad arguments.
    EXPECT_EQ(result.exitCode, 3);
    // Neither of the other rows may reach standard output. What tells them apart is the type: the
    // marker has one but no thread or indent, the broken message has a thread but no type.
    EXPECT_EQ(result.out, StationLine({"st-1", "main", "", kBase, 2, 1, 0, "kept"}));
    EXPECT_NE(result.err.find("lost on the station: st-1 main: 17 entries of the main log \"Tavrin\" were overwritten"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("1 rows that are no entries"), std::string::npos) << result.err;
}

TEST_F(StoreReadTest, FailuresReachTheUser)
{
    // Code 1 stands for trouble with the store, 2 for wrong arguments. "x" is no usable connection
    // string, so the cases that expect 2 with it also require the options to be checked before any
    // connection is tried.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string said;
    } cases[] = {
        {{"--store", "host=/nonexistent dbname=hvx", "--station", "x"}, 1, "cannot connect to the store"},
        {{"--store", "host=/nonexistent dbname=hvx", "--stations"}, 1, "cannot connect to the store"},
        {{"--store", "x", "file.log"}, 2, "--store reads no FILE"},
        {{"--station", "x", "file.log"}, 2, "give --store"},
        {{"--store", "x", "--silent-after", "10m"}, 2, "--silent-after goes with --stations"},
        {{"--store", "x", "--stations", "--silent-after", "ten"}, 2, "bad value for --silent-after"},
        {{"--store", "x", "--log", "all"}, 2, "bad value for --log"},
    };
    for (const Case& c : cases) {
        // Runs the tool directly, since Cat would put a working --store in front.
        const auto result = RunProcess({LOGCAT_BINARY, c.args, {{"TZ", "UTC"}}, "", ""});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[1];
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
    // A store without the tables (not ours): said so, not crashed.
    ASSERT_EQ(s_Server->Psql("postgres", {"-c", "DROP DATABASE IF EXISTS other", "-c", "CREATE DATABASE other"}).exitCode, 0);
    const std::string other = "host=" + s_Server->Dir().string() + " dbname=other user=hvx";
    // Reading entries and listing stations are separate requests to the store, so each has to name
    // the table it misses.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--store", other},
                                                 std::vector<std::string>{"--store", other, "--stations"}}) {
        const auto result = RunProcess({LOGCAT_BINARY, args, {{"TZ", "UTC"}}, "", ""});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("hvx_entries"), std::string::npos) << result.err;
    }
}

} // namespace
