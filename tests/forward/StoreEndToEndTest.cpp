#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "StoreWorld.h"
#include "Tools/hvx-log-forward/RelpSender.h"

namespace {

using hvxtest::WaitFor;

class StoreTest : public hvxtest::StoreWorld {
protected:
    void WriteLogSettings(int records)
    {
        WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\nNumberOfRecords=" + std::to_string(records) + "\n");
        WriteFile(RemoteIni(), "[Logging]\nNumberOfRecords=" + std::to_string(records) + "\n");
        WriteFile(UtilityIni(), "[Logging]\nNumberOfRecords=" + std::to_string(records) + "\n");
    }
    // Raw messages on a session of their own, closed cleanly (so all were acknowledged).
    void SendRaw(const std::vector<std::string>& messages)
    {
        HVX::Tools::LogForward::RelpTarget target;
        target.host = "127.0.0.1";
        target.port = std::to_string(Port());
        HVX::Tools::LogForward::RelpSender sender(target);
        ASSERT_TRUE(sender.Connect()) << sender.LastError();
        for (const auto& m : messages) ASSERT_TRUE(sender.Send(m)) << sender.LastError();
        ASSERT_TRUE(sender.Close()) << sender.LastError();
    }
};

// Texts and station names with SQL's quotes and backslashes go in as data, line breaks as line
// feeds; entries sent again (the position lost, everything resent) are stored once.
TEST_F(StoreTest, EveryEntryIsStoredOnceWithItsFieldsAsData)
{
    WriteLogSettings(1000);
    WriteConfig("Station=o'hare\\x');--\n");
    StartStore();
    const std::vector<std::string> texts{"it's a 'quoted' text", "back\\slash \\' and \\\\", "two\nlines\n",
                                         "'); DROP TABLE hvx_entries; --", "tab\there", "unicode \xc3\xa9t\xc3\xa9"};
    for (const auto& text : texts) ASSERT_EQ(LogWrite({"--type", "2", "--indent", "1", text}).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "remote", "--type", "1", "remote failure"}).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "utility", "--type", "5", "utility line"}).exitCode, 0);
    for (int round = 0; round < 2; ++round) {
        const auto once = ForwardOnce();
        ASSERT_EQ(once.exitCode, 0) << once.err;
        std::filesystem::remove_all(StateDir()); // the next round sends everything again
    }
    const std::string station = "o'hare\\x');--";
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries"), texts.size() + 2);
    EXPECT_EQ(Count("SELECT count(DISTINCT (log, entry_id)) FROM hvx_entries WHERE station = 'o''hare\\x'');--'"),
              texts.size() + 2);
    // Each text back exactly, with the entry's other fields.
    std::string printed = Query("SELECT string_agg(text, '|' ORDER BY stamp) FROM hvx_entries WHERE log = 'main'");
    std::string expected;
    for (const auto& t : texts) expected += (expected.empty() ? "" : "|") + t;
    EXPECT_EQ(printed, expected + "\n");
    EXPECT_EQ(Query("SELECT DISTINCT log || ' ' || type || ' ' || indent FROM hvx_entries ORDER BY 1"),
              "main 2 1\nremote 1 0\nutility 5 0\n");
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries WHERE thread IS NULL OR entry_id !~ '^[0-9a-f]{16}$'"), 0u);
    // The stamp to the microsecond and the thread as the dump tool prints them.
    const std::string row = Query("SELECT to_char(stamp AT TIME ZONE 'UTC', 'YYYY/MM/DD HH24:MI:SS.MS') || ' 0000000002 ' ||"
                                  " '0x' || lpad(to_hex(thread), 16, '0') FROM hvx_entries WHERE text = 'tab\there'");
    EXPECT_NE(Spoolex({}).out.find(row.substr(0, row.size() - 1)), std::string::npos) << row;
}

// One entry a message, and batches of them (BatchEntries).
class StoreAcknowledgeTest : public StoreTest, public ::testing::WithParamInterface<unsigned> {};

// The forwarder's acknowledgement waits for the commit: with a commit that takes 2 s (a
// deferred trigger), a run that forwards one entry cannot end sooner, and a collector killed
// while an insert waits for a lock loses nothing, since nothing was acknowledged.
TEST_P(StoreAcknowledgeTest, AnEntryIsAcknowledgedOnlyOnceCommitted)
{
    WriteLogSettings(1000);
    WriteConfig("BatchEntries=" + std::to_string(GetParam()) + "\n");
    StartStore();
    ASSERT_EQ(Psql("hvx", "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_sleep(2); "
                          "RETURN NULL; END $$; "
                          "CREATE CONSTRAINT TRIGGER slow AFTER INSERT ON hvx_entries DEFERRABLE INITIALLY DEFERRED "
                          "FOR EACH ROW WHEN (NEW.text = 'slow commit') EXECUTE FUNCTION slow()")
                  .exitCode,
              0);
    ASSERT_EQ(LogWrite({"slow commit"}).exitCode, 0);
    const auto start = std::chrono::steady_clock::now();
    const auto once = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries WHERE text = 'slow commit'"), 1u);

    // Inserts wait behind a lock; the collector dies before they commit.
    ASSERT_EQ(LogWrite(std::vector<std::string>(50, "behind a lock")).exitCode, 0);
    hvxtest::BackgroundProcess lock(
        {"/usr/bin/psql", {"-X", "-d", Uri(), "-c", "BEGIN; LOCK hvx_entries IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(3); COMMIT"}, {}, "", Work().string()},
        hvxtest::BackgroundProcess::OutputFile{(Work() / "lock.out").string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    StartForwarder({"--logs", "main"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    StopStore(SIGKILL);
    KillForwarder();
    lock.Wait(std::chrono::seconds(10));
    EXPECT_LT(Count("SELECT count(*) FROM hvx_entries WHERE text = 'behind a lock'"), 50u);
    StartStore();
    const auto again = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries WHERE text = 'behind a lock'"), 50u);
}

INSTANTIATE_TEST_SUITE_P(OneOrMany, StoreAcknowledgeTest, ::testing::Values(1u, 20u));

// Batches pass a site relay as they came (its template keeps the message whole), and the store
// behind it commits each batch at once.
TEST_F(StoreTest, BatchesPassARelayToTheStore)
{
    WriteLogSettings(1000);
    WriteConfig("BatchEntries=50\nLogs=main\n");
    StartStore();
    const int relayPort = hvxtest::FreePort();
    std::filesystem::create_directories(Work() / "relay");
    hvxtest::BackgroundProcess relay(
        {"/usr/sbin/rsyslogd",
         {"-n", "-f", RELAY_CONF, "-i", (Work() / "relay.pid").string()},
         {{"HVX_RELP_ADDRESS", "127.0.0.1"},
          {"HVX_RELP_PORT", std::to_string(relayPort)},
          {"HVX_COLLECT_WORKDIR", (Work() / "relay").string()},
          {"HVX_CENTRAL_HOST", "127.0.0.1"},
          {"HVX_CENTRAL_PORT", std::to_string(Port())}},
         "",
         Work().string()},
        hvxtest::BackgroundProcess::OutputFile{(Work() / "relay.out").string()});
    ASSERT_TRUE(WaitFor([&] { return hvxtest::Accepts(relayPort) || !relay.Running(); }, std::chrono::seconds(20)));
    ASSERT_EQ(LogWrite({"--count", "100", "--threads", "3"}).exitCode, 0);
    const auto once = ForwardOnce({"--target", "127.0.0.1:" + std::to_string(relayPort)});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    ASSERT_TRUE(WaitFor([&] { return Count("SELECT count(*) FROM hvx_entries") >= 300; }, std::chrono::seconds(30)))
        << ReadFile(Work() / "relay.out");
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries"), 300u);
    EXPECT_EQ(Count("SELECT count(DISTINCT received) FROM hvx_entries"), 6u);
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries WHERE type <> 0 OR thread IS NULL OR text NOT LIKE 'w=% n=%'"), 0u);
    relay.Signal(SIGTERM);
    relay.Wait(std::chrono::seconds(10));
}

// Messages that are not ours, or forged, or odd, are dropped or stored without harm: the
// entries around them are stored, the session goes on.
TEST_F(StoreTest, MessagesThatAreNotOursDoNoHarm)
{
    StartStore();
    const std::string sd = "[hvx@32473 type=\"2\" thread=\"0x0000000000000001\" indent=\"0\" id=\"";
    const auto entry = [&](const std::string& id, const std::string& text, const std::string& head = "main") {
        return "<134>1 2027-01-02T03:04:05.123456Z st hvx - " + head + " " + sd + id + "\"] " + text;
    };
    const auto batch = [](const std::string& log, const std::string& body) {
        return "<134>1 2027-01-02T03:04:05.123456Z st hvx - batch [hvx@32473 log=\"" + log + "\" count=\"1\"] " + body;
    };
    SendRaw({entry("000000000000000a", "before"),
             "<13>1 2027-01-02T03:04:05Z st other - - - a line of another program",
             "<13>Jan  2 03:04:05 st legacy: an old-style line",
             "<134>1 2027-01-02T03:04:05Z st hvx - main [hvx@32473 type=\"x'\" thread=\"zz\" indent=\"-1\" id=\"000000000000000b\"] forged fields",
             entry("'); DROP TABLE x;--", "a forged id"),
             entry("000000000000000c", "bad \xff\xfe utf-8"),
             entry("000000000000000d", std::string(65536, 'L')),
             entry("0000000000000011", std::string("nul\0byte", 8)),
             // One line, written on two.
             "<134>1 2027-01-02T03:04:05Z st hvx - main [hvx@32473 type=\"4294967295\" thread=\"0xffffffffffffffff\" " // NOLINT(bugprone-suspicious-missing-comma)
             "indent=\"65535\" id=\"0000000000000012\"] all bits",
             entry("000000000000000e", "a log that is not one", "other"),
             "<134>1 2027-01-02T03:04:05Z st hvx - gap [hvx@32473 type=\"1\" log=\"nolog\" id=\"000000000000000f\"] x",
             "<134>1 2027-01-02T03:04:05Z st hvx - heartbeat [hvx@32473 sent=\"x\" lost=\"1\" backlog=\"'\"]",
             entry("0000000000000010", "after"),
             // Batches: forged, broken, or with bad entries among good ones.
             batch("main", "not json"),
             batch("main", "{\"i\":\"0000000000000020\"}"),
             batch("nolog", "[{\"i\":\"0000000000000021\",\"s\":\"2027-01-02T03:04:05Z\"}]"),
             batch("main", "[{\"i\":\"0000000000000022\",\"s\":\"2027-01-02T03:04:05.5Z\",\"t\":-1,\"h\":-1,\"n\":1,"
                           "\"x\":\"it's'); DROP TABLE hvx_entries;--\\n\\\\\"},"
                           "{\"i\":\"0000000000000023\",\"s\":\"2027-13-02T03:04:05Z\"},"
                           "{\"i\":\"0000000000000024\",\"s\":\"2027-01-02T03:04:05Z\",\"x\":\"nul\\u0000\"},"
                           "{\"i\":\"0000000000000025\",\"s\":\"2027-01-02T03:04:05Z\",\"t\":99999999999},"
                           "{\"i\":\"" +
                               std::string(5000, 'a') + "\",\"s\":\"2027-01-02T03:04:05Z\"},"
                                                        "{\"s\":\"2027-01-02T03:04:05Z\"}, 7, \"x\","
                                                        "{\"i\":\"0000000000000026\",\"s\":\"2027-01-02T03:04:05Z\",\"x\":\"bad \xff utf-8\"}]"),
             entry("0000000000000027", "after the batches")});
    EXPECT_EQ(Query("SELECT entry_id || ' ' || coalesce(type::text, '-') || ' ' || coalesce(thread::text, '-') || ' ' || "
                    "coalesce(indent::text, '-') || ' ' || left(text, 20) || ' ' || length(text) FROM hvx_entries ORDER BY entry_id"),
              "000000000000000a 2 1 0 before 6\n"
              "000000000000000b - - - forged fields 13\n"
              "000000000000000c 2 1 0 bad ?? utf-8 12\n"
              "000000000000000d 2 1 0 LLLLLLLLLLLLLLLLLLLL 65536\n"
              "0000000000000010 2 1 0 after 5\n"
              "0000000000000011 2 1 0 nul#000byte 11\n" // a text cannot hold NUL: rsyslog escapes it

              "0000000000000012 -1 -1 65535 all bits 8\n"
              "0000000000000022 -1 -1 1 it's'); DROP TABLE h 35\n"
              "0000000000000026 - - - bad ? utf-8 11\n"
              "0000000000000027 2 1 0 after the batches 17\n");
    EXPECT_EQ(Query("SELECT coalesce(entries_sent::text, '-') || ' ' || entries_lost || ' ' || coalesce(backlog::text, '-') "
                    "FROM hvx_heartbeats"),
              "- 1 -\n");
}

// A store made before entries carried their place in the log's writes (no seq column, no
// hvx_type or hvx_sequence), with a row of then: the upgrade, run twice, lets the collector
// store what the forwarder sends now, and both rows read back.
TEST_F(StoreTest, AStoreMadeEarlierIsUpgradedInPlace)
{
    Query("ALTER TABLE hvx_entries DROP COLUMN seq; DROP FUNCTION hvx_sequence(text); DROP FUNCTION hvx_type(text);"
          "INSERT INTO hvx_entries (station, log, entry_id, stamp, type, thread, indent, text) "
          "VALUES ('upgraded', 'main', '00000000000000aa', '2027-01-02 03:04:05+00', 2, 1, 0, 'stored before')");
    for (int round = 0; round < 2; ++round) {
        const auto upgrade = hvxtest::RunProcess({"/usr/bin/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", Uri(), "-f", STORE_UPGRADE_SQL}, {}, "", Work().string()});
        ASSERT_EQ(upgrade.exitCode, 0) << upgrade.err;
    }
    WriteLogSettings(1000);
    WriteConfig("Station=upgraded\n");
    StartStore();
    ASSERT_EQ(LogWrite({"--type", "4294967295", "sent now"}).exitCode, 0);
    const auto once = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    EXPECT_EQ(Query("SELECT text || ' ' || coalesce(type::text, '-') || ' ' || (seq IS NOT NULL) "
                    "FROM hvx_entries ORDER BY stamp"),
              "stored before 2 false\nsent now -1 true\n");
    const auto read = hvxtest::RunProcess({LOGCAT_BINARY, {"--store", Uri(), "--station", "upgraded"}, {{"TZ", "UTC"}}, "", Work().string()});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find(" 0000000002 0x0000000000000001 stored before\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find(" 4294967295 0x"), std::string::npos) << read.out;
}

// Heartbeats with the forwarder's counts arrive every HeartbeatSeconds, also while idle.
TEST_F(StoreTest, TheForwardersHeartbeatsAreKept)
{
    WriteLogSettings(1000);
    WriteConfig("Station=beating\nHeartbeatSeconds=1\n");
    StartStore();
    ASSERT_EQ(LogWrite(std::vector<std::string>(7, "counted")).exitCode, 0);
    StartForwarder({"--logs", "main"});
    // Once everything is acknowledged, nothing is waiting; and more beats come while idle.
    ASSERT_TRUE(WaitFor([&] {
        return Count("SELECT count(*) FROM hvx_heartbeats WHERE station = 'beating' AND entries_sent = 7 AND backlog = 0") >= 2;
    },
                        std::chrono::seconds(20)));
    EXPECT_EQ(StopForwarder(), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_heartbeats WHERE entries_lost <> 0 OR entries_sent NOT IN (0, 7)"), 0u);
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_heartbeats WHERE abs(extract(epoch FROM received - sent)) > 10"), 0u);
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries WHERE station = 'beating'"), 7u);
}

// Partitions of the coming days are made, those older than the days kept are dropped, rows
// that went to the default partition move into their day's, and the command takes nothing but
// numbers for its numbers.
TEST_F(StoreTest, RetentionKeepsTheGivenDays)
{
    const auto retention = [&](std::vector<std::string> args) {
        return hvxtest::RunProcess({STORE_RETENTION, std::move(args), {{"PATH", "/usr/bin:/bin"}}, "", Work().string()});
    };
    Query("CREATE TABLE hvx_entries_19990101 PARTITION OF hvx_entries FOR VALUES FROM ('1999-01-01 00:00Z') TO ('1999-01-02 00:00Z')");
    const auto insert = [&](const std::string& id, const std::string& stamp) {
        Query("INSERT INTO hvx_entries (station, log, entry_id, stamp) VALUES ('s', 'main', '" + id + "', " + stamp + ")");
    };
    insert("old", "'1999-01-01 12:00Z'");
    insert("olddefault", "now() - interval '40 days'");
    insert("kept", "now() - interval '10 days'");
    insert("today", "now()");
    insert("ahead", "date_trunc('day', now() AT TIME ZONE 'UTC') AT TIME ZONE 'UTC' + interval '5 days 1 hour'");
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries_default WHERE entry_id = 'ahead'"), 1u);

    const auto done = retention({"--days", "30", "--ahead", "6", Uri()});
    ASSERT_EQ(done.exitCode, 0) << done.err;
    EXPECT_NE(done.out.find("dropped hvx_entries_19990101"), std::string::npos) << done.out;
    EXPECT_EQ(Query("SELECT string_agg(entry_id, ' ' ORDER BY stamp) FROM hvx_entries"), "kept today ahead\n");
    EXPECT_EQ(Query("SELECT tableoid::regclass FROM hvx_entries WHERE entry_id = 'ahead'"),
              "hvx_entries_" + Query("SELECT to_char((now() AT TIME ZONE 'UTC')::date + 5, 'YYYYMMDD')"));
    EXPECT_EQ(Count("SELECT count(*) FROM pg_class WHERE relname ~ '^hvx_entries_[0-9]{8}$'"), 8u); // yesterday to +6
    const auto twice = retention({"--days", "30", Uri()});
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_EQ(twice.out, "");

    struct Bad {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    for (const Bad& b : {Bad{{"--days", "3;DROP TABLE hvx_entries", Uri()}, 2, "not a number"},
                         Bad{{"--days", "30"}, 2, "usage"},
                         Bad{{"--days", "0", Uri()}, 1, "keep_days must be"},
                         Bad{{"--days", "30", Uri("nosuchdb")}, 1, "nosuchdb"}}) {
        const auto r = retention(b.args);
        EXPECT_EQ(r.exitCode, b.exitCode) << r.err;
        EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries"), 3u);
}

} // namespace
