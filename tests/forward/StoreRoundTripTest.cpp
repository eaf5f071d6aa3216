// Entries written on a station, forwarded by the real forwarder to a real rsyslogd with the
// shipped store configuration, stored in a real PostgreSQL server and read back by
// hvx-log-cat --store: the lines are those spoolex prints on the station, each once.

#include <gtest/gtest.h>

#include <filesystem>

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

TEST_F(StoreRoundTripTest, AStationsLogReadsBackAsTheStationPrintedIt)
{
    WriteMainIni();
    WriteRemoteIni();
    WriteUtilityIni();
    const std::string station = "o'hare\\x');--";
    WriteConfig("Station=" + station + "\n");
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

} // namespace
