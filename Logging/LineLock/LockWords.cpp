/*
 * Keeps one entry per lock word address for the whole process: its name, its holder table, the
 * slots threads claimed there and the last value remembered as stale. One mutex guards the
 * entries. A thread gets its slot through LookUpHolder, which asks HolderOf and caches the answer
 * in the thread's own list. Attach, Detach and a fork raise g_HoldersEpoch, and LookUpHolder
 * empties a list filled under another epoch. Claimed slots go back to their table when the thread
 * ends, or when the word is detached or attached again.
 */
#include "Logging/LineLock/LockWords.h"

#include <pthread.h>

#include <cstdint>
#include <cstdio>

#include "Logging/LineLock/ProcessIdentity.h"

namespace HVX::Logging::LineLock {

namespace detail {
namespace {

// The key's value is the thread id itself, which is never 0; a key's destructor runs at thread
// exit only for a non-null value.
pthread_key_t g_ExitKey;
bool g_ExitKeyMade = false;
std::once_flag g_ExitKeyOnce;

void ReleaseAtExit(void* tid)
{
    LockWords::Instance().ReleaseThread(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tid)));
}

} // namespace

Holder LookUpHolder(const std::uint32_t* lock)
{
    ThreadHolders& t = t_Holders;
    if (!t.releasesAtExit) {
        std::call_once(g_ExitKeyOnce, [] { g_ExitKeyMade = ::pthread_key_create(&g_ExitKey, ReleaseAtExit) == 0; });
        // Without the key (no keys left) the thread's slots are freed when the word is detached.
        if (g_ExitKeyMade)
            ::pthread_setspecific(g_ExitKey, reinterpret_cast<void*>(static_cast<std::uintptr_t>(OwnThreadId()))); // NOLINT(performance-no-int-to-ptr): the value is the thread id, never an address
        t.releasesAtExit = true;
    }
    // Read before HolderOf, not after: if Attach or Detach changes the table in between, the list
    // carries the older epoch and the next lookup empties it, instead of keeping a pointer into
    // the old table.
    const std::uint64_t epoch = g_HoldersEpoch.load();
    if (t.epoch != epoch) {
        t.count = 0;
        t.epoch = epoch;
    }
    const Holder holder = LockWords::Instance().HolderOf(lock);
    if (t.count == ThreadHolders::Capacity) {
        // The oldest goes; its slot stays claimed and is found again in the registry.
        for (unsigned i = 1; i < t.count; ++i) t.entries[i - 1] = t.entries[i];
        --t.count;
    }
    t.entries[t.count++] = {lock, holder};
    return holder;
}

} // namespace detail

LockWords& LockWords::Instance()
{
    // Never destroyed: threads that end after main may still release their slots.
    static LockWords* words = new LockWords;
    return *words;
}

// Taking the mutex before the fork means that no other thread is halfway through changing an entry
// when memory is copied. Parent and child each unlock their own copy, the child at the end of
// ForkChild.
LockWords::LockWords()
{
    // The child keeps the parent's mappings but not its threads: the slots belong to the
    // parent, and the child's threads claim their own.
    ::pthread_atfork([] { Instance().m_Mutex.lock(); }, [] { Instance().m_Mutex.unlock(); },
                     [] { Instance().ForkChild(); });
}

void LockWords::ForkChild()
{
    // Forgets the claims without calling Release, since the parent's threads still use those
    // slots.
    for (auto& e : m_Entries) e.claimed.clear();
    detail::g_HoldersEpoch.fetch_add(1);
    detail::t_Holders.releasesAtExit = false; // the key holds the parent's thread id
    m_Mutex.unlock();
}

LockWords::Entry* LockWords::Find(const std::uint32_t* lock)
{
    for (auto& e : m_Entries)
        if (e.lock == lock) return &e;
    return nullptr;
}

// Call with m_Mutex held, and don't keep the reference past it: adding an entry may move the
// others.
LockWords::Entry& LockWords::FindOrAdd(const std::uint32_t* lock)
{
    if (Entry* e = Find(lock)) return *e;
    // A process has a handful of words; entries of words gone without a detach (names of
    // words in plain memory) are reused once many have gathered.
    if (m_Entries.size() >= 64)
        for (auto& e : m_Entries)
            if (e.table == nullptr && !e.staleKnown) {
                // Only an entry without a table or a remembered stale value is overwritten, so no
                // claimed slot is lost and the staleKnown counter stays right. With 64 entries and
                // none of them free, the list grows to 65.
                e = Entry{};
                e.lock = lock;
                return e;
            }
    m_Entries.emplace_back();
    m_Entries.back().lock = lock;
    return m_Entries.back();
}

bool LockWords::Attach(const std::uint32_t* lock, void* block, std::size_t size, std::atomic<std::uint32_t>& staleKnown)
{
    auto table = std::make_unique<HolderTable>();
    const bool bound = table->Bind(block, size);
    std::lock_guard<std::mutex> hold(m_Mutex);
    Entry& e = FindOrAdd(lock);
    // The old table's slots are released while that table still exists; the assignment below
    // destroys it.
    for (const auto& c : e.claimed)
        if (e.table != nullptr) e.table->Release(c.slot);
    e.claimed.clear();
    e.table = bound ? std::move(table) : nullptr;
    // The counter follows the number of entries whose staleKnown flag is set, so it moves only
    // when a flag really changes.
    if (e.staleKnown) staleKnown.fetch_sub(1, std::memory_order_relaxed);
    e.staleKnown = false;
    detail::g_HoldersEpoch.fetch_add(1);
    return bound;
}

void LockWords::Detach(const std::uint32_t* lock, std::atomic<std::uint32_t>& staleKnown)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    Entry* e = Find(lock);
    if (e == nullptr) return;
    if (e->table != nullptr)
        for (const auto& c : e->claimed) e->table->Release(c.slot);
    e->claimed.clear();
    e->table.reset();
    if (e->staleKnown) staleKnown.fetch_sub(1, std::memory_order_relaxed);
    e->staleKnown = false;
    detail::g_HoldersEpoch.fetch_add(1);
}

Holder LockWords::HolderOf(const std::uint32_t* lock)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    Entry* e = Find(lock);
    if (e == nullptr || e->table == nullptr) return {};
    const std::uint32_t tid = OwnThreadId();
    for (const auto& c : e->claimed)
        if (c.tid == tid) return {c.slot, e->table.get()};
    HolderTable::Slot* slot = e->table->Claim();
    // When Claim gives no slot, nothing is recorded, so a later call tries to claim again. The
    // caller then gets a null slot along with the table.
    if (slot != nullptr) e->claimed.push_back({tid, slot});
    return {slot, e->table.get()};
}

void LockWords::ReleaseThread(std::uint32_t tid)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    // One thread may hold slots for several words, so every entry is searched. After an erase the
    // next claim moves into place i, so i stays: with tids 5, 5, 7 and tid 5 ending, both erases
    // happen at index 0.
    for (auto& e : m_Entries)
        for (std::size_t i = 0; i < e.claimed.size();)
            if (e.claimed[i].tid == tid) {
                if (e.table != nullptr) e.table->Release(e.claimed[i].slot);
                e.claimed.erase(e.claimed.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
}

// The pointer outlives the lock taken here. It survives growth of m_Entries, because the table is
// allocated on its own, but not a Detach or another Attach of the word.
HolderTable* LockWords::TableOf(const std::uint32_t* lock)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    Entry* e = Find(lock);
    return e != nullptr ? e->table.get() : nullptr;
}

void LockWords::Name(const std::uint32_t* lock, const std::string& name, std::atomic<std::uint32_t>& staleKnown)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    Entry& e = FindOrAdd(lock);
    // Naming a word also drops the stale value remembered for its address.
    if (e.staleKnown) staleKnown.fetch_sub(1, std::memory_order_relaxed);
    e.staleKnown = false;
    e.name = name;
}

std::string LockWords::NameOf(const std::uint32_t* lock)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    const Entry* e = Find(lock);
    if (e != nullptr && !e->name.empty()) return "\"" + e->name + "\"";
    char text[40];
    // With 64-bit addresses this needs at most 22 bytes: "at ", "0x", 16 digits and the ending
    // zero.
    std::snprintf(text, sizeof text, "at %p", static_cast<const void*>(lock));
    return text;
}

bool LockWords::IsStale(const std::uint32_t* lock, std::uint32_t value)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    const Entry* e = Find(lock);
    // Only the exact value counts as stale; once the word differs in any bit, the answer is false.
    return e != nullptr && e->staleKnown && e->stale == value;
}

void LockWords::RememberStale(const std::uint32_t* lock, std::uint32_t value, std::atomic<std::uint32_t>& staleKnown)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    Entry& e = FindOrAdd(lock);
    // A second value replaces the first without being counted again: remembering 1 and then 3
    // raises the counter once and leaves 3.
    if (!e.staleKnown) staleKnown.fetch_add(1, std::memory_order_relaxed);
    e.staleKnown = true;
    e.stale = value;
}

void LockWords::ForgetStale(const std::uint32_t* lock, std::atomic<std::uint32_t>& staleKnown)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    Entry* e = Find(lock);
    if (e == nullptr || !e->staleKnown) return;
    e->staleKnown = false;
    staleKnown.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace HVX::Logging::LineLock
