/*
 * Checks the parts the forwarder is put together from, with no collector running: how messages and
 * batches are formed, how settings and command lines are read, how the position is stored, what a
 * failed connection says and how cipher keys are taken up. Most tests feed fixed values to a
 * function and compare the exact text it returns, so a change of wording or field order shows
 * here. Those that need files work in a temporary folder of their own. The reporter test goes
 * through the program's Run, and the key rotation tests share a fixture that writes the settings
 * file, enciphers entries and counts the reads of that file.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "CapturedSystemLog.h"
#include "EncryptedLogFixture.h"
#include "IniFile/IniFile.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/KeyRotation.h"
#include "TestSegments.h"
#include "Tools/hvx-log-forward/BatchMessage.h"
#include "Tools/hvx-log-forward/ForwardRun.h"
#include "Tools/hvx-log-forward/ForwardSettings.h"
#include "Tools/hvx-log-forward/ForwardState.h"
#include "Tools/hvx-log-forward/RelpSender.h"
#include "Tools/hvx-log-forward/SyslogMessage.h"

namespace {

using namespace HVX::Tools::LogForward;
using HVX::Logging::RingPosition;
using HVX::Logging::Sources::KeyRotation;

TEST(SyslogMessage, AnEntryBecomesOneRfc5424Message)
{
    // The number in angle brackets is facility times 8 plus severity: facility 16 and the info
    // severity 6 of a type 2 entry give 16 * 8 + 6 = 134. The head's severity map is left empty
    // here and so stands at its defaults.
    const MessageHead head{16, "station-7", "Tavrin", "main", {}};
    // The text holds a quote, a bracket and a backslash, which must reach the message unescaped,
    // since escaping is for parameter values only. The sequence number is the largest 32-bit value
    // and must come out unsigned. The slot, 17, has no parameter of its own and shows only through
    // the id.
    const EntryFields entry{1797811811551229, 2, 0x7f0531e5c7c0, 3, "text \"with\" ] and \\", 17, 4294967295};
    const std::string id = EntryId("station-7", "Tavrin", entry);
    EXPECT_EQ(FormatEntryMessage(head, "Tavrin", entry),
              "<134>1 2026-12-21T00:10:11.551229Z station-7 Tavrin - main [hvx@32473 type=\"2\" "
              "thread=\"0x00007f0531e5c7c0\" indent=\"3\" id=\"" +
                  id + "\" seq=\"4294967295\"] text \"with\" ] and \\");
}

TEST(SyslogMessage, FieldsAreFormedAsTheProtocolWants)
{
    EXPECT_EQ(FormatTimestamp(0), "1970-01-01T00:00:00.000000Z");
    // One microsecond before the epoch has to borrow from the second: rounding toward minus
    // infinity gives second -1 and 999999 microseconds, where plain division toward zero would
    // give second 0 and a negative fraction.
    EXPECT_EQ(FormatTimestamp(-1), "1969-12-31T23:59:59.999999Z");
    // The largest stamp lies some 292,000 years ahead, which the four-digit year of an RFC 5424
    // timestamp cannot hold, so the protocol's nil value "-" is sent.
    EXPECT_EQ(FormatTimestamp(INT64_MAX), "-");
    EXPECT_EQ(EscapeParamValue(R"(a"b\c]d)"), R"(a\"b\\c\]d)");
    // A space or control character would end or spoil a header field, so each becomes an
    // underscore. An empty field becomes "-" because the fields are told apart by the spaces
    // between them, and a long one is cut to the limit the caller passes.
    EXPECT_EQ(HeaderField("my log\x01", 48), "my_log_");
    EXPECT_EQ(HeaderField("", 48), "-");
    EXPECT_EQ(HeaderField(std::string(60, 'x'), 48), std::string(48, 'x'));
}

// A batch carries each entry's id and stamp as its own message would, type and thread as the
// signed integers of their bits, and the text as a JSON string.
TEST(BatchMessage, EntriesOfOneLogBecomeOneMessage)
{
    const MessageHead head{16, "station-7", "Tavrin", "main", {}};
    const EntryFields first{1797811811551229, 4294967295, 0xffffffffffffffff, 3, "a \"q\" \\ b\nc\td\x01\x7f\xc3\xa9", 17, 4294967295};
    const EntryFields second{1797811811551230, 2, 0x7f0531e5c7c0, 0, "", 18, 0};
    BatchMessage batch(head, "Tavrin");
    ASSERT_TRUE(batch.Add(first));
    ASSERT_TRUE(batch.Add(second));
    EXPECT_EQ(batch.Count(), 2u);
    // The batch has priority 134, thus severity info, although the first entry's type would give
    // it debug and 135 in a message of its own. The log's label moves from the message id, now
    // "batch", into a parameter.
    EXPECT_EQ(batch.Message(),
              "<134>1 2026-12-21T00:10:11.551229Z station-7 Tavrin - batch [hvx@32473 log=\"main\" count=\"2\"] "
              "[{\"i\":\"" +
                  EntryId("station-7", "Tavrin", first) + "\",\"s\":\"2026-12-21T00:10:11.551229Z\",\"t\":-1,"
                                                          "\"h\":-1,\"n\":3,\"q\":4294967295,\"x\":\"a \\\"q\\\" \\\\ b\\nc\\td\\u0001\x7f\xc3\xa9\"},"
                                                          "{\"i\":\"" +
                  EntryId("station-7", "Tavrin", second) + "\",\"s\":\"2026-12-21T00:10:11.551230Z\",\"t\":2,"
                                                           "\"h\":139660288706496,\"n\":0,\"q\":0,\"x\":\"\"}]");
    batch.Clear();
    EXPECT_EQ(batch.Count(), 0u);
}

// Entries go in until the message would pass MaxBytes; one too long even alone is told, and an
// entry the batch cannot carry as its own message would goes alone.
TEST(BatchMessage, ItStaysWithinTheCollectorsMessageSize)
{
    const MessageHead head{16, "st", "Tavrin", "main", {}};
    const std::string text(10000, 'x');
    BatchMessage batch(head, "Tavrin");
    // The loop ends at the first entry that Add refuses, and the counter doubles as the slot
    // number so that the entries differ. Six texts of 10,000 bytes fit and a seventh would pass
    // the limit. The refused entry must leave nothing behind, which the size check on the finished
    // message confirms.
    std::size_t added = 0;
    while (batch.Add({1797811811551229, 2, 1, 0, text, static_cast<std::uint32_t>(added), 0})) ++added;
    EXPECT_EQ(added, 6u);
    EXPECT_TRUE(batch.WithinLimit());
    EXPECT_LE(batch.Message().size(), BatchMessage::MaxBytes);
    batch.Clear();
    const std::string quotes(40000, '"'); // doubled by escaping
    // The 40,000 quotes become 80,000 bytes once escaped, over the limit on their own. An empty
    // batch takes such an entry all the same, as otherwise it could never be placed, and the
    // caller has to ask WithinLimit afterwards. Fits does not judge length: it accepts this entry,
    // but refuses a stamp that has no written form and a text with a NUL byte in it.
    EXPECT_TRUE(batch.Add({1797811811551229, 2, 1, 0, quotes, 0, 0}));
    EXPECT_FALSE(batch.WithinLimit());
    EXPECT_TRUE(BatchMessage::Fits({1797811811551229, 2, 1, 0, quotes, 0, 0}));
    EXPECT_FALSE(BatchMessage::Fits({INT64_MAX, 2, 1, 0, "late", 0, 0}));
    EXPECT_FALSE(BatchMessage::Fits({0, 2, 1, 0, std::string_view("a\0b", 3), 0, 0}));
}

// Failures (type 1) are err, routine lines (type 2) info, the rest debug, unless set otherwise.
TEST(SeverityMap, TypesGetTheSeveritiesTheSettingGives)
{
    struct Case {
        std::string setting; // empty: the default
        std::vector<std::pair<std::uint32_t, int>> expected;
    };
    // Each pair is an entry type and the severity expected for it, from 0 (emergency) to 7
    // (debug). The third setting shows that spaces around the parts are dropped, names match in
    // any case and a severity may be a number; the last one that "*" covers each type not named.
    const Case cases[] = {
        {"", {{1, 3}, {2, 6}, {0, 7}, {3, 7}, {4294967295u, 7}}},
        {"1:err,2:info,*:debug", {{1, 3}, {2, 6}, {0, 7}}},
        {" 1 : WARNING , 7:0 ", {{1, 4}, {7, 0}, {2, 7}}}, // unnamed types keep debug
        {"*:notice", {{1, 5}, {2, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::string error;
        // An empty setting stands for a default map and does not go through Parse, because Parse
        // refuses an empty string, as the list of bad settings below shows.
        const auto map = c.setting.empty() ? std::optional<SeverityMap>(SeverityMap{}) : SeverityMap::Parse(c.setting, error);
        ASSERT_TRUE(map) << error;
        for (const auto& [type, severity] : c.expected) EXPECT_EQ(map->Of(type), severity) << type;
    }
    // Refused in turn: nothing at all, no severity, an unknown severity name, a type that is no
    // number, a type named twice, "*" named twice, a severity above 7, a negative type, and a
    // trailing comma that leaves an empty part.
    for (const char* bad : {"", "1", "1:loud", "x:err", "1:err,1:info", "*:err,*:info", "1:8", "-1:err", "1:err,"}) {
        std::string error;
        EXPECT_FALSE(SeverityMap::Parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string error;
    const MessageHead head{16, "s", "Tavrin", "main", *SeverityMap::Parse("1:crit", error)};
    // Facility 16 with the severity crit, 2, gives 16 * 8 + 2 = 130, which shows that the map in
    // the head is the one used for the priority.
    EXPECT_TRUE(FormatEntryMessage(head, "Tavrin", EntryFields{0, 1, 0, 0, "x", 0}).starts_with("<130>1 "));
}

TEST(SyslogMessage, AHeartbeatAndAGapCarryTheirCountsAndTheirLog)
{
    const MessageHead head{17, "station-7", "Tavrin", "main", {}};
    // Facility 17 and severity info give 17 * 8 + 6 = 142. A heartbeat speaks for the forwarder
    // and not for a log, so the program's own name stands where an entry would have the "Tavrin"
    // of the head.
    EXPECT_EQ(FormatHeartbeatMessage(head, 1797811811551229, 12, 3, 4567),
              "<142>1 2026-12-21T00:10:11.551229Z station-7 hvx-log-forward - heartbeat "
              "[hvx@32473 sent=\"12\" lost=\"3\" backlog=\"4567\"]");
    // The head names the log "main" while the call names "remote", and the message has to show the
    // latter: one head can serve for gaps of another log.
    const std::string gap = FormatGapMessage(head, "TRMemVw", "remote", 0, 5, false, true, 9);
    EXPECT_NE(gap.find(" - gap [hvx@32473 type=\"1\" log=\"remote\" lost=\"5\""), std::string::npos) << gap;
}

TEST(SyslogMessage, TheEntryIdIsStableAndTellsEntriesApart)
{
    // The id is worked out from the host, the log's name, the stamp, the thread, the text and the
    // slot, and from nothing that changes between runs. An entry sent again after a restart
    // therefore carries the same id, and a receiver can recognise the repeat. Adding a field to
    // the id, or dropping one, breaks that match with what was sent before.
    const EntryFields entry{1000, 0, 7, 0, "same", 3};
    const std::string id = EntryId("h", "log", entry);
    EXPECT_EQ(id, EntryId("h", "log", entry));
    EXPECT_EQ(id, EntryId("h", "log", EntryFields{1000, 5, 7, 4, "same", 3, 9})); // type, indent and seq are not identity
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
    // Refused in turn: no port, an empty port, an empty host, port 0, a port above 65535, a port
    // with letters behind it, an IPv6 address without brackets (where its last colon cannot be
    // told from the port's), a character that has no place in a host name, and no colon after the
    // closing bracket.
    for (const char* bad : {"collector", "h:", ":1", "h:0", "h:65536", "h:12x", "::1:5", "h;rm:1", "[::1]5"})
        EXPECT_FALSE(ParseTarget(bad, host, port)) << bad;
    std::string error;
    // Names are trimmed and matched in any case, a repeated one counts once, and the order of
    // first mention is kept. A trailing comma is an error, not an empty name to pass over.
    EXPECT_EQ(ParseLogList(" Utility ,main,main", error), (std::vector<Source>{Source::Utility, Source::Main}));
    EXPECT_FALSE(ParseLogList("main,", error));
    // The syslog facilities local0 to local7 are numbered 16 to 23, so local3 is 16 + 3 = 19 and
    // local8 does not exist.
    EXPECT_EQ(ParseFacility("LOCAL3"), 19);
    EXPECT_FALSE(ParseFacility("local8"));
}

TEST(ForwardSettings, CommandLinesAcceptedAndRefused)
{
    const struct {
        std::vector<std::string> args;
        // In the third case an option that needs a value takes the next argument whatever it looks
        // like: "--once" becomes the target and the once flag stays 0. After "--" nothing counts
        // as an option, and since the program takes no plain arguments, whatever follows is
        // refused.
        const char* parsed; // config|target|logs|state|once, or the error
    } cases[] = {
        {{}, "/etc/hvx-log-forward.ini|-|-|-|0"},
        {{"--config=/c.ini", "--target", "h:1", "--logs", "main", "--state=/s", "--once"}, "/c.ini|h:1|main|/s|1"},
        {{"--target", "--once"}, "/etc/hvx-log-forward.ini|--once|-|-|0"},
        {{"--once=yes"}, "--once takes no value"},
        {{"--target"}, "--target needs a value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-o"}, "unknown option -o"},
        {{"--", "--once"}, "unexpected argument \"--once\""},
        {{"h:1"}, "unexpected argument \"h:1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parsed);
        const std::vector<std::string_view> args(c.args.begin(), c.args.end());
        const Parsed p = ParseCommandLine(args);
        // The error is the starting value and is replaced when a command line came back, so one
        // string compares both kinds of result.
        std::string got = p.error;
        if (p.commandLine) {
            const CommandLine& l = *p.commandLine;
            got = l.configFile + "|" + l.target.value_or("-") + "|" + l.logs.value_or("-") + "|" + l.stateDir.value_or("-") +
                  "|" + (l.once ? "1" : "0");
        }
        EXPECT_EQ(got, c.parsed);
    }
}

TEST(ForwardSettings, TheStateFolderComesFromTheCommandLineThenSystemdThenTheDefault)
{
    CommandLine line;
    line.configFile = "/nonexistent/hvx-log-forward.ini"; // a missing default file: defaults
    line.target = "h:1";
    EXPECT_EQ(LoadSettings(line, nullptr).settings->stateDir, "/var/lib/hvx-log-forward");
    // systemd joins several state folders with colons, and the first of them is used. A folder
    // from the command line wins over it.
    EXPECT_EQ(LoadSettings(line, "/run/a:/run/b").settings->stateDir, "/run/a");
    line.stateDir = "/tmp/x";
    EXPECT_EQ(LoadSettings(line, "/run/a").settings->stateDir, "/tmp/x");
    const Settings defaults = *LoadSettings(line, nullptr).settings;
    EXPECT_EQ(defaults.facility, 16);
    EXPECT_EQ(defaults.poll.count(), 100);
    EXPECT_EQ(defaults.logs.size(), 3u);
    EXPECT_EQ(defaults.answerTimeout.count(), 60);
    EXPECT_EQ(defaults.batchEntries, 1u);
}

TEST(ForwardSettings, BatchEntriesIsANumberFrom1To1000)
{
    hvxtest::TempDir dir;
    const auto ini = dir.Path() / "forward.ini";
    // A 0 as the second value marks a setting that must be refused. The values sit on both sides
    // of each bound, and "20x" must not pass as 20.
    for (const auto& [value, taken] : std::vector<std::pair<std::string, unsigned>>{
             {"1", 1}, {"200", 200}, {"1000", 1000}, {"0", 0}, {"1001", 0}, {"-5", 0}, {"20x", 0}}) {
        SCOPED_TRACE(value);
        std::ofstream(ini) << "[Forward]\nTarget=h:1\nBatchEntries=" << value << "\n";
        CommandLine line;
        line.configFile = ini.string();
        const Loaded loaded = LoadSettings(line, nullptr);
        if (taken > 0) {
            ASSERT_TRUE(loaded.settings) << loaded.error;
            EXPECT_EQ(loaded.settings->batchEntries, taken);
        } else {
            EXPECT_EQ(loaded.error, "BatchEntries in [Forward] of " + ini.string() + ": \"" + value +
                                        "\" is not a number from 1 to 1000");
        }
    }
}

TEST(ForwardSettings, AConfigurationFileThatCannotBeReadIsRefusedSayingWhy)
{
    hvxtest::TempDir dir;
    const auto locked = dir.Path() / "locked.ini";
    std::ofstream(locked) << "[Forward]\nTarget=h:1\n";
    ::chmod(locked.c_str(), 0);
    // A missing file is an error only when the command line named it; a file that is there but
    // cannot be read is an error either way. Falling back to defaults in that case would hide the
    // settings the administrator wrote.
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
    // The bind asked for port 0, so the system picked a free port, and this call finds out which.
    // The socket stays open until the loop is done, so that no other process can take the port and
    // start to listen there.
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
        // Only the start of the message is compared, which leaves room for details after the
        // cause. The ".invalid" domain is reserved and never resolves, so the first case does not
        // depend on the network.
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
    // This stands for the temporary file of a run that died while writing. It must neither disturb
    // reading and writing nor outlive the next Prepare, which the folder listing further down
    // checks.
    std::ofstream(dir.Path() / "state" / "position.999-00000000000003e7.partial") << "left by a killed run";

    PositionMap positions;
    // The values are chosen to strain the text form: the largest 32-bit number and a 64-bit digest
    // with its top bit set both have to come back unsigned. The second position leaves out the
    // digest and the count flag, so their defaults have to survive the round trip too.
    positions["main"] = {"Tavrin", {true, 1797811811551229, 0x7f0531e5c7c0, 9999, 4294967295u, 0xfedcba9876543210u, true}};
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

    // The first format (no digest, no count flag) still reads.
    std::ofstream(state.FilePath()) << "hvx-log-forward-position 1\nmain Tavrin 12 5 7 9\n";
    const StateRead first = state.Read();
    ASSERT_TRUE(first.error.empty()) << first.error;
    EXPECT_EQ(first.positions.at("main").position, (RingPosition{true, 12, 5, 7, 9, 0, false}));
    // In turn: a word where a number belongs, a format 2 line without digest and flag, a count
    // flag that is neither 0 nor 1, and a word too many. Each must be reported and not read as far
    // as it goes, since a position misread could skip entries or send them again.
    for (const char* broken : {"hvx-log-forward-position 1\nmain Tavrin 12 x\n",
                               "hvx-log-forward-position 2\nmain Tavrin 12 5 7 9\n",
                               "hvx-log-forward-position 2\nmain Tavrin 12 5 7 9 3 2\n",
                               "hvx-log-forward-position 2\nmain Tavrin 12 5 7 9 3 1 more\n"}) {
        std::ofstream(state.FilePath()) << broken;
        EXPECT_NE(state.Read().error.find("broken line"), std::string::npos) << broken;
    }
    std::ofstream(state.FilePath()) << "something else\n";
    EXPECT_NE(state.Read().error.find("is not a position file"), std::string::npos);
    // The first line is right, but a mebibyte without a line break follows. The file is then
    // refused as no position file at all, not as one with a broken line.
    std::ofstream(state.FilePath()) << "hvx-log-forward-position 1\n"
                                    << std::string(1 << 20, 'x');
    EXPECT_NE(state.Read().error.find("is not a position file"), std::string::npos);
    // A FIFO in its place is refused at once, not waited on.
    std::filesystem::remove(state.FilePath());
    // A plain open of a FIFO for reading blocks until someone opens it for writing. Should the
    // check for a regular file be lost, this test would hang instead of failing.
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
    // Prepare has to come before the chmod: it creates the folder while that is still allowed, so
    // that the failure below belongs to Write alone.
    ASSERT_TRUE(state.Prepare(error));
    ::chmod(folder.c_str(), 0500);
    EXPECT_FALSE(state.Write({{"main", {"Tavrin", {true, 1, 2, 3, 4}}}}, error));
    EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
    ::chmod(folder.c_str(), 0700);
}

// While following, what the forwarder tells people goes to standard error and, the same text,
// through the program's one way into the system log; with --once only to standard error.
TEST(ForwardReporter, FollowingSaysItThroughTheSystemLogToo)
{
    hvxtest::TempDir dir;
    const std::string config = (dir.Path() / "forward.ini").string();
    const std::string notAFolder = (dir.Path() / "state").string();
    std::ofstream(config) << "[Forward]\n";
    std::ofstream(notAFolder) << "a file\n";
    const std::string said = "the state folder \"" + notAFolder + "\" is not a folder";
    for (const bool once : {false, true}) {
        SCOPED_TRACE(once ? "--once" : "following");
        std::vector<std::string_view> args{"--config", config, "--target", "127.0.0.1:1", "--state", notAFolder};
        if (once) args.emplace_back("--once");
        // Made anew for each pass, so that the messages of the first pass cannot be counted in the
        // second.
        const hvxtest::CapturedSystemLog systemLog;
        // Run changes the signal mask of the calling thread and leaves it changed. Without saving
        // and restoring it, the later tests in this process would run with the stop signals
        // blocked.
        sigset_t before;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
        std::ostringstream out, err;
        EXPECT_EQ(HVX::Tools::LogForward::Run(args, out, err), 1);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr); // the run blocks the stop signals for its wait
        // Standard error gets the program's name in front, while the system log gets the bare
        // text.
        EXPECT_EQ(err.str(), "hvx-log-forward: " + said + "\n");
        EXPECT_EQ(systemLog.Messages(), once ? std::vector<std::string>{} : std::vector<std::string>{said});
    }
}

// An encrypted source's settings file and entries enciphered as writers with a given key
// settings would encipher them.
class KeyRotationTest : public ::testing::Test {
protected:
    using Clock = KeyRotation::Clock;
    using Outcome = KeyRotation::Outcome;

    std::string Ini() const { return (m_Dir.Path() / "source.ini").string(); }
    // Each version of the file is of another size: edits within one tick of the file system's
    // clock are told apart too.
    void SetKey(const std::string& a, const std::string& b)
    {
        // The keys in these tests are eight characters long, so without the growing row of
        // semicolons each version of the file would have the same size.
        std::ofstream(Ini()) << "[Logging]\nEncryptionKeyA=" << a << "\nEncryptionKeyB=" << b << "\n"
                             << std::string(++m_Versions, ';') << "\n";
    }
    KeyRotation Keys()
    {
        return KeyRotation(Ini(), [this] {
            // KeyRotation calls this function whenever it reads the file, the first time while it
            // is being constructed. The tests use the count to tell a key found in memory from one
            // that needed another read.
            ++m_Reads;
            const HVX::IniFile::IniFile ini(Ini());
            return HVX::Logging::Sources::MakeCipherSettings(ini.GetString("Logging", "EncryptionKeyA", ""),
                                                             ini.GetString("Logging", "EncryptionKeyB", ""), "");
        });
    }
    // Slot 0 of a fresh log: text enciphered with the key of a and b (empty: the built-in one).
    const HVX::Logging::MemoryLogger::recordHeader* Entry(const std::string& a, const std::string& b, const char* text)
    {
        // The log is held through a pointer in m_Logs, so the record returned stays where it is
        // while the vector grows, until the test ends.
        auto& log = m_Logs.emplace_back(std::make_unique<hvxtest::LogInMemory<HVX::Logging::EncryptedMemoryLogger>>(4, Length));
        HVX::BlowFish::CBlowFish cipher =
            HVX::Logging::Sources::MakeSourceCipher(HVX::Logging::Sources::MakeCipherSettings(a, b, ""));
        log->m_Logger.setEncrypter(cipher);
        EXPECT_TRUE(log->m_Logger.LogStr(hvxtest::SampleTime(), 1, 2, 0, text));
        return log->m_Logger.GetSlotByIndex(0);
    }
    Outcome Decipher(KeyRotation& keys, const HVX::Logging::MemoryLogger::recordHeader* entry, Clock::time_point now)
    {
        // The time is passed in by the test, so the one-second interval is checked without
        // waiting.
        return keys.Decipher(Length, entry, now, m_Text);
    }

    static constexpr std::uint32_t Length = 64;
    hvxtest::TempDir m_Dir;
    int m_Reads = 0;
    std::size_t m_Versions = 0;
    std::string m_Text;
    std::vector<std::unique_ptr<hvxtest::LogInMemory<HVX::Logging::EncryptedMemoryLogger>>> m_Logs;
};

// The key changed in the file: entries of the new key are read with it (said once), those of
// the old one and of the built-in key still are, and one of a key known nowhere is sent as the
// marker. The file is read again only on a failure: at once when it changed, else once a second.
TEST_F(KeyRotationTest, AKeyChangedInTheFileIsTakenUpAndTheEarlierOneKept)
{
    SetKey("first-A1", "first-B1");
    KeyRotation keys = Keys();
    const Clock::time_point t0 = Clock::now();
    struct Step {
        const char* a;
        const char* b;
        const char* text;
        Outcome outcome;
        bool changed;
        int reads; // so far, the one at the start included
    };
    // Asking for the key change twice shows that the answer is given once and then cleared. The
    // count of reads is compared last, after everything that could have caused one.
    const auto run = [&](const Step& s, Clock::time_point now) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(Decipher(keys, Entry(s.a, s.b, s.text), now), s.outcome);
        EXPECT_EQ(m_Text, s.outcome == Outcome::Unknown ? KeyRotation::UnknownKeyText() : s.text);
        EXPECT_EQ(keys.TakeKeyChange(), s.changed);
        EXPECT_FALSE(keys.TakeKeyChange());
        EXPECT_EQ(m_Reads, s.reads);
    };
    run({"first-A1", "first-B1", "first key", Outcome::Deciphered, false, 1}, t0);
    SetKey("second-A", "second-B");
    // The first step fails with the known key, finds the file changed and reads it at once, so the
    // count goes to 2. The next two fit keys already held. The unknown key fails too, but the file
    // is unchanged and no second has passed, so the count stays at 2.
    for (const Step& s : {Step{"second-A", "second-B", "second key", Outcome::Deciphered, true, 2},
                          Step{"first-A1", "first-B1", "first key, later", Outcome::Deciphered, false, 2},
                          Step{"", "", "built-in key", Outcome::Deciphered, false, 2},
                          Step{"nowhere1", "nowhere2", "unknown key", Outcome::Unknown, false, 2},
                          Step{"second-A", "second-B", "second key, later", Outcome::Deciphered, false, 2}})
        run(s, t0);
    run({"nowhere1", "nowhere2", "unknown key a second later", Outcome::Unknown, false, 3}, t0 + KeyRotation::RereadInterval);
    EXPECT_TRUE(KeyRotation::UnknownKeyText().starts_with(HVX::Logging::EncryptedMemoryLogger::EncryptionErrorText));

    // A slot without a whole ciphertext is broken whatever the key: no reading for it.
    const auto* broken = Entry("second-A", "second-B", "damaged");
    // Blowfish works on blocks of 8 bytes and 13 is no multiple of 8, so these two bytes at the
    // start of the text area rule out a whole ciphertext. The record already fetched points into
    // the same log and sees the change.
    const std::uint16_t thirteen = 13;
    std::memcpy(m_Logs.back()->TextArea(0), &thirteen, 2);
    // Five intervals later a read would be due by the clock. That the count stays at 3 therefore
    // comes from the damage to the slot and not from the interval.
    EXPECT_EQ(Decipher(keys, broken, t0 + 5 * KeyRotation::RereadInterval), Outcome::Broken);
    EXPECT_EQ(m_Text, HVX::Logging::EncryptedMemoryLogger::EncryptionErrorText);
    EXPECT_EQ(m_Reads, 3);
}

// A key read from the file before any entry carries it (read for an entry of another key) is
// still known when its entries come, without another read.
TEST_F(KeyRotationTest, AKeyReadBeforeItsFirstEntryIsKnownWhenItComes)
{
    SetKey("first-A1", "first-B1");
    KeyRotation keys = Keys();
    const Clock::time_point t0 = Clock::now();
    SetKey("second-A", "second-B");
    EXPECT_EQ(Decipher(keys, Entry("nowhere1", "nowhere2", "unknown"), t0), Outcome::Unknown);
    EXPECT_EQ(m_Reads, 2);
    // The second key has been read but no entry has been deciphered with it yet. The change is
    // reported with the first entry that fits, not when the file is read.
    EXPECT_FALSE(keys.TakeKeyChange());
    EXPECT_EQ(Decipher(keys, Entry("second-A", "second-B", "second key"), t0), Outcome::Deciphered);
    EXPECT_EQ(m_Text, "second key");
    EXPECT_TRUE(keys.TakeKeyChange());
    EXPECT_EQ(m_Reads, 2);
}

// Of the earlier keys only the newest few are kept; a key the file sets again is the one in use.
TEST_F(KeyRotationTest, OnlyTheNewestEarlierKeysAreKept)
{
    // Both halves alike: the key is made of the bits they share.
    const std::vector<std::string> a{"key0-AAA", "key1-AAA", "key2-AAA", "key3-AAA", "key4-AAA"};
    SetKey(a[0], a[0]);
    KeyRotation keys = Keys();
    auto now = Clock::now();
    // After four changes key4 is in use and key3, key2 and key1 are the three earlier ones, so
    // key0 has fallen out.
    for (std::size_t i = 1; i < a.size(); ++i) {
        SetKey(a[i], a[i]);
        EXPECT_EQ(Decipher(keys, Entry(a[i], a[i], "new"), now), Outcome::Deciphered) << a[i];
        EXPECT_TRUE(keys.TakeKeyChange());
    }
    static_assert(KeyRotation::EarlierKeys == 3);
    for (std::size_t i = 1; i < a.size(); ++i)
        EXPECT_EQ(Decipher(keys, Entry(a[i], a[i], "kept"), now), Outcome::Deciphered) << a[i];
    now += KeyRotation::RereadInterval;
    // A second has passed, so the file may be read again, yet it holds key4 and brings key0 back
    // no more than memory does.
    EXPECT_EQ(Decipher(keys, Entry(a[0], a[0], "dropped"), now), Outcome::Unknown);
    EXPECT_FALSE(keys.TakeKeyChange());
    // Set again in the file, an earlier key is the one in use once more: its entries fit
    // anyway, so the file is read for them only once a second.
    SetKey(a[2], a[2]);
    EXPECT_EQ(Decipher(keys, Entry(a[2], a[2], "again"), now), Outcome::Deciphered);
    EXPECT_FALSE(keys.TakeKeyChange());
    // Now a read is due and finds key2 in the file, so it becomes the key in use and the change is
    // reported. The key4 entry that follows is read with an earlier key, which is no change.
    EXPECT_EQ(Decipher(keys, Entry(a[2], a[2], "again, a second later"), now + KeyRotation::RereadInterval),
              Outcome::Deciphered);
    EXPECT_TRUE(keys.TakeKeyChange());
    EXPECT_EQ(Decipher(keys, Entry(a[4], a[4], "the one in use before"), now + KeyRotation::RereadInterval),
              Outcome::Deciphered);
    EXPECT_FALSE(keys.TakeKeyChange());
}

} // namespace
