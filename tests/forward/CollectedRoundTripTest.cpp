// Entries written on a station, forwarded by the real forwarder to a real rsyslogd with the
// shipped collector configuration (line breaks kept as they are), read back from the collector's file by hvx-log-cat: the
// lines are those spoolex prints on the station, each once, however often it was sent.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ForwardWorld.h"

using namespace hvxtest;

namespace {

std::string HostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

class CollectedRoundTripTest : public ForwardWorld {
protected:
    ProcessResult LogCat(const std::vector<std::string>& args) const
    {
        return RunProcess({LOGCAT_BINARY, args, Environment(), "", Work().string()});
    }
};

TEST_F(CollectedRoundTripTest, TheCollectorsFileReadsAsTheStationPrintedIt)
{
    WriteMainIni();
    WriteRemoteIni();
    WriteUtilityIni();
    StartCollector();
    // One writer run per entry, so that no two share a microsecond and the order is the ring's.
    const std::vector<std::vector<std::string>> writes = {
        {"--type", "2", "plain text"},
        {"--type", "1", "--indent", "2", "two\nlines of a jam"},
        {"ends with a line break\n"},
        {"#012 and #011 as typed"},
        {"quote \" backslash \\ bracket ] brace } end"},
        {"tab\there, bell\a, escape \x1b[1m"},
        {"--type", "7", "--indent", "70", "deep indent"},
        {"  leading blanks and trailing blank "},
        {"UTF-8 \xc3\xa9\xe2\x82\xac and not UTF-8 \xff\xfe"},
        {std::string(3000, 'L')}, // longer than the record: cut on the station
    };
    for (const auto& w : writes) ASSERT_EQ(LogWrite(w).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "remote", "--type", "5", "remote one"}).exitCode, 0);
    const auto once = ForwardOnce();
    ASSERT_EQ(once.exitCode, 0) << once.err;
    const std::filesystem::path file = CollectDir() / HostName() / "Tavrin.log";
    const auto entries = [&] { return LogCat({"--json", file.string(), (CollectDir() / HostName() / "TavrinRemote.log").string()}).out; };
    const auto lines = [](const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); };
    ASSERT_TRUE(WaitFor([&] { return lines(entries()) == writes.size() + 1; })) << entries();

    const ProcessResult printed = Spoolex({});
    ASSERT_EQ(printed.exitCode, 0);
    // spoolex ends its print with a blank line of its own.
    ASSERT_GE(printed.out.size(), 2u);
    ASSERT_EQ(printed.out.substr(printed.out.size() - 2), "\n\n");
    const std::string expected = printed.out.substr(0, printed.out.size() - 1);

    const auto read = LogCat({file.string()});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, expected);

    // Everything sent once more (the forwarder's position lost): the file holds each entry
    // twice, the reader gives it once.
    const std::size_t sentOnce = std::filesystem::file_size(file);
    std::filesystem::remove_all(StateDir());
    ASSERT_EQ(ForwardOnce().exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size(file) == 2 * sentOnce; }));
    const auto again = LogCat({file.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, expected);

    // Merged with the remote log's file, every line led by the station and the log.
    const auto merged = LogCat({"--merge", file.string(), (CollectDir() / HostName() / "TavrinRemote.log").string()});
    EXPECT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_NE(merged.out.find(HostName() + " TavrinRemote "), std::string::npos) << merged.out;
    EXPECT_NE(merged.out.find("remote one"), std::string::npos);
}

} // namespace
