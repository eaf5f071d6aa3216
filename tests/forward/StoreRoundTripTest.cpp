// Entries written on a station, forwarded by the real forwarder to a real rsyslogd with the
// shipped store configuration, stored in a real PostgreSQL server and read back by
// hvx-log-cat --store: the lines are those spoolex prints on the station, each once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "PeerWriter.h"
#include "StoreWorld.h"

using namespace hvxtest;

namespace {

class StoreRoundTripTest : public StoreWorld {
protected:
    ProcessResult LogCat(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--store", Uri()});
        return RunProcess({LOGCAT_BINARY, args, Environment(), "", Work().string()});
    }
};

// One entry a message, and batches of them (BatchEntries), a batch's end within the log.
class StoreRoundTripBatchTest : public StoreRoundTripTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(StoreRoundTripBatchTest, AStationsLogReadsBackAsTheStationPrintedIt)
{
    WriteMainIni();
    WriteRemoteIni();
    WriteUtilityIni();
    const std::string station = "o'hare\\x');--";
    WriteConfig("Station=" + station + "\nBatchEntries=" + std::to_string(GetParam()) + "\n");
    StartStore();
    // One writer run per entry, so that no two share a microsecond and the order is the ring's.
    const std::vector<std::vector<std::string>> writes = {
        {"--type", "2", "plain text"},
        {"--type", "1", "--indent", "2", "two\nlines of a jam"},
        {"ends with a line break\n"},
        {"it's 'quoted'; DROP TABLE hvx_entries; -- \\ backslash"},
        {"tab\there, escape \x1b[1m, #012 as typed"},
        {"--type", "7", "--indent", "70", "deep indent"},
        {"  leading blanks and trailing blank "},
        {"UTF-8 \xc3\xa9\xe2\x82\xac"},
        {std::string(3000, 'L')}, // longer than the record: cut on the station
        // Every 32-bit type, including those past the nine digits a plain integer parse takes.
        {"--type", "0", "type 0"},
        {"--type", "1", "type 1"},
        {"--type", "2", "type 2"},
        {"--type", "999999999", "type 999999999"},
        {"--type", "1000000000", "type 1000000000"},
        {"--type", "2147483648", "type 2147483648"},
        {"--type", "4294967295", "type 4294967295"},
    };
    for (const auto& w : writes) ASSERT_EQ(LogWrite(w).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "remote", "--type", "5", "remote one"}).exitCode, 0);
    // Sent twice (the position lost in between): stored once.
    for (int round = 0; round < 2; ++round) {
        const auto once = ForwardOnce();
        ASSERT_EQ(once.exitCode, 0) << once.err;
        std::filesystem::remove_all(StateDir());
    }
    ASSERT_EQ(Count("SELECT count(*) FROM hvx_entries"), writes.size() + 1);
    // Each message was committed alone (its own transaction, so its own time received), and a
    // batch's entries together: the Direct queues never hand the action several messages at once.
    EXPECT_EQ(Count("SELECT count(DISTINCT received) FROM hvx_entries WHERE log = 'main'"),
              (writes.size() + GetParam() - 1) / GetParam());

    const ProcessResult printed = Spoolex({});
    ASSERT_EQ(printed.exitCode, 0);
    // spoolex ends its print with a blank line of its own.
    ASSERT_GE(printed.out.size(), 2u);
    ASSERT_EQ(printed.out.substr(printed.out.size() - 2), "\n\n");
    const std::string expected = printed.out.substr(0, printed.out.size() - 1);
    const auto read = LogCat({"--station", station, "--log", "main"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, expected);

    const auto stations = LogCat({"--stations", "--json"});
    EXPECT_EQ(stations.exitCode, 0) << stations.err;
    EXPECT_NE(stations.out.find("{\"station\":\"o'hare\\\\x');--\",\"last_entry\":\""), std::string::npos)
        << stations.out;
}

INSTANTIATE_TEST_SUITE_P(OneOrMany, StoreRoundTripBatchTest, ::testing::Values(1u, 5u));

// Entries written in one microsecond (by the tests' second writer, which sets the stamps), one
// group across the ring's end: they read back in the station's order, even when the store's
// arrival times and ids say otherwise (a store that commits several entries at once).
TEST_F(StoreRoundTripTest, EntriesOfOneMicrosecondReadBackInTheStationsOrder)
{
    WriteMainIni("NumberOfRecords=10\n");
    WriteConfig("Station=tied\n");
    StartStore();
    ASSERT_EQ(LogWrite({"first"}).exitCode, 0); // makes the log, in slot 0
    const auto peer = [&](int first, std::int64_t stamp) {
        const auto run = RunPeerWriter("Global\\" + MainName(), {"--no-create", "--first", std::to_string(first), "--count", "6",
                                                                 "--stamp", std::to_string(stamp) + ":0", "--text", "tied %n"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    };
    // After the first entry's.
    const std::int64_t stamp = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count() +
                               60000000;
    peer(1, stamp); // slots 1 to 6
    auto once = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    const auto before = Spoolex({});
    peer(7, stamp + 1); // slots 7 to 9 and 0 to 2
    once = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    const auto after = Spoolex({});
    ASSERT_EQ(before.exitCode, 0);
    ASSERT_EQ(after.exitCode, 0);
    // What the station printed: everything before, then the second group (its last six lines).
    std::string expected = before.out.substr(0, before.out.size() - 1);
    std::size_t at = after.out.size() - 1;
    for (int lines = 0; lines < 7; ++lines) at = after.out.rfind('\n', at - 1);
    expected += after.out.substr(at + 1, after.out.size() - at - 2);
    ASSERT_EQ(Count("SELECT count(*) FROM hvx_entries"), 13u);

    const auto read = LogCat({"--station", "tied", "--log", "main"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, expected);
    Query("UPDATE hvx_entries SET received = '2027-01-01 00:00:00+00'");
    const auto sameArrival = LogCat({"--station", "tied", "--log", "main"});
    EXPECT_EQ(sameArrival.out, expected);
}

} // namespace
