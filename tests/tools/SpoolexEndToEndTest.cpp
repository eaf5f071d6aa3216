// spoolex run as a user runs it, on logs of the test's own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "LogSeeds.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "SharedMemory/Posix/SharedMemory.h"
#include "ToolWorld.h"
#include "Tools/spoolex/SpoolexArguments.h"
#include "Tools/spoolex/SpoolexRun.h"
#include "UnitReading.h"

using namespace hvxtest;
using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

namespace {

const std::string Help(HVX::Tools::Spoolex::HelpText);
const std::string Unrecognized = "The given argument is not recognized.\n\n" + Help;

// The lines of an encrypted log's file, deciphered with the remote source's default cipher.
std::string DecipherRemoteFile(const std::string& bytes)
{
    const auto cipher = HVX::Logging::Sources::MakeSourceCipher(HVX::Logging::Sources::MakeCipherSettings("", "", ""));
    const auto read = hvxtest::ReadUnitsWith(cipher, bytes);
    EXPECT_TRUE(read.report.Whole());
    return read.Joined();
}

class SpoolexTest : public ToolWorld {
protected:
    void SetUp() override
    {
        ToolWorld::SetUp();
        WriteMainIni();
        WriteRemoteIni();
    }

    // Opens the test's main log in this process (creating it as the product would).
    void OpenMain()
    {
        ASSERT_TRUE(m_Main.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    }
    void OpenRemote()
    {
        EXPECT_TRUE(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(m_Remote));
        ASSERT_TRUE(m_Remote.m_Logger.IsAttached());
    }

    SharedMemoryLogger<MemoryLogger> m_Main;
    SharedMemoryLogger<EncryptedMemoryLogger> m_Remote;
};

} // namespace

TEST_F(SpoolexTest, ArgumentsDecidePrintDumpAndClear)
{
    OpenMain();
    OpenRemote();
    const std::string log = SeedText();
    struct Case {
        std::vector<std::string> args;
        std::string output;             // "{LOG}" stands for the printed main log
        std::vector<std::string> files; // main file first, then the remote file
        bool cleared;
    };
    const Case cases[] = {
        {{}, "{LOG}", {}, false},
        {{""}, "{LOG}", {}, false},
        {{"x"}, Unrecognized, {}, false},
        {{"-h", "-D"}, Help, {"Tavrin.log", "TavrinRemote.log"}, false},
        {{"-CLEAR"}, "Clearing the log\n", {}, true},
        {{"-Clear", "-d=out/"}, "Clearing the log\nD=\"out/\"\n", {"out/Tavrin.log", "out/TavrinRemote.log"}, true},
        {{"-D=a/b", "-D=c/"}, "D=\"a/b\"\nD=\"c/\"\n", {"c/Tavrin.log", "c/TavrinRemote.log"}, false},
        {{"-D=dir/name", "-D"}, "D=\"dir/name\"\n", {"dir/name", "dir/TavrinRemote.log"}, false},
        {{"-D=Logname.log"}, "D=\"Logname.log\"\n", {"Tavrin.log", "TavrinRemote.log"}, false},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += "[" + a + "]";
        SCOPED_TRACE(label);
        std::filesystem::remove_all(Work());
        for (const char* dir : {"out", "a", "c", "dir"}) std::filesystem::create_directories(Work() / dir);
        Seed(m_Main.m_Logger);
        Seed(m_Remote.m_Logger);

        const ProcessResult r = Spoolex(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.output == "{LOG}" ? log + "\n" : c.output);

        std::vector<std::string> expectedFiles = c.files;
        std::sort(expectedFiles.begin(), expectedFiles.end());
        EXPECT_EQ(WorkFiles(), expectedFiles);
        if (c.files.size() == 2) {
            // Dumped before any clear.
            EXPECT_EQ(ReadFile(Work() / c.files[0]), log);
            EXPECT_EQ(DecipherRemoteFile(ReadFile(Work() / c.files[1])), log);
        }
        EXPECT_EQ(IsEmpty(m_Main.m_Logger), c.cleared);
        EXPECT_EQ(IsEmpty(m_Remote.m_Logger), c.cleared);
    }
}

// The snapshot schedule lives in the log's header: spoolex run from a home whose Tavrin.ini
// has no disk settings (root's, say) must not switch off the product writer's snapshots.
TEST_F(SpoolexTest, PrintDumpAndClearLeaveTheWritersSnapshotsAlone)
{
    const auto snapshots = Work() / "snapshots";
    std::filesystem::create_directories(snapshots);
    OpenMain();
    m_Main.m_Logger.SetLoggingToDisk(snapshots.c_str(), MainName().c_str());
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-D=" + Work().string() + "/"}, {"-Clear"}}) {
        SCOPED_TRACE(args.empty() ? "print" : args[0]);
        std::filesystem::remove_all(snapshots);
        std::filesystem::create_directories(snapshots);
        ASSERT_EQ(Spoolex(args).exitCode, 0);
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(m_Main.m_Logger.LogStr(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()),
                                               0, 7, 0, ("entry " + std::to_string(i)).c_str()));
        m_Main.m_Logger.WaitForAllSavingToDiskThreadsToFinishWriting();
        EXPECT_FALSE(std::filesystem::is_empty(snapshots)) << "no snapshot after 1000 entries";
    }
}

TEST_F(SpoolexTest, EmptyLogsPrintNothingAndDumpNoFiles)
{
    OpenMain();
    EXPECT_EQ(Spoolex({}).out, "");
    const ProcessResult r = Spoolex({"-D"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(WorkFiles().empty());
}

// A writer killed inside LogStr leaves its count in the lock word: the clear takes it out
// after the bound and clears. A count that was not there at every look (it grew while the
// clear waited) is not taken out, keeps the clear waiting, and the run says the log stayed busy.
TEST_F(SpoolexTest, ClearTakesOutADeadWritersCountAndSaysWhenTheLogStaysBusy)
{
    OpenMain();
    auto* lock = static_cast<std::uint32_t*>(m_Main.LockSegment().GetAddress());
    ASSERT_NE(lock, nullptr);
    std::atomic_ref<std::uint32_t> word(*lock);
    for (const bool grows : {false, true}) {
        SCOPED_TRACE(grows ? "the count grows while the clear waits" : "a dead writer's count");
        Seed(m_Main.m_Logger);
        word.fetch_add(1);
        std::thread grow([&] {
            if (!grows) return;
            // Halfway through the clear's wait for the writers (half the bound of 200 ms).
            while ((word.load() & 0x7FFF0000u) == 0) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            word.fetch_add(1);
        });
        const ProcessResult r = Spoolex({"-Clear"});
        grow.join();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "Clearing the log\n" + std::string(grows ? HVX::Tools::Spoolex::BusyMessage : ""));
        EXPECT_EQ(IsEmpty(m_Main.m_Logger), !grows);
        EXPECT_EQ(word.load(), grows ? 1u : 0u); // what never left was taken out, once
        word.store(0);
    }
}

TEST_F(SpoolexTest, ForeignOrBrokenSegmentUnderTheMainNameReadsAsEmpty)
{
    struct Case {
        const char* what;
        std::function<void(unsigned char*, std::size_t)> spoil;
    };
    const Case cases[] = {
        {"all zero", [](unsigned char* p, std::size_t n) { std::memset(p, 0, n); }},
        {"random bytes",
         [](unsigned char* p, std::size_t n) {
             std::mt19937 random(7);
             for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(random());
         }},
        {"wrong version", [](unsigned char* p, std::size_t) { p[0] = 3; }},
        {"record count past the segment",
         [](unsigned char* p, std::size_t) {
             const std::uint32_t count = 1000000;
             std::memcpy(p + 8, &count, 4);
         }},
        {"current index past the ring",
         [](unsigned char* p, std::size_t) {
             const std::uint32_t index = 5000;
             std::memcpy(p + 16, &index, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string global = "Global\\" + MainName();
        ::shm_unlink(global.c_str());
        ::shm_unlink(MainName().c_str());
        {
            // A real log with entries, then spoiled in place.
            SharedMemoryLogger<MemoryLogger> log;
            ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
            Seed(log.m_Logger);
            c.spoil(static_cast<unsigned char*>(log.DataSegment().GetAddress()), log.DataSegment().GetSize());
        }
        std::filesystem::remove_all(Work());
        std::filesystem::create_directories(Work());
        // What it used instead is said: the private log, empty here.
        const std::string used =
            "spoolex: used the private log \"" + MainName() + "\", as the log \"" + global + "\" is not a log segment (";
        ProcessResult r = Spoolex({});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with(used)) << r.err;
        r = Spoolex({"-D", "-Clear"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "Clearing the log\n");
        EXPECT_TRUE(r.err.starts_with(used)) << r.err;
        EXPECT_TRUE(WorkFiles().empty());
    }

    // Not even an envelope: a few foreign bytes under the name.
    const std::string global = "Global\\" + MainName();
    ::shm_unlink(global.c_str());
    ::shm_unlink(MainName().c_str());
    const int fd = ::shm_open(global.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "\x01\x02\x03\x04\x05", 5), 5);
    ::close(fd);
    const ProcessResult r = Spoolex({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "spoolex: used the private log \"" + MainName() + "\", as the log \"" + global +
                         "\" is not a log segment (it holds 5 bytes, fewer than the 12 of a segment header)\n");
}

TEST_F(SpoolexTest, ThousandsOfArgumentsAndLongOnesEndCleanly)
{
    OpenMain();
    Seed(m_Main.m_Logger);
    std::vector<std::string> args(4000, "-nope");
    // The kernel refuses single arguments over 128 KiB; the scan itself is fed 1 MiB in-process.
    const std::string longDir(100000, 'd');
    args.push_back("-D=" + longDir + "/");
    const ProcessResult r = Spoolex(args);
    EXPECT_EQ(r.exitCode, 1); // that folder does not exist: nothing is written, and it says so
    EXPECT_TRUE(r.err.starts_with("spoolex: cannot write " + longDir + "/Tavrin.log: ")) << r.err.substr(0, 100);
    EXPECT_EQ(r.out.size(), 4000 * Unrecognized.size() + longDir.size() + 6);
    EXPECT_TRUE(WorkFiles().empty());
    EXPECT_FALSE(IsEmpty(m_Main.m_Logger));
}

// A dump that cannot be written names the file and the cause, ends with status 1, leaves
// nothing under the name, and keeps a clear asked for in the same run from emptying the logs.
TEST_F(SpoolexTest, FailedDumpSaysWhyExitsOneAndRefusesToClear)
{
    OpenMain();
    OpenRemote();
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{"-D=/nonexistent/dir/"}, "D=\"/nonexistent/dir/\"\n", "spoolex: cannot write /nonexistent/dir/Tavrin.log: No such file or directory\n"
                                                                "spoolex: cannot write /nonexistent/dir/TavrinRemote.log: No such file or directory\n"},
        {{"-Clear", "-D=missing/name.log"}, "Clearing the log\nD=\"missing/name.log\"\n", "spoolex: cannot write missing/name.log: No such file or directory\n"
                                                                                          "spoolex: cannot write missing/TavrinRemote.log: No such file or directory\n" +
                                                                                              std::string(HVX::Tools::Spoolex::ClearRefusedMessage)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Seed(m_Main.m_Logger);
        Seed(m_Remote.m_Logger);
        const ProcessResult r = Spoolex(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(WorkFiles().empty());
        EXPECT_FALSE(IsEmpty(m_Main.m_Logger));
        EXPECT_FALSE(IsEmpty(m_Remote.m_Logger));
    }
}

// A main log that cannot be had at all (here: its geometry is over the segment limit, so
// neither the shared nor the private log opens) is named, left out, and the run ends with 1;
// the remote log is still dumped and cleared.
TEST_F(SpoolexTest, ALogThatCannotBeOpenedIsNamedAndTheRunEndsWithOne)
{
    WriteMainIni("LengthOfRecord=5000000\n");
    OpenRemote();
    const std::string named = "spoolex: cannot open the main log \"" + MainName() + "\"; it was left out\n";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> files;
        bool remoteCleared;
    } cases[] = {
        {{}, {}, false},
        {{"-Clear"}, {}, true},
        {{"-D", "-Clear"}, {"TavrinRemote.log"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        std::filesystem::remove_all(Work());
        std::filesystem::create_directories(Work());
        Seed(m_Remote.m_Logger);
        const ProcessResult r = Spoolex(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.find("LengthOfRecord 5000000") != std::string::npos) << r.err;
        EXPECT_TRUE(r.err.ends_with(named)) << r.err;
        EXPECT_EQ(WorkFiles(), c.files);
        EXPECT_EQ(IsEmpty(m_Remote.m_Logger), c.remoteCleared);
    }
}

// Links planted under the dump's names are replaced by the files, never written through:
// their targets stay exactly as they were.
TEST_F(SpoolexTest, DumpReplacesPlantedLinksInsteadOfWritingThroughThem)
{
    OpenMain();
    OpenRemote();
    Seed(m_Main.m_Logger);
    Seed(m_Remote.m_Logger);
    const auto victim = Work().parent_path() / "victim.txt";
    WriteFile(victim, "precious\n");
    std::filesystem::create_symlink(victim, Work() / "Tavrin.log");
    std::filesystem::create_symlink(Work().parent_path() / "dangling", Work() / "TavrinRemote.log");

    const ProcessResult r = Spoolex({"-D"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(victim), "precious\n");
    EXPECT_FALSE(std::filesystem::exists(Work().parent_path() / "dangling"));
    EXPECT_FALSE(std::filesystem::is_symlink(Work() / "Tavrin.log"));
    EXPECT_EQ(ReadFile(Work() / "Tavrin.log"), SeedText());
    EXPECT_EQ(DecipherRemoteFile(ReadFile(Work() / "TavrinRemote.log")), SeedText());
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"Tavrin.log", "TavrinRemote.log"}));
}

TEST_F(SpoolexTest, ControlCharactersAreEscapedOnATerminalAndKeptInFilesAndPipes)
{
    OpenMain();
    ASSERT_TRUE(m_Main.m_Logger.ClearLogging());
    const char* hostile = "\x1b]0;owned\x07title \x1b[2Jgone\rback\ttab \xc2\x9b"
                          "31m caf\xc3\xa9";
    const std::string head = "2020/05/07 09:04:31.007 0000000002 0x000000000000001f ";
    ASSERT_TRUE(m_Main.m_Logger.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(1588842271007000)), 2, 0x1f,
                                       0, hostile));
    const std::string raw = head + hostile + "\n\n";

    // Through a pipe and into a file: the bytes as stored.
    EXPECT_EQ(Spoolex({}).out, raw);
    ASSERT_EQ(Spoolex({"-D"}).exitCode, 0);
    EXPECT_EQ(ReadFile(Work() / "Tavrin.log"), head + hostile + "\n");

    // On a pseudo-terminal, whose line discipline turns each line feed into CR LF.
    const std::string command = std::string("'") + SPOOLEX_BINARY + "'";
    const ProcessResult r = RunProcess({"/usr/bin/script", {"-qec", command, "/dev/null"}, Environment(), "", Work().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, head + "\\x1b]0;owned\\x07title \\x1b[2Jgone\\x0dback\ttab \\xc2\\x9b31m caf\xc3\xa9\r\n\r\n");
}

TEST_F(SpoolexTest, WhatTheScanSaysIsOutBeforeTheRunWaitsOnALog)
{
    OpenMain();
    Seed(m_Main.m_Logger);
    auto* lock = static_cast<std::uint32_t*>(m_Main.LockSegment().GetAddress());
    ASSERT_NE(lock, nullptr);
    std::atomic_ref<std::uint32_t>(*lock).fetch_add(1); // a writer that never leaves: the clear waits

    // Killed while it waits for the busy log (2 s into a 20 s wait), the run has already shown
    // its lines.
    std::filesystem::create_directories(Work() / "out");
    auto env = Environment();
    env["HVX_TEST_LOCK_WAIT_MS"] = "20000";
    const ProcessResult r = RunProcess(
        {"/usr/bin/timeout", {"-s", "KILL", "2", SPOOLEX_BINARY, "-D=out/", "-Clear"}, env, "", Work().string()});
    std::atomic_ref<std::uint32_t>(*lock).fetch_sub(1);
    EXPECT_EQ(r.exitCode, 128 + SIGKILL);
    EXPECT_EQ(r.out, "D=\"out/\"\nClearing the log\n");
}

TEST_F(SpoolexTest, AFailedWriteToStandardOutputIsReported)
{
    OpenMain();
    Seed(m_Main.m_Logger);
    const std::string command = std::string("exec '") + SPOOLEX_BINARY + "' >/dev/full";
    const ProcessResult r = RunProcess({"/bin/sh", {"-c", command}, Environment(), "", Work().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "spoolex: cannot write to standard output: No space left on device\n");
}

// A FIFO or a character device at a dump's name is written through, as the user pointed the
// dump at it, and stays what it is; a link there is still replaced (see above).
TEST_F(SpoolexTest, DumpWritesThroughAFifoOrADeviceAtItsName)
{
    OpenMain();
    Seed(m_Main.m_Logger);
    const auto fifo = Work() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = ReadFile(fifo); }); // opening waits for the writer
    ProcessResult r = Spoolex({"-D=./pipe"});
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(piped, SeedText());
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // /dev/null's numbers, made in the test's folder: the dump goes into it and the device stays.
    const auto device = Work() / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device here";
    r = Spoolex({"-D=./null"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_character_file(device));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Work()), {}), 2) << "a file was made beside them";
}
