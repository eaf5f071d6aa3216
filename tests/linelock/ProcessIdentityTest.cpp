// Telling a registered holder's process apart: alive (running or stopped), gone (exited,
// a zombie, or its id reused), or not to be told (another pid namespace).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Logging/LineLock/ProcessIdentity.h"

using namespace HVX::Logging::LineLock;

// The state is field 3 and the start time field 22, but the name in field 2 may itself hold blanks
// and parentheses. Counting from the first parenthesis would read state R out of "(x) R 1 2 3) Z";
// counting from the last one gives Z.
TEST(ProcessStat, FieldsAreFoundAfterTheLastParenthesis)
{
    // Fields 4 to 24 of a stat line, so that 123456 falls on field 22. Each case puts its own name
    // and state in front.
    const std::string rest = " 1 1 1 0 -1 4194304 100 0 0 0 5 3 0 0 20 0 1 0 123456 1000 50";
    struct Case {
        const char* what;
        std::string line;
        bool parses;
        char state;
        std::uint64_t start;
    } cases[] = {
        {"a plain name", "4711 (bash) S" + rest + "\n", true, 'S', 123456},
        {"a name with blanks and parentheses", "4711 (a (b) c) T" + rest, true, 'T', 123456},
        {"a name that looks like fields", "4711 (x) R 1 2 3) Z" + rest, true, 'Z', 123456},
        {"a line cut before field 22", "4711 (bash) S 1 1 1 0", false, 0, 0},
        {"no parenthesis at all", "4711 bash S" + rest, false, 0, 0},
        {"a start time that is not a number", "4711 (bash) S 1 1 1 0 -1 4194304 100 0 0 0 5 3 0 0 20 0 1 0 12x4 1", false,
         0, 0},
        {"a start time past 64 bits", "4711 (bash) S 1 1 1 0 -1 4194304 100 0 0 0 5 3 0 0 20 0 1 0 99999999999999999999 1",
         false, 0, 0},
        {"nothing", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        char state = 0;
        std::uint64_t start = 0;
        EXPECT_EQ(ParseStat(c.line.data(), c.line.size(), state, start), c.parses) << c.what;
        // What ParseStat leaves in its outputs for a line it refuses is not checked, so callers
        // must look at the result first.
        if (!c.parses) continue;
        EXPECT_EQ(state, c.state) << c.what;
        EXPECT_EQ(start, c.start) << c.what;
    }
}

TEST(ProcessLiveness, StoppedIsAliveAndGoneIsGoneWhateverIsLeftOfIt)
{
    const ProcessIdentity self = OwnIdentity();
    ASSERT_EQ(self.pid, static_cast<std::uint32_t>(::getpid()));
    ASSERT_NE(self.startTime, 0u);
    EXPECT_EQ(LivenessOf(self), Liveness::Alive);

    // A pid alone does not name a process: the same pid with a start time one tick off must count
    // as gone, or a reused id would keep a dead holder's share alive.
    ProcessIdentity reused = self;
    reused.startTime += 1; // the same id, another process
    EXPECT_EQ(LivenessOf(reused), Liveness::Gone);
    // A pid from another namespace cannot be looked up here, so the answer is neither alive nor
    // gone.
    ProcessIdentity elsewhere = self;
    elsewhere.pidNamespace += 1;
    EXPECT_EQ(LivenessOf(elsewhere), Liveness::Unknown);

    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    // The copy keeps the pid namespace, which a forked child shares with its parent; only the pid
    // and the start time are replaced.
    ProcessIdentity other = self;
    other.pid = static_cast<std::uint32_t>(child);
    // Its start time as the child itself would have registered it.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", child);
    FILE* f = std::fopen(path, "r");
    ASSERT_NE(f, nullptr);
    char line[1024];
    const std::size_t n = std::fread(line, 1, sizeof line, f);
    std::fclose(f);
    char state = 0;
    ASSERT_TRUE(ParseStat(line, n, state, other.startTime));
    EXPECT_EQ(LivenessOf(other), Liveness::Alive);
    ASSERT_EQ(::kill(child, SIGSTOP), 0);
    int status = 0;
    // WUNTRACED makes waitpid return once the child has stopped, so the next check surely sees a
    // stopped process and not one still running.
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    EXPECT_EQ(LivenessOf(other), Liveness::Alive) << "stopped";
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // Killed but not yet reaped: a zombie never leaves a word either.
    siginfo_t info{};
    // WNOWAIT waits for the death but leaves the child unreaped. A plain waitpid here would remove
    // the zombie that the next check needs.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(LivenessOf(other), Liveness::Gone) << "a zombie";
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(LivenessOf(other), Liveness::Gone) << "reaped";
}
