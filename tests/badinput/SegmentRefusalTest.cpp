// The real hvx-log-write and spoolex meeting shared logs they cannot have: a log that exists
// but may not be opened by this user, and a /dev/shm with no room left. Either is told in
// words, once, with its exit status, and never ends in a signal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "BadInputWorld.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

using namespace hvxtest;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

namespace {

constexpr const char* SetprivProgram = "/usr/bin/setpriv";

class SegmentRefusalTest : public BadInputWorld {
protected:
    void SetUp() override
    {
        BadInputWorld::SetUp();
        WriteMainIni();
        WriteRemoteIni();
    }

    // Root opens every segment whatever its mode, so a refused opening needs another user:
    // there the programs run as nobody (65534), which must be able to read the test's folders.
    static bool AsRoot() { return ::geteuid() == 0; }
    static bool CanRunAsNobody()
    {
        static const bool works =
            RunProcess({SetprivProgram, {"--reuid=65534", "--regid=65534", "--clear-groups", "true"}, {}, "", ""})
                .exitCode == 0;
        return works;
    }
    ProcessResult RunRefused(const std::string& program, const std::vector<std::string>& args) const
    {
        std::vector<std::string> command{"-k", "2", "30"};
        if (AsRoot()) command.insert(command.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", TIMEOUT_PROGRAM});
        command.push_back(program);
        command.insert(command.end(), args.begin(), args.end());
        return RunProcess({AsRoot() ? SetprivProgram : TIMEOUT_PROGRAM, command, Environment(), "", Work().string()});
    }

    // The entries of a log as spoolex would print them, read in this process.
    static std::string Entries(const std::string& name, SharedMemoryLogger<MemoryLogger>::SegmentType type)
    {
        SharedMemoryLogger<MemoryLogger> log;
        log.SetUse(SharedMemoryLogger<MemoryLogger>::Use::Read);
        if (!log.Open(name.c_str(), 1000, 256, type)) return "<not opened>";
        std::ostringstream out;
        log.m_Logger.OutputLoggingToStream(out);
        return out.str();
    }
};

} // namespace

// Another user's shared log, which this one may not open: the writer still stores its entry,
// in the private log, says where it went and exits 3; spoolex reads that private log (prints,
// dumps, clears it), says on stderr which log it used and why, and exits 1. The shared log is
// left as it was.
TEST_F(SegmentRefusalTest, ASharedLogThatCannotBeOpenedIsToldOnceAndThePrivateOneRead)
{
    if (AsRoot() && !CanRunAsNobody()) GTEST_SKIP() << "running as root, and setpriv cannot switch to another user here";
    {
        SharedMemoryLogger<MemoryLogger> log;
        ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
        ASSERT_TRUE(log.m_Logger.LogStr(std::chrono::time_point_cast<std::chrono::microseconds>(
                                            std::chrono::system_clock::now()),
                                        1, 1, 0, "shared entry"));
    }
    const int fd = ::shm_open(GlobalMain().c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0444), 0);
    ::close(fd);
    std::filesystem::permissions(TempRoot(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    std::filesystem::permissions(Work(), std::filesystem::perms::all); // the dump is written
    const std::string shared = Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Global);
    const std::string notice = "the log \"" + GlobalMain() + "\" exists but cannot be opened (Permission denied)";
    const std::string spoolexNotice = "spoolex: used the private log \"" + MainName() + "\", as " + notice + "\n";

    const ProcessResult wrote = RunRefused(LOGWRITE_BINARY, {"private entry"});
    EXPECT_TRUE(EndedCleanly(wrote)) << wrote.exitCode << "\n"
                                     << wrote.err;
    EXPECT_EQ(wrote.exitCode, 3);
    // The lock segment is the shared log's, as closed to this user: the entry went in unlocked.
    EXPECT_EQ(wrote.err, "hvx-log-write: " + notice + "; this entry went to the private log \"" + MainName() +
                             "\", which other programs do not read\n"
                             "hvx-log-write: the lock segment \"" +
                             GlobalMain() + "Lk\" exists but cannot be opened "
                                            "(Permission denied); this entry was stored without the log's lock, so a clear or a "
                                            "snapshot may have cut one\n");
    const std::string priv = Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Local);
    EXPECT_NE(priv.find(" private entry\n"), std::string::npos);

    // The notice is an error: on stderr, so that a print redirected into a file holds none of it.
    // Its lock segment is the shared log's, as closed to this user: the clear says it went
    // without.
    const std::string unlockedClear = "spoolex: the lock segment \"" + GlobalMain() +
                                      "Lk\" exists but cannot be opened (Permission denied); the log \"" + MainName() +
                                      "\" was cleared without its lock, so an entry written meanwhile may have been cut\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::vector<std::string> files;
        std::string moreErr;
    } runs[] = {
        {{}, priv + "\n", {}, ""},
        {{"-D"}, "", {"Tavrin.log"}, ""},
        {{"-Clear"}, "Clearing the log\n", {"Tavrin.log"}, unlockedClear},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args.empty() ? "print" : run.args[0]);
        const ProcessResult r = RunRefused(SPOOLEX_BINARY, run.args);
        EXPECT_TRUE(EndedCleanly(r)) << r.exitCode << "\n"
                                     << r.err;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, run.out);
        EXPECT_EQ(r.err, spoolexNotice + run.moreErr);
        EXPECT_EQ(WorkFiles(), run.files);
    }
    EXPECT_EQ(ReadAll(Work() / "Tavrin.log"), priv) << "the dump is not the private log";
    EXPECT_EQ(Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Local), "") << "the private log was not cleared";
    EXPECT_EQ(Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Global), shared);
}

// A /dev/shm with no room left, met by a log about to be made and by a log made without its
// pages (a sparse copy): every run ends with the system's reason, naming the segment and what
// failed, and status 1, and none with SIGBUS.
TEST_F(SegmentRefusalTest, AFullDevShmIsAnErrorAtOpeningNeverASignal)
{
    if (!CanIsolate()) GTEST_SKIP() << "no mount namespace here: a private /dev/shm cannot be made";
    // Runs inside a private 1 MiB /dev/shm: $1 the writer, $2 spoolex, $3 the main log's name.
    const std::string script = R"sh(
fill() { cat /dev/zero > /dev/shm/filler 2>/dev/null; }
run() { "$@"; echo "status $?"; }
if [ "$4" = sparse ]; then
  "$1" first > /dev/null || exit 99
  cp --sparse=always "/dev/shm/Global\\$3" /dev/shm/copy && mv -f /dev/shm/copy "/dev/shm/Global\\$3" || exit 98
  [ "$(stat -c %b "/dev/shm/Global\\$3")" -lt 64 ] || exit 97
fi
fill
run "$1" x
run "$2"
run "$2" -Clear
)sh";
    const std::string noSpace = ": allocate: No space left on device\n";
    for (const char* shape : {"new", "sparse"}) {
        SCOPED_TRACE(shape);
        const ProcessResult r =
            RunProcess({PRIVATE_MOUNTS_RUN_BINARY,
                        {"--private-shm-size", "1m", TIMEOUT_PROGRAM, "-k", "2", "30", "/bin/sh", "-c", script, "sh",
                         LOGWRITE_BINARY, SPOOLEX_BINARY, MainName(), shape},
                        Environment(),
                        "",
                        Work().string()});
        ASSERT_TRUE(EndedCleanly(r)) << r.exitCode << "\n"
                                     << r.out << r.err;
        EXPECT_EQ(r.out, "status 1\nstatus 1\nClearing the log\nstatus 1\n");
        // Each program names the segments it could not make or complete: never a signal.
        EXPECT_EQ(r.err.find("Bus error"), std::string::npos) << r.err;
        for (const std::string& segment : {GlobalMain(), MainName()})
            EXPECT_NE(r.err.find(segment + noSpace), std::string::npos) << segment << "\n"
                                                                        << r.err;
        EXPECT_NE(r.err.find("hvx-log-write: cannot open the main log \"" + MainName() + "\"\n"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("spoolex: cannot open the main log \"" + MainName() + "\"; it was left out\n"),
                  std::string::npos)
            << r.err;
    }
}

// Root passes every permission, so another user may lay out the logs for it (mode 0666) and
// read, forge or hold what root writes. Root's writer writes only into segments of root or of
// the shared group: another owner's log is passed over for the private log, another owner's
// lock word is not used; each is said once, with whose it is, and the run exits 3. Root's
// readers still read another owner's log (its entries are data) but do not clear it.
TEST_F(SegmentRefusalTest, RootWritesOnlyIntoSegmentsOfRootOrTheSharedGroup)
{
    if (!AsRoot()) GTEST_SKIP() << "not running as root: only root's writer judges a segment by its owner";
    const passwd* user = ::getpwuid(65534);
    const group* grp = ::getgrgid(65534);
    if (user == nullptr || grp == nullptr) GTEST_SKIP() << "this system has no user and group 65534 to own segments";
    const std::string whose = "it belongs to user " + std::string(user->pw_name) + " (65534) and group " +
                              std::string(grp->gr_name) + " (65534), not to root or the group hvxlog" +
                              (::getgrnam("hvxlog") == nullptr ? ", which this system does not have" : "");
    const std::string lockName = GlobalMain() + "Lk";
    const auto giveAway = [](const std::string& segment) {
        const int fd = ::shm_open(segment.c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0) << segment;
        EXPECT_EQ(::fchown(fd, 65534, 65534), 0);
        EXPECT_EQ(::fchmod(fd, 0666), 0);
        ::close(fd);
    };
    const std::string fellBack = "hvx-log-write: the log \"" + GlobalMain() + "\" is not ours to write (" + whose +
                                 "); this entry went to the private log \"" + MainName() +
                                 "\", which other programs do not read\n";
    const std::string unlocked = "hvx-log-write: the lock segment \"" + lockName + "\" is not ours to use (" + whose +
                                 "); this entry was stored without the log's lock, so a clear or a snapshot may have "
                                 "cut one\n";
    const struct {
        const char* what;
        bool dataAway, lockAway;
        std::string settings;
        int status;
        std::string err;
        bool intoShared;
    } cases[] = {
        {"another user's log", true, true, "", 3, fellBack + unlocked, false},
        {"another user's lock word", false, true, "", 3, unlocked, true},
        {"the shared group's log", true, true, "SharedGroup=" + std::string(grp->gr_name) + "\n", 0, "", true},
        {"root's own log", false, false, "", 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveLogs();
        FreshWork();
        WriteMainIni(c.settings);
        {
            SharedMemoryLogger<MemoryLogger> log;
            ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
            ASSERT_TRUE(log.m_Logger.LogStr(std::chrono::time_point_cast<std::chrono::microseconds>(
                                                std::chrono::system_clock::now()),
                                            1, 1, 0, "laid out entry"));
        }
        if (c.dataAway) giveAway(GlobalMain());
        if (c.lockAway) giveAway(lockName);
        const std::string before = Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Global);

        const Outcome wrote = Run({LOGWRITE_BINARY, {"root entry"}});
        EXPECT_EQ(wrote.result.exitCode, c.status) << wrote.result.err;
        EXPECT_EQ(wrote.result.err, c.err);
        const std::string shared = Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Global);
        const std::string priv = Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Local);
        EXPECT_EQ(shared.find(" root entry\n") != std::string::npos, c.intoShared) << shared;
        EXPECT_EQ(priv.find(" root entry\n") != std::string::npos, !c.intoShared) << priv;

        // Read all the same; cleared only where root may write.
        const Outcome printed = Run({SPOOLEX_BINARY, {}});
        EXPECT_EQ(printed.result.exitCode, 0) << printed.result.err;
        EXPECT_EQ(printed.result.out, shared + "\n");
        const Outcome cleared = Run({SPOOLEX_BINARY, {"-Clear"}});
        if (c.lockAway && c.settings.empty()) {
            EXPECT_EQ(cleared.result.exitCode, 1);
            const std::string segment = c.dataAway ? "the log \"" + GlobalMain() + "\" is not ours to write ("
                                                   : "the lock segment \"" + lockName + "\" is not ours to use (";
            EXPECT_EQ(cleared.result.err, std::string("spoolex: ").append(segment).append(whose).append("); it was not cleared\n"));
            EXPECT_EQ(Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Global), shared);
        } else {
            EXPECT_EQ(cleared.result.exitCode, 0) << cleared.result.err;
            EXPECT_EQ(Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Global), "");
        }
        if (!c.intoShared) {
            EXPECT_EQ(shared, before) << "another user's log was written";
        }
    }
}

// A lock segment the writer cannot use (no lock word in it, or none to be had) never means a
// quiet write without the lock: the writer says which segment and why, once, stores its entry
// in the log all the same and exits 3; a clear without it is said likewise, with status 1.
TEST_F(SegmentRefusalTest, ALockSegmentThatCannotBeUsedIsToldOnce)
{
    const std::string lockName = GlobalMain() + "Lk";
    const auto words = [](std::initializer_list<std::uint32_t> values) {
        std::string bytes;
        for (const std::uint32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"five bytes", "\x01\x02\x03\x04\x05", "is not a lock segment (it holds 5 bytes, fewer than the 12 of a segment header)"},
        {"a region of two bytes", words({1, 2, 12, 0}),
         "is not a lock segment (its data region holds 2 bytes, not a 4-byte lock word)"},
        {"an envelope of another version", words({7, 4, 12, 0}),
         "is not a lock segment (its segment header is not one this system writes (version 7, data offset 12, data "
         "size 4 in a segment of 16 bytes))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveLogs();
        MakeRawSegment(lockName, c.bytes);
        const Outcome wrote = Run({LOGWRITE_BINARY, {"unlocked entry"}});
        EXPECT_EQ(wrote.result.exitCode, 3);
        EXPECT_EQ(wrote.result.err, "hvx-log-write: the lock segment \"" + lockName + "\" " + c.why +
                                        "; this entry was stored without the log's lock, so a clear or a snapshot "
                                        "may have cut one\n");
        EXPECT_NE(Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Global).find(" unlocked entry\n"),
                  std::string::npos);
        // A clear without the lock is done, and said: it could not keep writers out.
        const Outcome cleared = Run({SPOOLEX_BINARY, {"-Clear"}});
        EXPECT_EQ(cleared.result.exitCode, 1);
        EXPECT_EQ(cleared.result.out, "Clearing the log\n");
        EXPECT_EQ(cleared.result.err, "spoolex: the lock segment \"" + lockName + "\" " + c.why + "; the log \"" +
                                          GlobalMain() + "\" was cleared without its lock, so an entry written "
                                                         "meanwhile may have been cut\n");
        EXPECT_EQ(Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Global), "");
        EXPECT_EQ(ReadSegment(lockName), c.bytes) << "the foreign lock segment was changed";
    }
}
