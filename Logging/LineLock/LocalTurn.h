#pragma once

// Turns among the writers of one process on one lock word. Writers of the same process that
// store entries at the same time take turns on a lock of the process's own before they enter
// the shared word, so that the word, the ring's index and the slots being written stay in the
// cache of one core for a run of entries instead of moving between cores at every entry (the
// shared word and index are what made many threads slower than one). Inside its turn every
// entry still follows the shared protocol step by step: other processes and writers we do not
// build see no difference.
//
// A turn only speeds things up; nothing relies on it, so it needs no read-modify-write on the
// path of an entry: the thread that has the turn keeps it from entry to entry (one load and one
// store on a line of its own) until another writer has waited for it about 20 microseconds,
// then hands it over. A thread that stores nothing for IdleBound while it has the turn (it is
// between entries, not in a run of them) has it taken over by a waiter.
//   - A writer takes turns only when it met another writer lately (within TurnWindow of its
//     own entries), so a lone writer pays one test of a thread-local counter.
//   - A writer waits for the turn about TurnBound at most, then takes it over; it takes it
//     over at once (after IdleBound) from a holder that stores no entries meanwhile (stopped,
//     descheduled, waiting for a clear, gone on to other work, or ended). A waiter spins for
//     a few microseconds, then naps (a handoff wakes it), so that on a busy machine it leaves
//     the processor to the holder or anyone; a nap may end late by the system's timer slack.
//   - A forked child starts with every turn free.
// Words are mapped to turns by their address; two words that share a turn only share the speed-up.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace HVX::Logging::LineLock {

inline constexpr std::chrono::microseconds TurnBound{50};
inline constexpr std::chrono::microseconds IdleBound{1};
inline constexpr std::uint32_t TurnWindow = 1024;

namespace detail {

// Entries for which the thread still takes turns; TurnWindow again whenever it meets another
// writer.
inline thread_local std::uint32_t t_TurnEntries = 0;
// The thread's mark as a holder (0 until its first turn); it handed its turn over just now.
inline thread_local std::uint32_t t_TurnToken = 0;
inline thread_local bool t_TurnHandedOver = false;

// The holder's mark, the entries it stored and what waiters ask of it sit on the line the
// holder reads and writes at every entry; the handoffs on a line of their own, which waiters
// watch closely without taking the holder's line from it.
struct alignas(64) Turn {
    std::atomic<std::uint32_t> holder{0};
    std::atomic<std::uint32_t> entries{0};
    std::atomic<std::uint32_t> waiting{0};
    std::atomic<std::uint32_t> urgent{0}; // a waiter waited long enough: hand over
    alignas(64) std::atomic<std::uint32_t> handoffs{0};
    std::atomic<std::uint32_t> sleepers{0};
};

inline constexpr std::size_t TurnCount = 64;
inline Turn g_Turns[TurnCount];

inline Turn& TurnOf(const std::uint32_t* lock)
{
    static_assert(TurnCount == 64, "the top 6 bits of the hash pick the turn");
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(lock));
    return g_Turns[((address >> 2) * 0x9E3779B97F4A7C15ull) >> 58];
}

std::uint32_t NewTurnToken();

} // namespace detail

// This entry's turn: taken by Take, handed over (when asked) by Release.
class LocalTurn {
public:
    LocalTurn() = default;
    LocalTurn(const LocalTurn&) = delete;
    LocalTurn& operator=(const LocalTurn&) = delete;
    ~LocalTurn() { Release(); }

    // The calling thread met another writer of the word: its next entries take turns.
    static void MetAnotherWriter() { detail::t_TurnEntries = TurnWindow; }
    static bool TakesTurns() { return detail::t_TurnEntries != 0; }
    // No thread of the process has the word's turn.
    static bool IsFree(const std::uint32_t* lock)
    {
        return detail::TurnOf(lock).holder.load(std::memory_order_relaxed) == 0;
    }

    // Has the turn for this entry: at once when the thread kept it from its last entry, else
    // after waiting at most TurnBound.
    void Take(const std::uint32_t* lock)
    {
        using namespace detail;
        Turn& turn = TurnOf(lock);
        if (t_TurnToken == 0) t_TurnToken = NewTurnToken();
        const std::uint32_t me = t_TurnToken;
        // The last entry of the window gives the turn back.
        m_GiveBack = t_TurnEntries != 0 && --t_TurnEntries == 0;
        m_Turn = &turn;
        std::uint32_t holder = turn.holder.load(std::memory_order_relaxed);
        if (holder == me) {
            turn.entries.store(turn.entries.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return;
        }
        if (holder == 0 && !t_TurnHandedOver &&
            turn.holder.compare_exchange_strong(holder, me, std::memory_order_relaxed))
            return;
        Wait(turn, me);
    }
    // Hands the turn over when a waiter asked for it (or at the end of the window); otherwise
    // the thread keeps it for its next entry.
    void Release()
    {
        using namespace detail;
        if (m_Turn == nullptr) return;
        Turn& turn = *m_Turn;
        m_Turn = nullptr;
        if (turn.waiting.load(std::memory_order_relaxed) != 0) MetAnotherWriter();
        if (turn.urgent.load(std::memory_order_relaxed) != 0 || m_GiveBack) HandOver(turn);
    }
    // Hands the turn over now, asked or not: for a writer about to wait on the word.
    void HandOverNow()
    {
        if (m_Turn == nullptr) return;
        HandOver(*m_Turn);
        m_Turn = nullptr;
    }
    bool IsHeld() const { return m_Turn != nullptr; }

private:
    void Wait(detail::Turn& turn, std::uint32_t me);
    static void HandOver(detail::Turn& turn);

    detail::Turn* m_Turn = nullptr;
    bool m_GiveBack = false;
};

} // namespace HVX::Logging::LineLock
