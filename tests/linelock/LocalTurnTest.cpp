// The turns a process's own writers take on a word before they enter it: a holder that stops
// inside its entry never keeps a writer waiting past the turn's bound, and a child forked while
// one is held finds it free.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "LineLockTestSupport.h"

using namespace linelock;
using namespace std::chrono_literals;

namespace {

// A writer of ours on its own thread that takes the turn, then stays inside its entry until let go.
class StoppedHolder {
public:
    explicit StoppedHolder(std::uint32_t* word)
        : m_Thread([this, word] {
              LocalTurn::MetAnotherWriter();
              WriteLineLock inside(word);
              m_HadTurn.set_value(inside.HasTurn() && inside.IsHeld());
              m_Go.get_future().wait();
          })
    {
        m_HadIt = m_HadTurn.get_future().get();
    }
    ~StoppedHolder() { LetGo(); }
    bool HadTurn() const { return m_HadIt; }
    void LetGo()
    {
        if (!m_Thread.joinable()) return;
        m_Go.set_value();
        m_Thread.join();
    }

private:
    std::promise<bool> m_HadTurn;
    std::promise<void> m_Go;
    bool m_HadIt = false;
    std::thread m_Thread;
};

} // namespace

// Every entry beside a stopped holder is stored (writers never exclude writers); the first
// takes the turn over from the holder, the rest keep it: waiting a bound for each would take
// 100 ms.
TEST(LocalTurn, AStoppedHolderKeepsOthersWaitingOneBoundAtMost)
{
    RegisteredWord word;
    StoppedHolder holder(&word.word);
    ASSERT_TRUE(holder.HadTurn());

    constexpr int Entries = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Entries; ++i) {
        LocalTurn::MetAnotherWriter();
        WriteLineLock entry(&word.word);
        ASSERT_TRUE(entry.IsHeld());
        ASSERT_TRUE(entry.HasTurn());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, Entries * TurnBound / 4);
    EXPECT_EQ(word.Value(), 1u) << "the stopped holder's share alone";

    holder.LetGo();
    EXPECT_EQ(word.Value(), 0u);
    EXPECT_FALSE(LocalTurn::IsFree(&word.word)) << "the holder that went on does not take back what was taken over";
}

// A child forked while a thread of the parent holds the turn does not have that thread: the
// turn is free there, while the parent's stays held.
TEST(LocalTurn, AChildForkedWhileATurnIsHeldFindsItFree)
{
    RegisteredWord word;
    StoppedHolder holder(&word.word);
    ASSERT_TRUE(holder.HadTurn());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(LocalTurn::IsFree(&word.word) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(LocalTurn::IsFree(&word.word));
}
