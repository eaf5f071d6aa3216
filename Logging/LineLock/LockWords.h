#pragma once

// What this process knows about its lock words, keyed by the word's address (a process has a
// handful of logs): the word's name for messages, its registrations (HolderTable) and the
// slots its threads claimed there, and the value of the word a writer last gave up on. Only
// slow paths come here; the path of every write reads one counter (stale values) and the
// thread's own cache of slots (ThreadHolders.h).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Logging/LineLock/HolderTable.h"
#include "Logging/LineLock/ThreadHolders.h"

namespace HVX::Logging::LineLock {

class LockWords {
public:
    static LockWords& Instance();

    // Both forget what was known of a word at that address before (staleKnown as in Name).
    [[nodiscard]] bool Attach(const std::uint32_t* lock, void* block, std::size_t size, std::atomic<std::uint32_t>& staleKnown);
    void Detach(const std::uint32_t* lock, std::atomic<std::uint32_t>& staleKnown);
    // The calling thread's slot for the word, claimed on first use.
    Holder HolderOf(const std::uint32_t* lock);
    // Frees the slots the calling thread claimed (at its end).
    void ReleaseThread(std::uint32_t tid);
    // The word's registrations, or null. Valid while the word stays attached.
    HolderTable* TableOf(const std::uint32_t* lock);

    void Name(const std::uint32_t* lock, const std::string& name, std::atomic<std::uint32_t>& staleKnown);
    std::string NameOf(const std::uint32_t* lock);
    bool IsStale(const std::uint32_t* lock, std::uint32_t value);
    void RememberStale(const std::uint32_t* lock, std::uint32_t value, std::atomic<std::uint32_t>& staleKnown);
    void ForgetStale(const std::uint32_t* lock, std::atomic<std::uint32_t>& staleKnown);

private:
    LockWords();
    struct Claimed {
        std::uint32_t tid;
        HolderTable::Slot* slot;
    };
    struct Entry {
        const std::uint32_t* lock = nullptr;
        std::string name;
        bool staleKnown = false;
        std::uint32_t stale = 0;
        std::unique_ptr<HolderTable> table;
        std::vector<Claimed> claimed;
    };
    Entry* Find(const std::uint32_t* lock);
    Entry& FindOrAdd(const std::uint32_t* lock);
    void ForkChild();

    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};

} // namespace HVX::Logging::LineLock
