#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestSegments.h"
#include "Tools/hvx-log-forward/ForwardSettings.h"
#include "Tools/hvx-log-forward/ForwardState.h"
#include "Tools/hvx-log-forward/RelpSender.h"
#include "Tools/hvx-log-forward/SyslogMessage.h"

namespace {

using namespace HVX::Forward;

TEST(SyslogMessage, AnEntryBecomesOneRfc5424Message)
{
    const MessageHead head{16, "station-7", "Tavrin", "main"};
    const EntryFields entry{1797811811551229, 2, 0x7f0531e5c7c0, 3, "text \"with\" ] and \\", 17};
    const std::string id = EntryId("station-7", "Tavrin", entry);
    EXPECT_EQ(FormatEntryMessage(head, "Tavrin", entry),
              "<131>1 2026-12-21T00:10:11.551229Z station-7 Tavrin - main [hvx@32473 type=\"2\" "
              "thread=\"0x00007f0531e5c7c0\" indent=\"3\" id=\"" + id + "\"] text \"with\" ] and \\");
}

TEST(SyslogMessage, FieldsAreFormedAsTheProtocolWants)
{
    struct Severity {
        std::uint32_t type;
        int severity;
    };
    for (const Severity s : {Severity{2, 3}, Severity{1, 4}, Severity{0, 6}, Severity{3, 6}, Severity{4294967295u, 6}})
        EXPECT_EQ(SeverityOfType(s.type), s.severity) << s.type;
    EXPECT_EQ(FormatTimestamp(0), "1970-01-01T00:00:00.000000Z");
    EXPECT_EQ(FormatTimestamp(-1), "1969-12-31T23:59:59.999999Z");
    EXPECT_EQ(FormatTimestamp(INT64_MAX), "-");
    EXPECT_EQ(EscapeParamValue(R"(a"b\c]d)"), R"(a\"b\\c\]d)");
    EXPECT_EQ(HeaderField("my log\x01", 48), "my_log_");
    EXPECT_EQ(HeaderField("", 48), "-");
    EXPECT_EQ(HeaderField(std::string(60, 'x'), 48), std::string(48, 'x'));
}

TEST(SyslogMessage, TheEntryIdIsStableAndTellsEntriesApart)
{
    const EntryFields entry{1000, 0, 7, 0, "same", 3};
    const std::string id = EntryId("h", "log", entry);
    EXPECT_EQ(id, EntryId("h", "log", entry));
    EXPECT_EQ(id, EntryId("h", "log", EntryFields{1000, 5, 7, 4, "same", 3})); // type and indent are not identity
    // The slot tells apart entries one thread wrote with the same text within one microsecond.
    for (const auto& other : {EntryId("h2", "log", entry), EntryId("h", "log2", entry),
                              EntryId("h", "log", EntryFields{1001, 0, 7, 0, "same", 3}),
                              EntryId("h", "log", EntryFields{1000, 0, 8, 0, "same", 3}),
                              EntryId("h", "log", EntryFields{1000, 0, 7, 0, "same!", 3}),
                              EntryId("h", "log", EntryFields{1000, 0, 7, 0, "same", 4})})
        EXPECT_NE(id, other);
}

TEST(ForwardSettings, TargetsAndLogListsAreChecked)
{
    std::string host, port;
    EXPECT_TRUE(ParseTarget("collector.site:2514", host, port));
    EXPECT_EQ(host + " " + port, "collector.site 2514");
    EXPECT_TRUE(ParseTarget("[::1]:20514", host, port));
    EXPECT_EQ(host, "::1");
    for (const char* bad : {"collector", "h:", ":1", "h:0", "h:65536", "h:12x", "::1:5", "h;rm:1", "[::1]5"})
        EXPECT_FALSE(ParseTarget(bad, host, port)) << bad;
    std::string error;
    EXPECT_EQ(ParseLogList(" Utility ,main,main", error), (std::vector<Source>{Source::Utility, Source::Main}));
    EXPECT_FALSE(ParseLogList("main,", error));
    EXPECT_EQ(ParseFacility("LOCAL3"), 19);
    EXPECT_FALSE(ParseFacility("local8"));
}

TEST(ForwardSettings, TheStateFolderComesFromTheCommandLineThenSystemdThenTheDefault)
{
    CommandLine line;
    line.configFile = "/nonexistent/hvx-log-forward.ini"; // a missing default file: defaults
    line.target = "h:1";
    EXPECT_EQ(LoadSettings(line, nullptr).settings->stateDir, "/var/lib/hvx-log-forward");
    EXPECT_EQ(LoadSettings(line, "/run/a:/run/b").settings->stateDir, "/run/a");
    line.stateDir = "/tmp/x";
    EXPECT_EQ(LoadSettings(line, "/run/a").settings->stateDir, "/tmp/x");
    const Settings defaults = *LoadSettings(line, nullptr).settings;
    EXPECT_EQ(defaults.facility, 16);
    EXPECT_EQ(defaults.poll.count(), 100);
    EXPECT_EQ(defaults.logs.size(), 3u);
}

TEST(ForwardSettings, AConfigurationFileThatCannotBeReadIsRefusedSayingWhy)
{
    hvxtest::TempDir dir;
    const auto locked = dir.Path() / "locked.ini";
    std::ofstream(locked) << "[Forward]\nTarget=h:1\n";
    ::chmod(locked.c_str(), 0);
    const struct {
        std::string file;
        bool given;
        std::string cause;
    } cases[] = {
        {(dir.Path() / "missing.ini").string(), true, "No such file or directory"},
        {dir.Path().string(), true, "Is a directory"},
        // Not named on the command line, but there: its settings are meant, not the defaults.
        {dir.Path().string(), false, "Is a directory"},
        {locked.string(), false, "Permission denied"},
    };
    for (const auto& c : cases) {
        if (c.cause == "Permission denied" && ::geteuid() == 0) continue; // root reads any file
        SCOPED_TRACE(c.file);
        CommandLine line;
        line.configFile = c.file;
        line.configGiven = c.given;
        const Loaded loaded = LoadSettings(line, nullptr);
        EXPECT_FALSE(loaded.settings);
        EXPECT_EQ(loaded.error, "cannot read the configuration file \"" + c.file + "\": " + c.cause);
    }
}

TEST(RelpSender, AFailedConnectionSaysWhetherTheNameOrThePeerFailed)
{
    // A port held by a socket that does not listen: connections to it are refused.
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(held, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string closedPort = std::to_string(ntohs(address.sin_port));

    const struct {
        std::string host;
        std::string cause;
    } cases[] = {
        {"collector.invalid", "cannot connect to collector.invalid:" + closedPort + ": the name does not resolve"},
        {"127.0.0.1", "cannot connect to 127.0.0.1:" + closedPort + ": nothing listening there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        RelpTarget target;
        target.host = c.host;
        target.port = closedPort;
        RelpSender sender(target);
        EXPECT_FALSE(sender.Connect());
        EXPECT_EQ(sender.LastError().rfind(c.cause, 0), 0u) << sender.LastError();
    }
    ::close(held);
}

TEST(ForwardState, PositionsSurviveAWholeOrNothingReplace)
{
    hvxtest::TempDir dir;
    ForwardState state((dir.Path() / "state").string());
    std::string error;
    ASSERT_TRUE(state.Prepare(error)) << error;
    EXPECT_TRUE(state.Read().positions.empty());
    std::ofstream(dir.Path() / "state" / "position.999-00000000000003e7.partial") << "left by a killed run";

    PositionMap positions;
    positions["main"] = {"Tavrin", {true, 1797811811551229, 0x7f0531e5c7c0, 9999, 4294967295u}};
    positions["remote"] = {"TRMemVw", {true, 0, 0, 0, 2}};
    ASSERT_TRUE(state.Write(positions, error)) << error;
    const StateRead read = state.Read();
    EXPECT_TRUE(read.error.empty());
    ASSERT_EQ(read.positions.size(), 2u);
    EXPECT_EQ(read.positions.at("main").logName, "Tavrin");
    EXPECT_EQ(read.positions.at("main").position, positions["main"].position);
    EXPECT_EQ(read.positions.at("remote").position, positions["remote"].position);

    ASSERT_TRUE(state.Prepare(error));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "state")) files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"position"}); // no temporary file left

    std::ofstream(state.FilePath()) << "hvx-log-forward-position 1\nmain Tavrin 12 x\n";
    EXPECT_NE(state.Read().error.find("broken line"), std::string::npos);
    std::ofstream(state.FilePath()) << "something else\n";
    EXPECT_NE(state.Read().error.find("is not a position file"), std::string::npos);
    std::ofstream(state.FilePath()) << "hvx-log-forward-position 1\n" << std::string(1 << 20, 'x');
    EXPECT_NE(state.Read().error.find("is not a position file"), std::string::npos);
    // A FIFO in its place is refused at once, not waited on.
    std::filesystem::remove(state.FilePath());
    ASSERT_EQ(::mkfifo(state.FilePath().c_str(), 0600), 0);
    EXPECT_NE(state.Read().error.find("not a regular file"), std::string::npos);
}

TEST(ForwardState, AFolderThatCannotBeWrittenIsReportedByName)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    hvxtest::TempDir dir;
    const auto folder = dir.Path() / "locked";
    ForwardState state(folder.string());
    std::string error;
    ASSERT_TRUE(state.Prepare(error));
    ::chmod(folder.c_str(), 0500);
    EXPECT_FALSE(state.Write({{"main", {"Tavrin", {true, 1, 2, 3, 4}}}}, error));
    EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
    ::chmod(folder.c_str(), 0700);
}

} // namespace
