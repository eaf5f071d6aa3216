#pragma once

// The calling thread's registration slot for a lock word, found without a lock on the path
// of every write: each thread keeps the slots it uses in a small cache of its own, which it
// drops whenever a lock word is attached to or detached from its registrations anywhere in
// the process (the address may then name another word).

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "Logging/LineLock/HolderTable.h"

namespace HVX::Logging::LineLock {

struct Holder {
    HolderTable::Slot* slot = nullptr; // null: the share goes unregistered
    HolderTable* table = nullptr;      // null: the word has no registrations at all
};

namespace detail {

inline std::atomic<std::uint64_t> g_HoldersEpoch{1};

// Plain data, so that the path of every write reaches it without a call: the thread's slots
// are freed at its end through a thread-specific key set on its first slow look-up.
struct ThreadHolders {
    static constexpr unsigned Capacity = 4;
    struct Entry {
        const std::uint32_t* lock;
        Holder holder;
    };
    std::uint64_t epoch;
    unsigned count;
    bool releasesAtExit;
    Entry entries[Capacity];
};
static_assert(std::is_trivially_destructible_v<ThreadHolders>);

inline thread_local ThreadHolders t_Holders{};

Holder LookUpHolder(const std::uint32_t* lock);

} // namespace detail

inline Holder HolderFor(const std::uint32_t* lock)
{
    detail::ThreadHolders& t = detail::t_Holders;
    if (t.epoch == detail::g_HoldersEpoch.load(std::memory_order_relaxed))
        for (unsigned i = 0; i < t.count; ++i)
            if (t.entries[i].lock == lock) return t.entries[i].holder;
    return detail::LookUpHolder(lock);
}

} // namespace HVX::Logging::LineLock
