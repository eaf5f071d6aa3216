#include "Logging/LineLock/LocalTurn.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

#include "Logging/LineLock/ProcessIdentity.h"
#include "Logging/LineLock/SpinWait.h"

namespace HVX::LineLock {
namespace {

using Clock = std::chrono::steady_clock;

// The state of a turn: the number of its holdings so far in the high half (so that a waiter
// can tell one long holding from a line of short ones), the holder's thread id in the low
// half (0: free), with GivenUp set by a waiter that waited a whole bound on that holding.
constexpr std::uint64_t HolderMask = 0xFFFFFFFFu;
constexpr std::uint64_t GivenUp = 0x80000000u;
// Turns a thread takes in a row, without waiting, before it lets a waiting writer go first.
constexpr std::uint32_t RunLimit = 512;
constexpr unsigned MostPauses = 256;

struct alignas(64) Turn {
    std::atomic<std::uint64_t> state{0};
    std::atomic<std::uint32_t> waiting{0};
};

constexpr std::size_t TurnCount = 64;
Turn g_Turns[TurnCount];

thread_local std::uint32_t t_Run = 0;

Turn& TurnOf(const std::uint32_t* lock)
{
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(lock));
    return g_Turns[((address >> 2) * 0x9E3779B97F4A7C15ull) >> 58];
}
static_assert(TurnCount == 64, "TurnOf keeps the top 6 bits");

bool IsFree(std::uint64_t s)
{
    return (s & HolderMask) == 0;
}

std::uint64_t Holding(std::uint64_t s)
{
    return (((s >> 32) + 1) << 32) | (OwnThreadId() & ~GivenUp);
}

// The holder's thread is not in a forked child: what it held there is free.
struct ForkReset {
    ForkReset()
    {
        ::pthread_atfork(nullptr, nullptr, [] {
            for (Turn& t : g_Turns) {
                t.state.store(0, std::memory_order_relaxed);
                t.waiting.store(0, std::memory_order_relaxed);
            }
            t_Run = 0;
        });
    }
} g_ForkReset;

// A holder on a long run waits, briefly, until a waiting writer has taken the turn.
void LetAWaiterGoFirst(Turn& turn, std::uint64_t seen)
{
    const auto until = Clock::now() + TurnBound / 5;
    while (turn.state.load(std::memory_order_relaxed) == seen && turn.waiting.load(std::memory_order_relaxed) != 0 &&
           Clock::now() < until)
        CpuPause();
}

} // namespace

bool LocalTurn::Take(const std::uint32_t* lock)
{
    Turn& turn = TurnOf(lock);
    if (detail::t_TurnEntries != 0) --detail::t_TurnEntries;
    std::uint64_t s = turn.state.load(std::memory_order_relaxed);
    if (IsFree(s)) {
        if (++t_Run < RunLimit || turn.waiting.load(std::memory_order_relaxed) == 0) {
            const std::uint64_t mine = Holding(s);
            if (turn.state.compare_exchange_strong(s, mine, std::memory_order_acquire, std::memory_order_relaxed)) {
                m_State = &turn.state;
                m_FreeValue = mine & ~HolderMask;
                return true;
            }
        } else {
            LetAWaiterGoFirst(turn, s);
        }
    }

    // Another writer of ours holds the turn.
    MetAnotherWriter();
    t_Run = 0;
    turn.waiting.fetch_add(1, std::memory_order_relaxed);
    struct Waiting {
        Turn& turn;
        ~Waiting() { turn.waiting.fetch_sub(1, std::memory_order_relaxed); }
    } waiting{turn};
    const auto deadline = Clock::now() + TurnBound;
    std::uint64_t watched = 0;
    unsigned pauses = 1;
    for (s = turn.state.load(std::memory_order_relaxed);; s = turn.state.load(std::memory_order_relaxed)) {
        if (IsFree(s)) {
            const std::uint64_t mine = Holding(s);
            if (turn.state.compare_exchange_weak(s, mine, std::memory_order_acquire, std::memory_order_relaxed)) {
                m_State = &turn.state;
                m_FreeValue = mine & ~HolderMask;
                return true;
            }
            continue;
        }
        if ((s & GivenUp) != 0) return false;
        if (watched == 0) watched = s;
        // Growing pauses keep the waiters off the turn's cache line while its holder works.
        for (unsigned i = 0; i < pauses; ++i) CpuPause();
        pauses = std::min(pauses * 2, MostPauses);
        if (Clock::now() >= deadline) {
            // One holding that lasted the whole bound (the count of holdings did not move):
            // later writers do not wait for it. A line of holdings is only waited for again.
            std::uint64_t expected = watched;
            turn.state.compare_exchange_strong(expected, watched | GivenUp, std::memory_order_relaxed);
            return false;
        }
    }
}

} // namespace HVX::LineLock
