// The real spoolex and hvx-log-write on crafted input: segments under the logs' names that
// are not what they claim, damaged entries, unreadable settings, no home, huge command
// lines, lock words left behind. Each row gives a clear result, ends cleanly within its
// deadline, and changes nothing outside the test's temporary folder and its own segments.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "BadInputWorld.h"
#include "LoadLines.h"
#include "LogSeeds.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "Tools/spoolex/SpoolexRun.h"
#include "UnitReading.h"

using namespace hvxtest;
using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

namespace {

std::string Words(std::initializer_list<std::uint32_t> words)
{
    std::string bytes;
    for (const std::uint32_t w : words) bytes.append(reinterpret_cast<const char*>(&w), 4);
    return bytes;
}

void Put(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

class BadInputTest : public BadInputWorld {
protected:
    void SetUp() override
    {
        BadInputWorld::SetUp();
        WriteMainIni();
        WriteRemoteIni();
    }

    std::string Wrote(const std::string& name, const char* geometry) const
    {
        return "hvx-log-write: wrote 1 entry to the main log \"" + name + "\" (" + geometry + ")\n";
    }

    // The bytes of a sound main log of 1000 x 256 holding the seed entries, as the product
    // would leave it (envelope included).
    std::string SoundMainSegment()
    {
        RemoveLogs();
        {
            SharedMemoryLogger<MemoryLogger> log;
            EXPECT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
            Seed(log.m_Logger);
        }
        std::string bytes = ReadSegment(GlobalMain());
        RemoveLogs();
        return bytes;
    }

    // One run with its expected exit status and output, ending cleanly, writing nothing
    // outside what the test owns.
    void Expect(const RunSetup& how, int exitCode, const std::string& out)
    {
        const Outcome o = Run(how);
        EXPECT_TRUE(EndedCleanly(o.result)) << "exit " << o.result.exitCode << "\n"
                                            << o.result.err;
        EXPECT_EQ(o.result.exitCode, exitCode) << o.result.err;
        EXPECT_EQ(o.result.out, out);
        EXPECT_EQ(o.outsideWrites, std::vector<std::string>{});
    }
    std::uint32_t* LockWordOf(SharedMemoryLogger<MemoryLogger>& log)
    {
        return static_cast<std::uint32_t*>(const_cast<void*>(log.LockSegment().GetAddress()));
    }
};

} // namespace

// A segment under the main log's name that does not hold a sound log is never attached nor
// changed: the tools fall back to the log without the prefix, as they do when the prefixed
// one cannot be had, say so with what they found, and reader and writer meet there.
TEST_F(BadInputTest, ForeignSegmentsUnderTheMainNameAreLeftAloneAndNotRead)
{
    const std::string sound = SoundMainSegment();
    // The unspoiled bytes, put back the same way, are a log the tools read.
    MakeRawSegment(GlobalMain(), sound);
    Expect({SPOOLEX_BINARY, {}}, 0, SeedText() + "\n");
    auto spoiled = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = sound;
        Put(bytes, 12 + offset, value);
        return bytes;
    };
    std::string random(sound.size(), '\0');
    std::mt19937 generator(11);
    for (auto& c : random) c = static_cast<char>(generator());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty segment", ""},
        {"shorter than the envelope", Words({1, 4})},
        {"a planted file of five bytes", "\x01\x02\x03\x04\x05"},
        {"envelope of another version", Words({2}) + sound.substr(4)},
        {"envelope with another data offset",
         Words({1, static_cast<std::uint32_t>(sound.size() - 16), 16}) + sound.substr(12)},
        {"envelope claiming more data than the segment has", Words({1, 0x7FFFFFF0u, 12}) + sound.substr(12)},
        {"record length too large for the segment", spoiled(4, 100000)},
        {"record count too large for the segment", spoiled(8, 1001)},
        {"record count below the least", spoiled(8, 999)},
        {"next-to-disk index past the ring", spoiled(20, 1000)},
        {"all zero", std::string(sound.size(), '\0')},
        {"random bytes", random},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveLogs();
        FreshWork();
        MakeRawSegment(GlobalMain(), c.bytes);
        const std::string notice = "the log \"" + GlobalMain() + "\" is not a log segment (";
        const std::string used = "spoolex: used the private log \"" + MainName() + "\", as " + notice;
        const auto toldOnce = [](const Outcome& o, const std::string& start, const std::string& end) {
            EXPECT_TRUE(o.result.err.starts_with(start) && o.result.err.ends_with(end) &&
                        o.result.err.find('\n') == o.result.err.size() - 1)
                << o.result.err;
        };
        Expect({SPOOLEX_BINARY, {}}, 1, "");
        Expect({SPOOLEX_BINARY, {"-D", "-Clear"}}, 1, "Clearing the log\n");
        EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
        const Outcome wrote = Run({LOGWRITE_BINARY, {"x"}});
        EXPECT_EQ(wrote.result.exitCode, 3);
        EXPECT_EQ(wrote.result.out, "hvx-log-write: wrote 1 entry to the private main log \"" + MainName() + "\" (1000 x 256)\n");
        toldOnce(wrote, "hvx-log-write: " + notice,
                 "; this entry went to the private log \"" + MainName() + "\", which other programs do not read\n");
        const Outcome printed = Run({SPOOLEX_BINARY, {}});
        EXPECT_EQ(printed.result.exitCode, 1);
        toldOnce(printed, used, ")\n");
        EXPECT_TRUE(printed.result.out.ends_with(" x\n\n")) << printed.result.out;
        EXPECT_EQ(ReadSegment(GlobalMain()), c.bytes) << "the foreign segment was changed";
    }
}

TEST_F(BadInputTest, TextAreaWithoutNulIsPrintedAndDumpedUpToTheAreaEnd)
{
    std::string bytes = SoundMainSegment();
    // The newest seed entry sits in slot 2; fill its whole text area.
    const std::size_t text = 12 + 32 + 2 * (256 + 24) + 24;
    std::memset(bytes.data() + text, 'x', 256);
    MakeRawSegment(GlobalMain(), bytes);

    std::string expected = SeedText();
    const std::string last = SeedEntries[2].line;
    expected.replace(expected.size() - last.size(), last.size(), last.substr(0, 54 + 2) + std::string(256, 'x') + "\n");
    Expect({SPOOLEX_BINARY, {}}, 0, expected + "\n");
    Expect({SPOOLEX_BINARY, {"-D"}}, 0, "");
    EXPECT_EQ(ReadFile(Work() / "Tavrin.log"), expected);
}

// Enciphered texts whose stored length does not fit read as the error text with the entry's
// other fields, in a file that still reads unit by unit.
TEST_F(BadInputTest, EncipheredSlotsWithLengthsThatDoNotFitDumpAsTheErrorText)
{
    const auto cipher = HVX::Logging::Sources::MakeSourceCipher(HVX::Logging::Sources::MakeCipherSettings("", "", ""));
    const std::string seedLine = SeedEntries[0].line;
    const std::string expected = seedLine.substr(0, 54) + EncryptedMemoryLogger::EncryptionErrorText + "\n";
    for (const std::uint16_t length : {std::uint16_t{0xFFFF}, std::uint16_t{300}, std::uint16_t{13}}) {
        SCOPED_TRACE(length);
        RemoveLogs();
        FreshWork();
        {
            SharedMemoryLogger<EncryptedMemoryLogger> remote;
            EXPECT_TRUE(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(remote));
            ASSERT_TRUE(remote.m_Logger.IsAttached());
            const auto& e = SeedEntries[0];
            ASSERT_TRUE(remote.m_Logger.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(e.micros)), e.type,
                                               e.threadId, e.indent, e.text));
            auto* slot0 = static_cast<unsigned char*>(const_cast<void*>(remote.DataSegment().GetAddress())) + 32;
            std::memcpy(slot0 + 24, &length, 2);
        }
        std::filesystem::create_directories(Work() / "out");
        Expect({SPOOLEX_BINARY, {"-D=out/"}}, 0, "D=\"out/\"\n");
        const std::string file = ReadFile(Work() / "out/TavrinRemote.log");
        const auto units = hvxtest::ReadUnitsWith(cipher, file);
        EXPECT_TRUE(units.report.Whole());
        EXPECT_EQ(units.lines, std::vector{expected});
    }
}

// Settings that cannot be read, or no home to find them in, give the main source's defaults:
// the log "Tavrin" of 10000 x 256, with snapshots off. Those runs get a /dev/shm of their own.
TEST_F(BadInputTest, UnreadableSettingsOrNoHomeGiveTheDefaults)
{
    if (!CanIsolate()) GTEST_SKIP() << "no mount namespace here: these runs would reach the machine's default log";
    const struct {
        const char* what;
        std::function<void()> setup;
        Home home;
    } cases[] = {
        {"binary settings file",
         [this] { WriteFile(MainIni(), std::string("\x00\xff[Logging]\x00\nName=\x01\xfe\n", 21)); },
         Home::Temporary},
        {"settings file is a folder", [this] {
             std::filesystem::remove(MainIni());
             std::filesystem::create_directories(MainIni() / "sub");
         },
         Home::Temporary},
        {"settings file over 1 MiB", [this] { WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\n" + std::string(2 << 20, 'j')); }, Home::Temporary},
        {"settings file a link to /dev/zero", [this] {
             std::filesystem::remove(MainIni());
             std::filesystem::create_symlink("/dev/zero", MainIni());
         },
         Home::Temporary},
        {"settings file a FIFO", [this] {
             std::filesystem::remove(MainIni());
             ASSERT_EQ(::mkfifo(MainIni().c_str(), 0600), 0);
         },
         Home::Temporary},
        {"HOME unset", [] {}, Home::Unset},
        {"HOME empty", [] {}, Home::Empty},
        {"HOME a file", [] {}, Home::AFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshWork();
        std::filesystem::remove_all(MainIni());
        WriteMainIni();
        c.setup();
        Expect({LOGWRITE_BINARY, {"x"}, c.home, true}, 0, Wrote("Tavrin" + Suffix(), "10000 x 256"));
        Expect({SPOOLEX_BINARY, {"-D"}, c.home, true}, 0, "");
        EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    }

    // A line almost as long as a settings file may be is read past: the keys after it count.
    WriteFile(MainIni(), "[Logging]\nName=" + MainName() + "\nJunk=" + std::string((1 << 20) - 100, 'j') +
                             "\nNumberOfRecords=2000\n");
    RemoveLogs();
    Expect({LOGWRITE_BINARY, {"x"}}, 0, Wrote(MainName(), "2000 x 256"));
}

// Dumps and snapshots into folders that cannot be written (read-only mounts, which stop root
// too) are not made; the dump says so and fails, and nothing else goes wrong.
TEST_F(BadInputTest, FoldersThatCannotBeWrittenGetNoFiles)
{
    if (!CanIsolate()) GTEST_SKIP() << "no mount namespace here";
    const auto readOnly = Work() / "read-only";
    std::filesystem::create_directories(readOnly);
    {
        SharedMemoryLogger<MemoryLogger> log;
        ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
        Seed(log.m_Logger);
    }
    const struct {
        std::string dump;
        std::filesystem::path folder;
        std::string out;
        std::string file;
    } dumps[] = {
        {"-D=read-only/", readOnly, "D=\"read-only/\"\n", "read-only/Tavrin.log"},
        {"-D", Work(), "", "Tavrin.log"},
    };
    for (const auto& d : dumps) {
        SCOPED_TRACE(d.dump);
        const Outcome o = Run({SPOOLEX_BINARY, {d.dump}, Home::Temporary, false, {d.folder}});
        EXPECT_EQ(o.result.exitCode, 1);
        EXPECT_EQ(o.result.out, d.out);
        EXPECT_EQ(o.result.err, "spoolex: cannot write " + d.file + ": Read-only file system\n");
        EXPECT_EQ(o.outsideWrites, std::vector<std::string>{});
    }
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});

    // The 900th entry of a fresh log triggers a snapshot, whose file cannot be made.
    RemoveLogs();
    WriteMainIni("AutoLogToDiskEnabled=TRUE\nAutoLogToDiskPath=" + readOnly.string() + "\n");
    const std::string wrote =
        "hvx-log-write: wrote 900 entries to the main log \"" + MainName() + "\" (1000 x 256, 1 thread x 900)\n";
    Expect({LOGWRITE_BINARY, {"--count", "900"}, Home::Temporary, false, {readOnly}}, 0, wrote);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    EXPECT_EQ(std::atomic_ref<std::uint32_t>(*LockWordOf(log)).load(), 0u);
}

// A disk that fills up: the dump fails with the cause, no cut-off file is left under either
// name (nor a temporary), the logs are not cleared; a snapshot that meets the full disk
// leaves nothing either and does not disturb the writer. The listing is taken inside the
// run, while the small disk is still mounted.
TEST_F(BadInputTest, AFullDiskFailsTheDumpWholeAndLeavesNothing)
{
    if (!CanIsolate()) GTEST_SKIP() << "no mount namespace here";
    const auto full = Work() / "full";
    std::filesystem::create_directories(full);
    {
        SharedMemoryLogger<MemoryLogger> log;
        ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
        Seed(log.m_Logger);
    }
    const std::string listing = (TempRoot() / "listing").string();
    const std::string fillThenRun = "head -c 8192 /dev/zero > full/filler 2>/dev/null; \"$0\" \"$@\"; rc=$?; "
                                    "ls -A full > " +
                                    listing + "; exit $rc";
    const Outcome o =
        Run({"/bin/sh", {"-c", fillThenRun, SPOOLEX_BINARY, "-D=full/", "-Clear"}, Home::Temporary, false, {}, {full}});
    EXPECT_EQ(o.result.exitCode, 1);
    EXPECT_EQ(o.result.out, "D=\"full/\"\nClearing the log\n");
    EXPECT_EQ(o.result.err, "spoolex: cannot write full/Tavrin.log: No space left on device\n" +
                                std::string(HVX::Tools::Spoolex::ClearRefusedMessage));
    EXPECT_EQ(ReadFile(listing), "filler\n");
    EXPECT_EQ(o.outsideWrites, std::vector<std::string>{});
    {
        SharedMemoryLogger<MemoryLogger> log;
        ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
        EXPECT_FALSE(IsEmpty(log.m_Logger));
    }

    // The 900th entry of a fresh log triggers a snapshot into the full folder.
    RemoveLogs();
    WriteMainIni("AutoLogToDiskEnabled=TRUE\nAutoLogToDiskPath=" + full.string() + "\n");
    const Outcome w =
        Run({"/bin/sh", {"-c", fillThenRun, LOGWRITE_BINARY, "--count", "900"}, Home::Temporary, false, {}, {full}});
    EXPECT_EQ(w.result.exitCode, 0) << w.result.err;
    EXPECT_EQ(ReadFile(listing), "filler\n");
    EXPECT_EQ(w.outsideWrites, std::vector<std::string>{});
}

TEST_F(BadInputTest, HugeCommandLinesEndCleanly)
{
    std::string seeded;
    {
        SharedMemoryLogger<MemoryLogger> log;
        ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
        Seed(log.m_Logger);
    }
    // Empty arguments are skipped: thirty thousand of them still print the log.
    Expect({SPOOLEX_BINARY, std::vector<std::string>(30000, "")}, 0, SeedText() + "\n");

    // A megabyte of dump paths (the kernel takes at most 128 KiB in one argument): each is
    // echoed, the last one counts, and its folder does not exist, so no file is written and
    // the run fails saying so.
    std::vector<std::string> args;
    std::string echoed;
    for (char c = 'a'; c < 'a' + 8; ++c) {
        args.push_back("-D=" + std::string(128000, c) + "/");
        echoed += "D=\"" + args.back().substr(3) + "\"\n";
    }
    Expect({SPOOLEX_BINARY, args}, 1, echoed);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});

    // Twenty thousand clears say so each time and empty the log once.
    std::string clearing;
    for (int i = 0; i < 20000; ++i) clearing += "Clearing the log\n";
    Expect({SPOOLEX_BINARY, std::vector<std::string>(20000, "-clear")}, 0, clearing);
    Expect({SPOOLEX_BINARY, {}}, 0, "");
}

// Lock words left behind by a process killed while it held them: a writer inside LogStr, a
// writer taking its snapshot, a clearing reader. The programs' wait bound is shortened for
// the test (200 ms): the clear takes out what never left and clears, within a bound or two;
// a clear that waits for ever shows as a run past its deadline.
TEST_F(BadInputTest, LockWordsLeftBehindAreTakenOutAndTheClearSucceeds)
{
    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    std::uint32_t* word = LockWordOf(log);
    ASSERT_NE(word, nullptr);
    const struct {
        const char* what;
        std::uint32_t left;
        std::uint32_t after; // readers do not wait on readers
    } cases[] = {
        {"a writer's count", 1u, 0u},
        {"an all-lock holder's bit", 0x80000000u, 0u},
        {"an all-lock holder's bit and a writer", 0x80000001u, 0u},
        {"a reader's count", 0x10000u, 0x10000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Seed(log.m_Logger);
        std::atomic_ref<std::uint32_t>(*word).store(c.left);
        Expect({SPOOLEX_BINARY, {"-Clear"}}, 0, "Clearing the log\n");
        EXPECT_TRUE(IsEmpty(log.m_Logger));
        EXPECT_EQ(std::atomic_ref<std::uint32_t>(*word).load(), c.after);
        std::atomic_ref<std::uint32_t>(*word).store(0);
    }
}

// A spoolex or viewer killed while clearing leaves a reader's count; a writer killed while
// taking its snapshot leaves the all-lock bit. The product's logging must go on regardless:
// a writer gives up on such a holder after the bound and stores its entry.
TEST_F(BadInputTest, WritersDoNotHangOnLockBitsLeftBehind)
{
    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    std::uint32_t* word = LockWordOf(log);
    ASSERT_NE(word, nullptr);
    for (const std::uint32_t left : {0x80000000u, 0x10000u}) {
        SCOPED_TRACE(left);
        std::atomic_ref<std::uint32_t>(*word).store(left);
        const ProcessResult r =
            RunTimed({LOGWRITE_BINARY, {"x"}, Environment(), "", Work().string()}, std::chrono::seconds(15));
        EXPECT_NE(r.exitCode, TimedOutStatus) << "the writer hung";
        EXPECT_TRUE(EndedCleanly(r)) << r.err;
        std::atomic_ref<std::uint32_t>(*word).store(0);
    }
}

// The viewer has no test variant (its settings paths and segment names are fixed), so it runs
// here with a /dev/shm of its own. A stop signal becomes a quit through its event loop (so it
// acts only after a refresh, clear or export let go of its lock share): the window closes as
// for the user, keeping its geometry, and the process then still ends by that signal.
TEST_F(BadInputTest, ViewerEndsByAStopSignalThroughItsEventLoop)
{
#ifndef VIEWER_BINARY
    GTEST_SKIP() << "the viewer is not built";
#else
    if (!CanIsolate()) GTEST_SKIP() << "no mount namespace here: the viewer would reach the machine's logs";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        auto env = Environment();
        env["QT_QPA_PLATFORM"] = "offscreen";
        const std::filesystem::path kept = ToolWorld::Home() / ".config/Halvex/HVX-Log-Viewer.conf";
        std::filesystem::remove(kept);
        BackgroundProcess viewer({PRIVATE_MOUNTS_RUN_BINARY, {"--private-shm", VIEWER_BINARY}, env, "", Work().string()},
                                 TempRoot().string());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        viewer.Signal(signal);
        std::atomic<bool> ended{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 1500 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!ended) viewer.Signal(SIGKILL);
        });
        const ProcessResult r = viewer.Wait();
        ended = true;
        watchdog.join();
        EXPECT_EQ(r.exitCode, 128 + signal) << r.err;
        EXPECT_NE(ReadFile(kept).find("geometry="), std::string::npos) << "the window was not closed";
    }
#endif
}
