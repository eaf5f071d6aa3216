#pragma once

// Turns among the writers of one process on one lock word. Writers of the same process that
// store entries at the same time take turns on a lock of the process's own before they enter
// the shared word, so that the word, the ring's index and the slots being written stay in the
// cache of one core for a run of entries instead of moving between cores at every entry (the
// shared word and index are what made many threads slower than one). Inside its turn every
// entry still follows the shared protocol step by step: other processes and writers we do not
// build see no difference.
//
// A turn only speeds things up; nothing relies on it:
//   - a writer takes one only when it met another writer lately (within TurnWindow of its own
//     entries), so a lone writer pays one test of a thread-local counter;
//   - a writer that does not get its turn within TurnBound writes without it;
//   - a holder that kept one turn for a whole TurnBound (stopped, descheduled, waiting for a
//     clear) is given up on: until it lets go, writers of the process do not wait for it;
//   - a forked child starts with every turn free (the holder's thread is not in the child).
// A holder that has taken many turns in a row lets a waiting writer go first, so a waiting
// writer is served within a few runs rather than at the end of its bound.
// Words are mapped to turns by their address; two words that share a turn only share the speed-up.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace HVX::LineLock {

inline constexpr std::chrono::microseconds TurnBound{50};
inline constexpr std::uint32_t TurnWindow = 1024;

namespace detail {
// Entries for which the thread still takes turns; TurnWindow again whenever it meets another
// writer.
inline thread_local std::uint32_t t_TurnEntries = 0;
} // namespace detail

class LocalTurn {
public:
    LocalTurn() = default;
    LocalTurn(const LocalTurn&) = delete;
    LocalTurn& operator=(const LocalTurn&) = delete;
    ~LocalTurn() { Release(); }

    // The calling thread met another writer of the word: its next entries take turns.
    static void MetAnotherWriter() { detail::t_TurnEntries = TurnWindow; }
    static bool TakesTurns() { return detail::t_TurnEntries != 0; }

    // Waits at most TurnBound for the word's turn; false when going on without it.
    bool Take(const std::uint32_t* lock);
    void Release()
    {
        if (m_State == nullptr) return;
        m_State->store(m_FreeValue, std::memory_order_release);
        m_State = nullptr;
    }
    bool IsHeld() const { return m_State != nullptr; }

private:
    std::atomic<std::uint64_t>* m_State = nullptr;
    std::uint64_t m_FreeValue = 0;
};

} // namespace HVX::LineLock
