// Holders in processes of their own, stopped (SIGSTOP: Ctrl-Z, a debugger) or killed (kill -9)
// while they hold a share of a log's lock word. A stopped holder is alive: its share stays,
// however long, and the others go on as far as it lets them. A killed one is gone: the first
// waiter takes its share out at once, long before the bound. Nothing here depends on timing:
// a stopped share is never taken out, and the bound of the kills is far beyond any wait.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "LineLockTestSupport.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "TestSegments.h"

using namespace linelock;
using namespace std::chrono_literals;
using HVX::Logging::MemoryLogger;
using Shared = HVX::Logging::SharedMemoryLogger<MemoryLogger>;

namespace {

enum class Kind { Reader,
                  Writer,
                  AllLock };

const char* Name(Kind kind)
{
    switch (kind) {
    case Kind::Reader: return "a reader";
    case Kind::Writer: return "a writer inside an entry";
    case Kind::AllLock: return "an all-lock holder (a writer taking its snapshot)";
    }
    return "";
}

std::uint32_t ShareOf(Kind kind)
{
    switch (kind) {
    case Kind::Reader: return 0x00010000u;
    case Kind::Writer: return 0x00000001u;
    case Kind::AllLock: return 0x80000000u;
    }
    return 0;
}

// A process of its own that opens the log, takes a share of its lock word and holds it until
// told to leave (a byte on its pipe), then ends.
class HolderProcess {
public:
    HolderProcess(const std::string& log, Kind kind)
    {
        int ready[2], leave[2];
        if (::pipe(ready) != 0 || ::pipe(leave) != 0) std::abort();
        m_Pid = ::fork();
        if (m_Pid == 0) {
            ::close(ready[0]);
            ::close(leave[1]);
            Shared mine;
            if (!mine.Open(log.c_str(), 1000, 64, Shared::Global)) ::_exit(2);
            std::uint32_t* word = static_cast<std::uint32_t*>(mine.LockSegment().GetAddress());
            {
                std::optional<WriteLineLock> writer;
                std::optional<ReadLock> reader;
                std::optional<AllLock> all;
                if (kind == Kind::Reader) reader.emplace(word);
                if (kind == Kind::Writer) writer.emplace(word);
                if (kind == Kind::AllLock) {
                    // As a snapshot: a writer that gives up its count and takes the all-lock.
                    writer.emplace(word);
                    writer->StepOut();
                    all.emplace(word);
                }
                char c = 'h';
                if (::write(ready[1], &c, 1) != 1) ::_exit(3);
                if (::read(leave[0], &c, 1) != 1) ::_exit(4);
                if (kind == Kind::AllLock) {
                    all.reset();
                    writer.reset();
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(leave[0]);
        m_Leave = leave[1];
        char c = 0;
        m_Held = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~HolderProcess()
    {
        if (m_Pid > 0 && !m_Reaped) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
        ::close(m_Leave);
    }
    bool Held() const { return m_Held; }
    pid_t Pid() const { return m_Pid; }
    void Stop()
    {
        ::kill(m_Pid, SIGSTOP);
        int status = 0;
        ::waitpid(m_Pid, &status, WUNTRACED);
    }
    void Continue()
    {
        ::kill(m_Pid, SIGCONT);
        int status = 0;
        ::waitpid(m_Pid, &status, WCONTINUED);
    }
    int Leave()
    {
        char c = 'l';
        if (::write(m_Leave, &c, 1) != 1) return -1;
        return Reap();
    }
    void Kill(bool reap)
    {
        ::kill(m_Pid, SIGKILL);
        if (reap) {
            Reap();
        } else {
            siginfo_t info{};
            ::waitid(P_PID, static_cast<id_t>(m_Pid), &info, WEXITED | WNOWAIT); // a zombie now
        }
    }

private:
    int Reap()
    {
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t m_Pid = -1;
    int m_Leave = -1;
    bool m_Held = false;
    bool m_Reaped = false;
};

class HolderProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Name = hvxtest::UniqueLogName("holders");
        m_Remover.AddLog(m_Name);
        ASSERT_TRUE(m_Log.Open(m_Name.c_str(), 1000, 64, Shared::Global));
        m_Word = static_cast<std::uint32_t*>(m_Log.LockSegment().GetAddress());
        ASSERT_NE(m_Word, nullptr);
    }
    std::uint32_t Value() const { return Word(m_Word).load(); }
    bool Write(const char* text)
    {
        return m_Log.m_Logger.LogStr(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()),
                                     2, 1, 0, text);
    }
    // What a snapshot or an import takes.
    bool TakeAllLock() { return AllLock(m_Word).IsHeld(); }

    std::string m_Name;
    hvxtest::SegmentRemover m_Remover;
    Shared m_Log;
    std::uint32_t* m_Word = nullptr;
};

} // namespace

// Stopped for two bounds and more: the share stays, nothing is taken out. Writers get their
// entries stored (after their wait when a reader or all-lock holder keeps them out), a clear
// goes on beside a stopped reader and gives up on the others, the all-lock gives up. When the
// holder goes on and leaves, the word is free.
TEST_F(HolderProcessTest, AStoppedHolderKeepsItsShareWhileOthersGoOn)
{
    BoundScope bound(100ms);
    struct Case {
        Kind kind;
        bool clears;
    } cases[] = {{Kind::Reader, true}, {Kind::Writer, false}, {Kind::AllLock, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.kind));
        RepairReports reports;
        HolderProcess holder(m_Name, c.kind);
        ASSERT_TRUE(holder.Held());
        holder.Stop();
        const auto stopped = std::chrono::steady_clock::now();
        ASSERT_EQ(Value(), ShareOf(c.kind));

        EXPECT_TRUE(Write("a writer goes on"));
        EXPECT_EQ(m_Log.m_Logger.ClearLogging(), c.clears);
        EXPECT_FALSE(TakeAllLock());
        while (std::chrono::steady_clock::now() - stopped < 2 * GetWaitBound()) EXPECT_TRUE(Write("and on"));
        EXPECT_EQ(Value(), ShareOf(c.kind));
        EXPECT_TRUE(reports.Taken().empty()) << reports.Taken().front();

        holder.Continue();
        EXPECT_EQ(holder.Leave(), 0);
        EXPECT_EQ(Value(), 0u);
        EXPECT_TRUE(m_Log.m_Logger.ClearLogging());
        EXPECT_TRUE(TakeAllLock());
        EXPECT_TRUE(Write("all free"));
    }
}

// Killed (also while stopped, also not yet reaped by its parent): the first party that waits
// on the share takes it out at once and goes on; the bound is ten seconds and never runs out.
TEST_F(HolderProcessTest, AKilledHolderIsTakenOutAtOnce)
{
    BoundScope bound(10s);
    struct Case {
        Kind kind;
        bool stoppedFirst;
        bool reaped;
    } cases[] = {
        {Kind::Reader, false, true},
        {Kind::Writer, false, true},
        {Kind::AllLock, false, true},
        {Kind::Reader, true, true},
        {Kind::Writer, true, false},
        {Kind::AllLock, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.kind)) + (c.stoppedFirst ? ", stopped first" : "") +
                     (c.reaped ? "" : ", a zombie"));
        RepairReports reports;
        HolderProcess holder(m_Name, c.kind);
        ASSERT_TRUE(holder.Held());
        if (c.stoppedFirst) holder.Stop();
        const pid_t pid = holder.Pid();
        holder.Kill(c.reaped);
        ASSERT_EQ(Value(), ShareOf(c.kind));

        const auto start = std::chrono::steady_clock::now();
        if (c.kind == Kind::Writer) EXPECT_TRUE(m_Log.m_Logger.ClearLogging());
        else EXPECT_TRUE(Write("a writer gets in"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(Value(), 0u);
        const auto taken = reports.Taken();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_NE(taken[0].find("\"" + m_Log.LockName() + "\": took out 1 "), std::string::npos) << taken[0];
        EXPECT_NE(taken[0].find("of process " + std::to_string(pid) + ", which is gone"), std::string::npos) << taken[0];
        EXPECT_TRUE(TakeAllLock());
    }
}
