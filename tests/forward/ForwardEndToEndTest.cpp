#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ForwardWorld.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

namespace {

using hvxtest::Collected;
using hvxtest::WaitFor;

std::string HostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Load texts are "w=PID t=T n=N id=0xTID".
struct LoadText {
    std::string writer; // "PID t=T"
    int n = 0;
    std::string threadId;
};

bool ParseLoadText(const std::string& text, LoadText& out)
{
    const auto t = text.find(" t="), n = text.find(" n="), id = text.find(" id=");
    if (text.rfind("w=", 0) != 0 || t == std::string::npos || n == std::string::npos || id == std::string::npos)
        return false;
    out.writer = text.substr(2, n - 2);
    out.n = std::stoi(text.substr(n + 3, id - n - 3));
    out.threadId = text.substr(id + 4);
    return true;
}

class ForwardTest : public hvxtest::ForwardWorld {
protected:
    // Logs big enough that nothing laps while the forwarder keeps up.
    void WriteLogSettings(int mainRecords, int encryptedRecords)
    {
        WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\nNumberOfRecords=" + std::to_string(mainRecords) + "\n");
        WriteFile(RemoteIni(), "[Logging]\nNumberOfRecords=" + std::to_string(encryptedRecords) + "\n");
        WriteFile(UtilityIni(), "[Logging]\nNumberOfRecords=" + std::to_string(encryptedRecords) + "\n");
    }

    std::unique_ptr<hvxtest::BackgroundProcess> StartWriter(const std::string& source, int count, int threads,
                                                            const std::string& type = "0")
    {
        return std::make_unique<hvxtest::BackgroundProcess>(
            hvxtest::ProcessSetup{LOGWRITE_BINARY,
                                  {"--source", source, "--type", type, "--count", std::to_string(count), "--threads",
                                   std::to_string(threads)},
                                  Environment(),
                                  "",
                                  Work().string()},
            hvxtest::BackgroundProcess::OutputFile{(Work() / ("writer-" + source + ".out")).string()});
    }

    // Every collected entry by id; fails on lines that are not ours and on gaps.
    struct Tally {
        std::map<std::string, int> seen; // id -> times
        std::size_t duplicates = 0;
        bool ordered = true; // each writer thread's entries in its order, per file
        std::size_t lines = 0;
    };
    Tally Count(const std::vector<Collected>& lines)
    {
        Tally tally;
        std::map<std::string, int> last; // file + writer -> n
        for (const auto& c : lines) {
            ++tally.lines;
            EXPECT_FALSE(c.id.empty()) << c.line;
            EXPECT_NE(c.msgId, "gap") << c.line;
            if (++tally.seen[c.id] > 1) {
                ++tally.duplicates;
                continue; // a resend after a restart: its order was checked the first time
            }
            LoadText load;
            if (!ParseLoadText(c.text, load)) continue;
            const std::string key = c.file + " " + load.writer;
            if (last.count(key) != 0 && load.n <= last[key]) tally.ordered = false;
            last[key] = load.n;
        }
        return tally;
    }
};

TEST_F(ForwardTest, EachFieldOfAnEntryArrivesAsWritten)
{
    WriteLogSettings(1000, 1000);
    StartCollector();
    ASSERT_EQ(LogWrite({"--type", "2", "--indent", "3", "quote \" backslash \\ bracket ] end\nsecond <1>1 line"}).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "remote", "--type", "1", "remote secret"}).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "utility", "--type", "7", "utility secret"}).exitCode, 0);
    const auto once = ForwardOnce();
    ASSERT_EQ(once.exitCode, 0) << once.err;
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 3; }));

    const auto printed = Spoolex({}).out; // "YYYY/MM/DD HH:MM:SS.mmm 0000000002 0x... " in UTC
    std::map<std::string, Collected> byLog;
    for (const auto& c : CollectedLines()) byLog[c.msgId] = c;
    const std::string host = HostName();
    struct Case {
        std::string source, file, app, pri, type, indent, text;
    };
    // Files by the logs' names; type 2 routine (info), 1 a failure (err), others debug.
    for (const Case& k : {Case{"main", host + "/Tavrin.log", MainName(), "134", "2", "3",
                               "quote \" backslash \\ bracket ] end\nsecond <1>1 line"},
                          Case{"remote", host + "/TavrinRemote.log", RemoteName(), "131", "1", "0", "remote secret"},
                          Case{"utility", host + "/Utility.log", UtilityName(), "135", "7", "0",
                               "utility secret"}}) {
        SCOPED_TRACE(k.source);
        ASSERT_EQ(byLog.count(k.source), 1u);
        const Collected& c = byLog[k.source];
        EXPECT_EQ(c.file, k.file);
        EXPECT_EQ(std::to_string(c.pri), k.pri);
        EXPECT_EQ(c.host, host);
        EXPECT_EQ(c.appName, k.app);
        EXPECT_EQ(c.type, k.type);
        EXPECT_EQ(c.indent, k.indent);
        EXPECT_EQ(c.text, k.text);
        EXPECT_EQ(c.id.size(), 16u);
        EXPECT_EQ(c.timestamp.size(), 27u) << c.timestamp; // 2026-12-21T00:10:11.551229Z
        EXPECT_EQ(c.timestamp.back(), 'Z');
    }
    // The main entry's stamp and thread, as the dump tool prints them (TZ is UTC).
    const Collected& m = byLog["main"];
    std::string expected = m.timestamp.substr(0, 10) + " " + m.timestamp.substr(11, 12) + " 0000000002 " + m.thread;
    std::replace(expected.begin(), expected.begin() + 10, '-', '/');
    EXPECT_NE(printed.find(expected), std::string::npos) << printed << "\n"
                                                         << expected;

    // Forwarded is forwarded: a second run sends nothing again.
    ASSERT_EQ(ForwardOnce().exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(CollectedCount(), 3u);

    // Entries alike in all but their place in the ring (one thread, one text, often one
    // microsecond) are told apart by their ids, so a collector dropping repeats keeps them all.
    ASSERT_EQ(LogWrite(std::vector<std::string>(200, "twin")).exitCode, 0);
    ASSERT_EQ(ForwardOnce({"--logs", "main"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 203; }));
    std::set<std::string> ids;
    for (const auto& c : CollectedLines())
        if (c.text == "twin") ids.insert(c.id);
    EXPECT_EQ(ids.size(), 200u);
}

// 100000 entries from 4 writer processes of 2 threads each, across the three logs.
TEST_F(ForwardTest, ManyWritersArriveEachOnceInWriterOrder)
{
    constexpr int PerThread = 12500;
    WriteLogSettings(60000, 30000);
    StartCollector();
    StartForwarder();
    std::vector<std::unique_ptr<hvxtest::BackgroundProcess>> writers;
    writers.push_back(StartWriter("main", PerThread, 2, "2"));
    writers.push_back(StartWriter("main", PerThread, 2, "0"));
    writers.push_back(StartWriter("remote", PerThread, 2, "1"));
    writers.push_back(StartWriter("utility", PerThread, 2, "0"));
    for (auto& w : writers) ASSERT_EQ(w->Wait(std::chrono::seconds(60)), 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() >= std::size_t{8} * PerThread; }, std::chrono::seconds(90)));
    EXPECT_EQ(StopForwarder(), 0) << ReadFile(ForwarderOutput());

    const auto lines = CollectedLines();
    const Tally tally = Count(lines);
    EXPECT_EQ(tally.seen.size(), 8u * PerThread);
    EXPECT_EQ(tally.duplicates, 0u);
    EXPECT_TRUE(tally.ordered);
    const std::string host = HostName();
    std::map<std::string, std::size_t> perFile;
    for (const auto& c : lines) {
        ++perFile[c.file];
        LoadText load;
        ASSERT_TRUE(ParseLoadText(c.text, load)) << c.line; // remote and utility deciphered
        EXPECT_EQ(load.threadId, c.thread);
        EXPECT_EQ(c.pri, c.type == "2" ? 134 : c.type == "1" ? 131
                                                             : 135);
        EXPECT_EQ(c.host, host);
    }
    EXPECT_EQ(perFile[host + "/Tavrin.log"], 4u * PerThread);
    EXPECT_EQ(perFile[host + "/TavrinRemote.log"], 2u * PerThread);
    EXPECT_EQ(perFile[host + "/Utility.log"], 2u * PerThread);
}

// The collector killed and started again (twice), or the forwarder killed and started again
// (twice), while entries are being forwarded: every entry arrives; an entry sent twice is
// recognisable by its id, and there are no more of them than one session's window holds.
TEST_F(ForwardTest, NothingIsLostWhenEitherSideIsKilledMidway)
{
    constexpr int PerThread = 10000;
    for (const bool killCollector : {true, false}) {
        SCOPED_TRACE(killCollector ? "collector killed" : "forwarder killed");
        std::filesystem::remove_all(CollectDir());
        std::filesystem::remove_all(StateDir());
        WriteLogSettings(60000, 30000);
        StartCollector();
        const auto before = CollectedCount();
        StartForwarder();
        auto main = StartWriter("main", PerThread, 2);
        auto remote = StartWriter("remote", PerThread / 2, 2);
        ASSERT_EQ(main->Wait(std::chrono::seconds(60)), 0);
        ASSERT_EQ(remote->Wait(std::chrono::seconds(60)), 0);
        const std::size_t total = std::size_t{3} * PerThread;
        for (const std::size_t part : {total / 3, 2 * total / 3}) {
            ASSERT_TRUE(WaitFor([&] { return CollectedCount() - before >= part; }));
            if (killCollector) {
                KillCollector();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                StartCollector();
            } else {
                KillForwarder();
                StartForwarder();
            }
        }
        // Entries of this round are told apart from the last round's by their writers.
        std::set<std::string> writersNow;
        ASSERT_TRUE(WaitFor([&] {
            std::set<std::string> ids;
            for (const auto& c : CollectedLines()) ids.insert(c.id);
            return ids.size() >= total;
        },
                            std::chrono::seconds(90)));
        EXPECT_EQ(StopForwarder(), 0) << ReadFile(ForwarderOutput());
        const Tally tally = Count(CollectedLines());
        EXPECT_EQ(tally.seen.size(), total);
        EXPECT_TRUE(tally.ordered);
        EXPECT_LE(tally.duplicates, 2u * 2 * 2 * 1024) << "at most the unsaved window, per log and restart";
        StopCollector();
        // The next round uses logs of its own.
        for (const auto& name : {"Global\\" + MainName(), "Global\\" + RemoteName()}) ::shm_unlink(name.c_str());
    }
}

// Started at boot as root, before the product's user ran anything, a forwarder that made the
// logs would own them: the user's writers could not open them and would write into private
// logs nobody reads. It waits for the writers to make them.
TEST_F(ForwardTest, TheForwarderLeavesMakingTheLogsToTheWriters)
{
    WriteLogSettings(1000, 1000);
    StartCollector();
    const auto none = ForwardOnce();
    EXPECT_EQ(none.exitCode, 0) << none.err; // not made yet: nothing to forward
    EXPECT_NE(none.err.find("the main log \"" + MainName() + "\" cannot be read"), std::string::npos) << none.err;
    for (const auto& name : {MainName(), MainName() + "Lk", RemoteName(), UtilityName()})
        EXPECT_FALSE(std::filesystem::exists("/dev/shm/Global\\" + name)) << name;

    // Nor does it follow a private log in place of a shared one it cannot use.
    // Which log, and what was found there, is said once.
    const struct {
        std::string bytes;
        std::string why;
    } planted[] = {
        {std::string(300000, 'Q'), "its segment header is not one this system writes"},
        {"\x01\x02\x03\x04\x05", "it holds 5 bytes, fewer than the 12 of a segment header"},
    };
    for (const auto& p : planted) {
        WriteFile(std::filesystem::path("/dev/shm") / ("Global\\" + MainName()), p.bytes);
        WriteFile(std::filesystem::path("/dev/shm") / ("Global\\" + MainName() + "Lk"), std::string(16, '\0'));
        const auto foreign = ForwardOnce({"--logs", "main"});
        const std::string said = "the main log \"" + MainName() + "\" cannot be read (the log \"Global\\" + MainName() +
                                 "\" is not a log segment (" + p.why;
        const auto at = foreign.err.find(said);
        EXPECT_NE(at, std::string::npos) << foreign.err;
        EXPECT_EQ(foreign.err.find("cannot be read", at + said.size()), std::string::npos) << foreign.err;
        for (const auto& name : {"Global\\" + MainName(), "Global\\" + MainName() + "Lk", MainName()})
            ::shm_unlink(name.c_str());
    }
    // Neither the shared log nor the private one can be had: what each holds is said.
    const std::string fiveBytes = "\x01\x02\x03\x04\x05";
    for (const auto& name : {"Global\\" + MainName(), MainName()})
        WriteFile(std::filesystem::path("/dev/shm") / name, fiveBytes);
    WriteFile(std::filesystem::path("/dev/shm") / ("Global\\" + MainName() + "Lk"), std::string(16, '\0'));
    const auto neither = ForwardOnce({"--logs", "main"});
    const std::string foreign = "\" is not a log segment (it holds 5 bytes, fewer than the 12 of a segment header)";
    EXPECT_NE(neither.err.find("the main log \"" + MainName() + "\" cannot be read (the log \"Global\\" + MainName() +
                               foreign + "; the log \"" + MainName() + foreign + "); waiting for it"),
              std::string::npos)
        << neither.err;
    for (const auto& name : {"Global\\" + MainName(), "Global\\" + MainName() + "Lk", MainName()})
        ::shm_unlink(name.c_str());

    ASSERT_EQ(LogWrite({"made by the writer"}).exitCode, 0);
    ASSERT_EQ(ForwardOnce({"--logs", "main"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 1; }));
    EXPECT_EQ(CollectedLines().at(0).text, "made by the writer");
}

// The forwarder runs as root and the product as its own user: root only reads the product's
// logs, whoever owns them (root's writers would not write into them), so their entries go out.
TEST_F(ForwardTest, RootForwardsTheLogsOfTheProductsUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "not running as root: the logs here are this user's own";
    WriteLogSettings(1000, 1000);
    StartCollector();
    ASSERT_EQ(LogWrite({"written by the product's user"}).exitCode, 0);
    for (const auto& name : {"Global\\" + MainName(), "Global\\" + MainName() + "Lk"}) {
        const int fd = ::shm_open(name.c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
        ::close(fd);
    }
    const auto r = ForwardOnce({"--logs", "main"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 1; }));
    EXPECT_EQ(CollectedLines().at(0).text, "written by the product's user");
}

// A log that is there but cannot be opened is a failure of --once (a cron job's exit status is
// all its user sees), and it is named with the reason.
TEST_F(ForwardTest, OnceFailsForALogThatIsThereButCannotBeOpened)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root opens any segment";
    WriteLogSettings(1000, 1000);
    StartCollector();
    ASSERT_EQ(LogWrite({"one"}).exitCode, 0);
    ASSERT_EQ(::chmod(("/dev/shm/Global\\" + MainName()).c_str(), 0444), 0);
    const auto r = ForwardOnce({"--logs", "main"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("exists but cannot be opened (Permission denied)"), std::string::npos) << r.err;
}

// A log removed and made anew under its name (logind removes a user's segments at logout;
// the user's next program makes the log again) is followed in its new form, not the old one
// the forwarder still has mapped and that nobody writes any more.
TEST_F(ForwardTest, ALogMadeAnewUnderItsNameIsFollowed)
{
    WriteLogSettings(1000, 1000);
    StartCollector();
    ASSERT_EQ(LogWrite({"before"}).exitCode, 0);
    StartForwarder({"--logs", "main"});
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 1; }));
    for (const auto& name : {"Global\\" + MainName(), "Global\\" + MainName() + "Lk", "Global\\" + MainName() + "LkHolders"})
        ::shm_unlink(name.c_str());
    ASSERT_EQ(LogWrite({"after"}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return CollectedCount() == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(StopForwarder(), 0);
    const auto lines = CollectedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "after");
    const std::string said = ReadFile(ForwarderOutput());
    EXPECT_NE(said.find("the main log \"" + MainName() + "\" was removed and made anew"), std::string::npos) << said;
}

TEST_F(ForwardTest, ALapIsCountedExactlyAndWhatIsLeftArrives)
{
    constexpr int N = 1000;
    WriteLogSettings(N, N);
    StartCollector();
    ASSERT_EQ(LogWrite({"--count", "5"}).exitCode, 0);
    ASSERT_EQ(ForwardOnce({"--logs", "main"}).exitCode, 0);
    // The forwarder is stopped while writers put 3 x N entries into the N-entry log.
    auto a = StartWriter("main", N * 3 / 4, 2);
    auto b = StartWriter("main", N * 3 / 4, 2);
    ASSERT_EQ(a->Wait(std::chrono::seconds(60)), 0);
    ASSERT_EQ(b->Wait(std::chrono::seconds(60)), 0);
    const auto once = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 5 + 1 + N; }));
    std::vector<Collected> gaps;
    std::set<std::string> ids;
    for (const auto& c : CollectedLines()) {
        if (c.msgId == "gap") gaps.push_back(c);
        else ids.insert(c.id);
    }
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].pri, 132); // warning
    EXPECT_NE(gaps[0].line.find("lost=\"2000\""), std::string::npos) << gaps[0].line;
    EXPECT_NE(gaps[0].text.find("2000 entries of the main log \"" + MainName() + "\" were overwritten"), std::string::npos)
        << gaps[0].text;
    EXPECT_EQ(ids.size(), 5u + N);
}

TEST_F(ForwardTest, AClearWhileForwardingIsCountedOnce)
{
    WriteConfig("", 2500);
    WriteLogSettings(1000, 1000);
    StartCollector();
    ASSERT_EQ(LogWrite({"first"}).exitCode, 0);
    StartForwarder({"--logs", "main"});
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 1; }));
    // Between two reads of the forwarder: four entries, cleared before it came back, then two.
    ASSERT_EQ(LogWrite({"a", "b", "c", "d"}).exitCode, 0);
    ASSERT_EQ(Spoolex({"-Clear"}).exitCode, 0);
    ASSERT_EQ(LogWrite({"after1", "after2"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 4; }));
    EXPECT_EQ(StopForwarder(), 0) << ReadFile(ForwarderOutput());
    std::vector<std::string> texts;
    for (const auto& c : CollectedLines()) texts.push_back(c.msgId == "gap" ? "gap:" + c.text : c.text);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "first");
    EXPECT_EQ(texts[1], "gap:4 entries of the main log \"" + MainName() + "\" were cleared before they could be forwarded");
    EXPECT_EQ(texts[2], "after1");
    EXPECT_EQ(texts[3], "after2");
}

TEST_F(ForwardTest, ACollectorThatRefusesForTenSecondsGetsEverythingAfterwards)
{
    WriteLogSettings(1000, 1000);
    ASSERT_EQ(LogWrite({"--count", "300"}).exitCode, 0);
    StartForwarder({"--logs", "main"});
    std::this_thread::sleep_for(std::chrono::seconds(10)); // nothing listens on the port
    ASSERT_EQ(LogWrite({"--count", "200"}).exitCode, 0);
    StartCollector();
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 500; }, std::chrono::seconds(60)));
    EXPECT_EQ(StopForwarder(), 0) << ReadFile(ForwarderOutput());
    const std::string said = ReadFile(ForwarderOutput());
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = said.find(what); at != std::string::npos; at = said.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("cannot connect to " + Target()), 1u) << said; // once, not at every retry
    EXPECT_EQ(count("is reachable again"), 1u) << said;
    EXPECT_EQ(Count(CollectedLines()).seen.size(), 500u);
}

// A collector that stops answering (a store busy with a backlog, here a stopped rsyslogd) keeps
// the session for AnswerTimeoutSeconds, then the session is dropped and the entries wait.
TEST_F(ForwardTest, ACollectorThatStopsAnsweringDropsTheSessionAfterTheAnswerTimeout)
{
    WriteLogSettings(5000, 5000);
    WriteConfig("AnswerTimeoutSeconds=1\n");
    ASSERT_EQ(LogWrite({"--count", "3000"}).exitCode, 0); // more than a window waits for answers
    StartCollector();
    SignalCollector(SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    const auto dropped = ForwardOnce({"--logs", "main"});
    // The default (60 s) would hold it far longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << dropped.err;
    SignalCollector(SIGCONT);
    EXPECT_EQ(dropped.exitCode, 1);
    EXPECT_NE(dropped.err.find("the main log waits"), std::string::npos) << dropped.err;
    const auto again = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // What the dropped session had sent may arrive too: the ids tell the repeats.
    ASSERT_TRUE(WaitFor([&] { return Count(CollectedLines()).seen.size() == 3000; }));
}

// The remote log's key changed in its settings while the forwarder runs: writers started since
// encipher with the new key, and a writer still on the old one goes on; every entry arrives in
// clear. An entry of a key known nowhere arrives as a marker with its own fields, and is said.
TEST_F(ForwardTest, AKeyChangedWhileForwardingIsFollowed)
{
    const auto remoteIni = [](const std::string& a, const std::string& b) {
        return "[Logging]\nNumberOfRecords=1000\nEncryptionKeyA=" + a + "\nEncryptionKeyB=" + b + "\n";
    };
    WriteLogSettings(1000, 1000);
    WriteFile(RemoteIni(), remoteIni("first-A1", "first-B1"));
    // Writers whose settings are elsewhere (another root), into the same log.
    const auto writeWithSettings = [&](const std::string& name, const std::string& ini, std::vector<std::string> texts) {
        const auto root = Work() / name;
        WriteFile(root / "Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini", ini);
        auto env = Environment();
        env["HVX_TEST_ROOT"] = root.string();
        texts.insert(texts.begin(), {"--source", "remote", "--type", "1"});
        return hvxtest::RunProcess({LOGWRITE_BINARY, texts, env, "", Work().string()}).exitCode;
    };
    const auto write = [&](std::vector<std::string> texts) {
        texts.insert(texts.begin(), {"--source", "remote"});
        return LogWrite(texts).exitCode;
    };
    StartCollector();
    StartForwarder({"--logs", "remote"});
    ASSERT_EQ(write({"old key one", "old key two"}), 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 2; }));

    WriteFile(RemoteIni(), remoteIni("second-A", "second-B"));
    ASSERT_EQ(write({"new key one", "new key two"}), 0);
    ASSERT_EQ(writeWithSettings("old", remoteIni("first-A1", "first-B1"), {"old key three"}), 0);
    ASSERT_EQ(write({"new key three"}), 0);
    ASSERT_EQ(writeWithSettings("nowhere", remoteIni("nowhere1", "nowhere2"), {"secret of a key known nowhere"}), 0);
    ASSERT_EQ(write({"new key four"}), 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 8; }));
    EXPECT_EQ(StopForwarder(), 0) << ReadFile(ForwarderOutput());

    const auto lines = CollectedLines();
    ASSERT_EQ(lines.size(), 8u);
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const auto& c : lines) texts.push_back(c.text);
    const std::string marker = "Error: encrypting string. The entry could not be deciphered with any known key.";
    EXPECT_EQ(texts, (std::vector<std::string>{"old key one", "old key two", "new key one", "new key two", "old key three",
                                               "new key three", marker, "new key four"}));
    // The marker keeps the entry's own fields and an id of its own.
    const Collected& unknown = lines[6];
    EXPECT_EQ(unknown.msgId, "remote");
    EXPECT_EQ(unknown.type, "1");
    EXPECT_EQ(unknown.pri, 131);
    EXPECT_EQ(unknown.id.size(), 16u);

    const std::string said = ReadFile(ForwarderOutput());
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = said.find(what); at != std::string::npos; at = said.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("the key of the remote log changed in \"" + RemoteIni().string() + "\""), 1u) << said;
    EXPECT_EQ(count("could not be deciphered with any known key"), 1u) << said;
    EXPECT_NE(said.find("the remote log: 1 entry could not be deciphered with any known key"), std::string::npos) << said;
}

TEST_F(ForwardTest, OnceWithoutACollectorFailsAndKeepsThePosition)
{
    WriteLogSettings(1000, 1000);
    StartCollector();
    ASSERT_EQ(LogWrite({"one"}).exitCode, 0);
    ASSERT_EQ(ForwardOnce({"--logs", "main"}).exitCode, 0);
    const std::string kept = ReadFile(StateDir() / "position");
    StopCollector();
    ASSERT_EQ(LogWrite({"two"}).exitCode, 0);
    const auto failed = ForwardOnce({"--logs", "main"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("could not be reached; the position stays where it was"), std::string::npos) << failed.err;
    // Nor does it promise to retry: --once ends.
    EXPECT_EQ(failed.err.find("retrying"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("--once does not retry: the run ends, the entries stay in the log for the next run"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(ReadFile(StateDir() / "position"), kept);
    StartCollector();
    ASSERT_EQ(ForwardOnce({"--logs", "main"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 2; }));
}

// The product's writer took its snapshot settings from its own home; the forwarder, a reader
// whose home (root's, under systemd) has none, must not switch its snapshots off.
TEST_F(ForwardTest, FollowingTheMainLogLeavesTheWritersSnapshotsAlone)
{
    WriteLogSettings(1000, 1000);
    const auto snapshots = Work() / "snapshots";
    std::filesystem::create_directories(snapshots);
    using Logger = HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger>;
    Logger product;
    ASSERT_TRUE(product.Open(MainName().c_str(), 1000, 256, Logger::Global));
    product.m_Logger.SetLoggingToDisk(snapshots.c_str(), MainName().c_str());

    const auto once = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(product.m_Logger.LogStr(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()), 0, HVX::Logging::CurrentThreadId(), 0,
                                            ("entry " + std::to_string(i)).c_str()));
    product.m_Logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    EXPECT_FALSE(std::filesystem::is_empty(snapshots)) << "no snapshot after 1000 entries";
}

TEST_F(ForwardTest, APositionPastTheFileSizeLimitIsReportedNotDiedOf)
{
    WriteLogSettings(1000, 1000);
    StartCollector();
    ASSERT_EQ(LogWrite({"one"}).exitCode, 0);
    // As from a shell under ulimit -f 0: the entry is sent, its position cannot be kept.
    std::vector<std::string> args{"-c", "ulimit -f 0 && exec \"$0\" \"$@\"", FORWARD_BINARY};
    for (auto& a : ForwarderArgs({"--logs", "main", "--once"})) args.push_back(a);
    const auto r = hvxtest::RunProcess({"/bin/sh", args, Environment(), "", Work().string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write \"" + (StateDir() / "position").string() + "\": File too large"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(StateDir() / "position"));
}

TEST_F(ForwardTest, ABadConfigurationIsRefusedNamingTheSetting)
{
    struct Case {
        std::string ini;
        std::vector<std::string> args;
        std::string message;
    };
    const std::string config = ConfigFile().string();
    for (const Case& c : {Case{"[Forward]\n", {}, "set Target"},
                          Case{"[Forward]\nTarget=nohost\n", {}, "Target in [Forward] of " + config},
                          Case{"[Forward]\nTarget=h:1\nFacility=local9\n", {}, "Facility in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nPollMilliseconds=0\n", {}, "PollMilliseconds in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nLogs=main,other\n", {}, "Logs in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nTLS=yes\n", {}, "TLS in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nTLS=true\n", {}, "CAFile in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nSeverities=1:loud\n", {}, "Severities in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nStation=two words\n", {}, "Station in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nHeartbeatSeconds=often\n", {}, "HeartbeatSeconds in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nAnswerTimeoutSeconds=0\n", {}, "AnswerTimeoutSeconds in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\nAnswerTimeoutSeconds=3601\n", {}, "\"3601\" is not a number from 1 to 3600"},
                          Case{"[Forward]\nTarget=h:1\nAnswerTimeoutSeconds=10s\n", {}, "AnswerTimeoutSeconds in [Forward]"},
                          Case{"[Forward]\nTarget=h:1\n", {"--metrics-file="}, "--metrics-file"},
                          Case{"[Forward]\nTarget=h:1\n", {"--target", "h:99999"}, "--target"},
                          Case{"[Forward]\nTarget=h:1\n", {"--config", "/nonexistent/x.ini"}, "/nonexistent/x.ini"},
                          Case{"[Forward]\nTarget=h:1\n", {"--bogus"}, "hvx-log-forward: unknown option --bogus\nTry 'hvx-log-forward --help'.\n"},
                          Case{"[Forward]\nTarget=h:1\n", {"-x"}, "hvx-log-forward: unknown option -x\nTry 'hvx-log-forward --help'.\n"},
                          Case{"[Forward]\nTarget=h:1\n", {"stray"}, "unexpected argument \"stray\""}}) {
        SCOPED_TRACE(c.ini + c.message);
        WriteFile(ConfigFile(), c.ini);
        std::vector<std::string> args{"--config", config, "--state", StateDir().string(), "--once"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = hvxtest::RunProcess({FORWARD_BINARY, args, Environment(), "", Work().string()});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(StateDir() / "position"));
}

// RELP over TLS: a collector whose certificate the forwarder's CA did not sign is refused with
// a message that says so, and tried again; a station without a certificate of its own is
// refused by the collector; with the right CA and certificate everything arrives.
TEST_F(ForwardTest, TlsRefusesACollectorOfAnotherAuthority)
{
    const auto dir = Work() / "tls";
    std::filesystem::create_directories(dir);
    const auto openssl = [&](std::vector<std::string> args) {
        const auto r = hvxtest::RunProcess({"/usr/bin/openssl", std::move(args), {}, "", dir.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    };
    WriteFile(dir / "ext", "subjectAltName=DNS:localhost\n");
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=site ca"});
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "other.key", "-out", "other.pem", "-days", "2", "-subj", "/CN=other ca"});
    for (const std::string who : {"collector", "station"}) {
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", who + ".key", "-out", who + ".csr", "-subj",
                 "/CN=" + std::string(who == "collector" ? "localhost" : "station")});
        openssl({"x509", "-req", "-in", who + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                 who + ".pem", "-days", "2", "-extfile", "ext"});
    }
    WriteLogSettings(1000, 1000);
    ASSERT_EQ(LogWrite({"over tls"}).exitCode, 0);
    StartCollector((dir / "ca.pem").string(), (dir / "collector.pem").string(), (dir / "collector.key").string());
    const std::string station = "CertFile=" + (dir / "station.pem").string() + "\nKeyFile=" +
                                (dir / "station.key").string() + "\nPeerName=localhost\nTLS=true\n";

    WriteConfig(station + "CAFile=" + (dir / "other.pem").string() + "\n");
    StartForwarder({"--logs", "main"});
    ASSERT_TRUE(WaitFor([&] { return ReadFile(ForwarderOutput()).find("TLS handshake failed") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::seconds(2)); // retried meanwhile, reported once
    EXPECT_TRUE(Forwarder().Running());
    EXPECT_EQ(StopForwarder(), 0) << ReadFile(ForwarderOutput());
    const std::string said = ReadFile(ForwarderOutput());
    EXPECT_EQ(said.find("TLS handshake failed"), said.rfind("TLS handshake failed")) << said;
    EXPECT_NE(said.find("CAFile"), std::string::npos) << said;
    EXPECT_EQ(CollectedCount(), 0u);

    // The right authority, but no certificate of the station's own: the collector refuses it.
    WriteConfig("PeerName=localhost\nTLS=true\nCAFile=" + (dir / "ca.pem").string() + "\n");
    const auto anonymous = ForwardOnce({"--logs", "main"});
    EXPECT_EQ(anonymous.exitCode, 1) << anonymous.err;
    EXPECT_NE(anonymous.err.find("TLS handshake failed"), std::string::npos) << anonymous.err;
    EXPECT_EQ(CollectedCount(), 0u);

    WriteConfig(station + "CAFile=" + (dir / "ca.pem").string() + "\n");
    const auto once = ForwardOnce({"--logs", "main"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 1; }));
    EXPECT_EQ(CollectedLines()[0].text, "over tls");
}

TEST_F(ForwardTest, AForeignSegmentIsReportedOnceAndWaitedOut)
{
    WriteLogSettings(1000, 1000);
    StartCollector();
    // Something else made segments of both names the log may have: no log header in them.
    for (const auto& name : {"Global\\" + MainName(), MainName()})
        WriteFile(std::filesystem::path("/dev/shm") / name, std::string(300000, 'Q'));
    StartForwarder({"--logs", "main"});
    ASSERT_TRUE(WaitFor([&] { return ReadFile(ForwarderOutput()).find("cannot be read") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // it looks again meanwhile
    EXPECT_TRUE(Forwarder().Running());
    // The segment is made anew as a log: the forwarder picks it up.
    for (const auto& name : {"Global\\" + MainName(), MainName()}) ASSERT_EQ(::shm_unlink(name.c_str()), 0);
    ASSERT_EQ(LogWrite({"a real log"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 1; }));
    EXPECT_EQ(StopForwarder(), 0) << ReadFile(ForwarderOutput());
    const std::string said = ReadFile(ForwarderOutput());
    EXPECT_EQ(said.find("cannot be read"), said.rfind("cannot be read")) << said;
    EXPECT_NE(said.find("can be read again"), std::string::npos) << said;
}

TEST_F(ForwardTest, HelpVersionAndACleanStopOnSigterm)
{
    const auto version = hvxtest::RunProcess({FORWARD_BINARY, {"--version"}, Environment(), "", ""});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("hvx-log-forward ") + HVX_VERSION + "\n");
    const auto help = hvxtest::RunProcess({FORWARD_BINARY, {"--help"}, Environment(), "", ""});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--target"), std::string::npos);
    // A help that cannot reach standard output is a failed run.
    const std::string full = std::string("exec '") + FORWARD_BINARY + "' --help >/dev/full";
    const auto lost = hvxtest::RunProcess({"/bin/sh", {"-c", full}, Environment(), "", ""});
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_TRUE(lost.err.ends_with("hvx-log-forward: cannot write to standard output: No space left on device\n"))
        << lost.err;

    WriteLogSettings(1000, 1000);
    StartCollector();
    StartForwarder({"--logs", "main"});
    ASSERT_EQ(LogWrite({"before stop"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return CollectedCount() == 1; }));
    EXPECT_EQ(StopForwarder(), 0) << ReadFile(ForwarderOutput());
    // Stopped cleanly: the position covers the entry, so a new run sends nothing again.
    ASSERT_EQ(ForwardOnce({"--logs", "main"}).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(CollectedCount(), 1u);
}

} // namespace

namespace {

bool HavePromtool()
{
    return ::access("/usr/bin/promtool", X_OK) == 0;
}

// The metrics file is whole at every moment, in the format the node exporter takes, and counts
// what was sent and what waits.
TEST_F(ForwardTest, TheMetricsFileCountsWhatIsSentAndWhatWaits)
{
    if (!HavePromtool()) GTEST_SKIP() << "promtool is not installed (prometheus, see scripts/setup)";
    WriteLogSettings(1000, 1000);
    WriteConfig("Station=metered\nHeartbeatSeconds=0\n");
    StartCollector();
    ASSERT_EQ(LogWrite(std::vector<std::string>(5, "counted")).exitCode, 0);
    const auto metrics = Work() / "textfile" / "hvx.prom";
    std::filesystem::create_directories(metrics.parent_path());
    StartForwarder({"--metrics-file", metrics.string(), "--logs", "main,remote"});
    const auto has = [&](const std::string& line) { return ReadFile(metrics).find(line + "\n") != std::string::npos; };
    ASSERT_TRUE(WaitFor([&] {
        return has("hvx_forward_entries_sent_total{station=\"metered\",log=\"main\"} 5") &&
               has("hvx_forward_backlog_entries{station=\"metered\",log=\"main\"} 0");
    },
                        std::chrono::seconds(20)))
        << ReadFile(metrics);
    EXPECT_TRUE(has("hvx_forward_entries_lost_total{station=\"metered\",log=\"remote\"} 0"));
    const auto checked = hvxtest::RunProcess({"/usr/bin/promtool", {"check", "metrics"}, {}, ReadFile(metrics), Work().string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    // Nothing but the file itself is left in its folder: it was replaced whole, never written in place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(metrics.parent_path()), {}), 1);

    StopCollector();
    ASSERT_EQ(LogWrite(std::vector<std::string>(3, "waiting")).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] {
        return has("hvx_forward_backlog_entries{station=\"metered\",log=\"main\"} 3") &&
               has("hvx_forward_collector_up{station=\"metered\",log=\"main\"} 0");
    },
                        std::chrono::seconds(20)))
        << ReadFile(metrics);
    EXPECT_EQ(StopForwarder(), 0);
}

// The shipped rules are valid, and fire for a station silent for ten minutes, not for one that
// keeps reaching the collector.
TEST(AlertRules, ASilentStationIsCaught)
{
    if (!HavePromtool()) GTEST_SKIP() << "promtool is not installed (prometheus, see scripts/setup)";
    hvxtest::TempDir dir;
    const auto check = hvxtest::RunProcess({"/usr/bin/promtool", {"check", "rules", ALERT_RULES}, {}, "", dir.Path().string()});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // Contact times of two stations over 20 minutes, one every minute: "busy" always fresh,
    // "quiet" stuck at its start (time 0) from then on.
    std::ofstream(dir.Path() / "silent.yml") << "rule_files:\n  - " << ALERT_RULES << R"(
evaluation_interval: 1m
tests:
  - interval: 1m
    input_series:
      - series: 'hvx_forward_last_contact_timestamp_seconds{instance="a:9100",job="hvx-stations",station="busy",log="main"}'
        values: '0+60x20'
      - series: 'hvx_forward_last_contact_timestamp_seconds{instance="b:9100",job="hvx-stations",station="quiet",log="main"}'
        values: '0x20'
      - series: 'up{instance="a:9100",job="hvx-stations"}'
        values: '1x20'
      - series: 'up{instance="b:9100",job="hvx-stations"}'
        values: '1x20'
    alert_rule_test:
      - eval_time: 9m
        alertname: HvxStationSilent
        exp_alerts: []
      - eval_time: 12m
        alertname: HvxStationSilent
        exp_alerts:
          - exp_labels:
              severity: warning
              instance: b:9100
              station: quiet
            exp_annotations:
              summary: "Station quiet has not reached the collector for over 10 minutes"
      - eval_time: 12m
        alertname: HvxStationUnreachable
        exp_alerts: []
)";
    const auto test = hvxtest::RunProcess(
        {"/usr/bin/promtool", {"test", "rules", (dir.Path() / "silent.yml").string()}, {}, "", dir.Path().string()});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
}

} // namespace
