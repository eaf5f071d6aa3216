// The real hvx-log-write and spoolex meeting shared logs they cannot have: a log that exists
// but may not be opened by this user, and a /dev/shm with no room left. Either is told in
// words, once, with its exit status, and never ends in a signal.

#include <gtest/gtest.h>

#include <fcntl.h>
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
    EXPECT_TRUE(EndedCleanly(wrote)) << wrote.exitCode << "\n" << wrote.err;
    EXPECT_EQ(wrote.exitCode, 3);
    // The lock segment is the shared log's, as closed to this user: the entry went in unlocked.
    EXPECT_EQ(wrote.err, "hvx-log-write: " + notice + "; this entry went to the private log \"" + MainName() +
                             "\", which other programs do not read\n"
                             "hvx-log-write: the lock segment \"" + GlobalMain() + "Lk\" exists but cannot be opened "
                             "(Permission denied); this entry was stored without the log's lock, so a clear or a "
                             "snapshot may have cut one\n");
    const std::string priv = Entries(MainName(), SharedMemoryLogger<MemoryLogger>::Local);
    EXPECT_NE(priv.find(" private entry\n"), std::string::npos);

    // The notice is an error: on stderr, so that a print redirected into a file holds none of it.
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::vector<std::string> files;
    } runs[] = {
        {{}, priv + "\n", {}},
        {{"-D"}, "", {"Tavrin.log"}},
        {{"-Clear"}, "Clearing the log\n", {"Tavrin.log"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args.empty() ? "print" : run.args[0]);
        const ProcessResult r = RunRefused(SPOOLEX_BINARY, run.args);
        EXPECT_TRUE(EndedCleanly(r)) << r.exitCode << "\n" << r.err;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, run.out);
        EXPECT_EQ(r.err, spoolexNotice);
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
                        Environment(), "", Work().string()});
        ASSERT_TRUE(EndedCleanly(r)) << r.exitCode << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, "status 1\nstatus 1\nClearing the log\nstatus 1\n");
        // Each program names the segments it could not make or complete: never a signal.
        EXPECT_EQ(r.err.find("Bus error"), std::string::npos) << r.err;
        for (const std::string& segment : {GlobalMain(), MainName()})
            EXPECT_NE(r.err.find(segment + noSpace), std::string::npos) << segment << "\n" << r.err;
        EXPECT_NE(r.err.find("hvx-log-write: cannot open the main log \"" + MainName() + "\"\n"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("spoolex: cannot open the main log \"" + MainName() + "\"; it was left out\n"),
                  std::string::npos)
            << r.err;
    }
}
