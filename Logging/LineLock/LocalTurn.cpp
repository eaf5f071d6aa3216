#include "Logging/LineLock/LocalTurn.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "Logging/LineLock/SpinWait.h"

namespace HVX::Logging::LineLock {
namespace {

using Clock = std::chrono::steady_clock;
using namespace detail;

// A waiter asks the holder to hand over after this long: the holder's run lasts about as long,
// long enough that moving its lines to the next holder costs little; a waiter that is not
// served within TurnBound takes the turn over.
constexpr std::chrono::microseconds UrgentAfter{20};
// A waiter spins (about 12 us in all) before it naps; only a spinning waiter, which sees a
// handoff within a fraction of a microsecond, asks for one.
constexpr unsigned MostPauses = 256;
// When no waiter takes the turn meanwhile (they are off their processors), the thread that
// handed it over goes on.
constexpr std::chrono::microseconds LetGoFirstFor{1};

std::atomic<std::uint32_t> g_Tokens{0};

// The holder's thread is not in a forked child: what it held there is free.
struct ForkReset {
    ForkReset()
    {
        ::pthread_atfork(nullptr, nullptr, [] {
            for (Turn& t : g_Turns) {
                t.holder.store(0, std::memory_order_relaxed);
                t.waiting.store(0, std::memory_order_relaxed);
                t.urgent.store(0, std::memory_order_relaxed);
            }
            t_TurnHandedOver = false;
        });
    }
} g_ForkReset;

// A thread that just handed over waits, briefly, until a waiter has taken the turn, so that
// it does not take it straight back.
void LetAWaiterGoFirst(Turn& turn)
{
    const auto until = Clock::now() + LetGoFirstFor;
    while (turn.holder.load(std::memory_order_relaxed) == 0 && turn.waiting.load(std::memory_order_relaxed) != 0 &&
           Clock::now() < until)
        CpuPause();
}

// A nap that a handoff ends, at most a fifth of the bound.
void SleepUntilHandoff(Turn& turn, std::uint32_t handoffs)
{
    turn.sleepers.fetch_add(1, std::memory_order_seq_cst);
    const timespec nap{0, std::chrono::nanoseconds(TurnBound / 5).count()};
    if (turn.handoffs.load(std::memory_order_seq_cst) == handoffs)
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&turn.handoffs), FUTEX_WAIT_PRIVATE, handoffs, &nap,
                  nullptr, 0);
    turn.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

namespace detail {

std::uint32_t NewTurnToken()
{
    std::uint32_t token = 0;
    while (token == 0) token = g_Tokens.fetch_add(1, std::memory_order_relaxed) + 1;
    return token;
}

} // namespace detail

void LocalTurn::HandOver(Turn& turn)
{
    std::uint32_t me = t_TurnToken;
    // Only a turn still ours: a waiter may have taken it over meanwhile.
    if (!turn.holder.compare_exchange_strong(me, 0, std::memory_order_relaxed)) return;
    turn.urgent.store(0, std::memory_order_relaxed);
    turn.handoffs.fetch_add(1, std::memory_order_seq_cst);
    if (turn.sleepers.load(std::memory_order_seq_cst) != 0)
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&turn.handoffs), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    t_TurnHandedOver = true;
}

void LocalTurn::Wait(Turn& turn, std::uint32_t me)
{
    if (t_TurnHandedOver) {
        t_TurnHandedOver = false;
        LetAWaiterGoFirst(turn);
    }
    MetAnotherWriter();
    turn.waiting.fetch_add(1, std::memory_order_relaxed);
    struct Waiting {
        Turn& turn;
        ~Waiting() { turn.waiting.fetch_sub(1, std::memory_order_relaxed); }
    } waiting{turn};
    const auto start = Clock::now();
    auto quietSince = start;
    std::uint32_t seenHolder = turn.holder.load(std::memory_order_relaxed);
    std::uint32_t seenEntries = turn.entries.load(std::memory_order_relaxed);
    unsigned pauses = 1;
    for (;;) {
        std::uint32_t holder = turn.holder.load(std::memory_order_relaxed);
        if (holder == me) return;
        if (holder == 0) {
            if (turn.holder.compare_exchange_weak(holder, me, std::memory_order_relaxed)) return;
            continue;
        }
        // Short pauses, ended at once by a handoff: the handoffs' line stays in this core's
        // cache until one comes, and the holder's line is read only between them.
        const std::uint32_t handoffs = turn.handoffs.load(std::memory_order_relaxed);
        const bool spinning = pauses <= MostPauses;
        if (spinning) {
            for (unsigned i = 0; i < pauses && turn.handoffs.load(std::memory_order_relaxed) == handoffs; ++i) CpuPause();
            pauses *= 2;
        } else {
            // The holder may be off its processor: sleep until a handoff (or a short while),
            // leaving the processor to it or anyone.
            SleepUntilHandoff(turn, handoffs);
        }
        const auto now = Clock::now();
        holder = turn.holder.load(std::memory_order_relaxed);
        const std::uint32_t entries = turn.entries.load(std::memory_order_relaxed);
        if (holder != seenHolder || entries != seenEntries) {
            seenHolder = holder;
            seenEntries = entries;
            quietSince = now;
        } else if (holder != 0 && (now - quietSince >= IdleBound || now - start >= TurnBound)) {
            // A holder that stores nothing (stopped, or gone on to other work), or one that
            // kept the turn a whole bound: take it over.
            if (turn.holder.compare_exchange_strong(holder, me, std::memory_order_relaxed)) return;
        }
        if (now - start >= TurnBound && holder != 0) {
            // Still busy at the bound: take it over from whoever has it now.
            turn.holder.store(me, std::memory_order_relaxed);
            return;
        }
        if (spinning && now - start >= UrgentAfter && turn.urgent.load(std::memory_order_relaxed) == 0)
            turn.urgent.store(1, std::memory_order_relaxed);
    }
}

} // namespace HVX::Logging::LineLock
