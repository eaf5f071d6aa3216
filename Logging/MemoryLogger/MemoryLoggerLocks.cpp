// The lock word protocol shared by every process that uses a log:
// bits 0-15 writers, 16-30 readers (0x10000 each), bit 31 an all-lock holder or waiter.
// Every update is a sequentially consistent read-modify-write; waits re-read the word.

#include <syslog.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/MemoryLogger/SpinWait.h"

namespace HVX::Logging {
namespace {

constexpr std::uint32_t WriterMask = 0x0000FFFFu;
constexpr std::uint32_t ReaderMask = 0x7FFF0000u;
constexpr std::uint32_t OneReader = 0x00010000u;
constexpr std::uint32_t AllBit = 0x80000000u;

std::atomic<std::int64_t> g_LockWaitBoundMs{MemoryLogger::DefaultLockWaitBound.count()};

void ReportToSystemLog(const char* message)
{
    // The message is data, never a format string.
    ::syslog(LOG_WARNING, "%s", message);
}

std::atomic<MemoryLogger::LockRepairReport> g_RepairReport{nullptr};

std::atomic_ref<std::uint32_t> Word(std::uint32_t* lock)
{
    return std::atomic_ref<std::uint32_t>(*lock);
}

std::chrono::milliseconds Bound()
{
    return std::chrono::milliseconds(g_LockWaitBoundMs.load());
}

// A waiter that holds a share of its own gives up sooner, so its share never stays a bound.
std::chrono::milliseconds HoldingBound()
{
    return std::max(Bound() / 2, std::chrono::milliseconds(1));
}

// What this process knows about its lock words, keyed by the word's address (a process has
// a handful of logs): the name of the word for messages, and the value of the word a writer
// last gave up on. Only slow paths touch it; the writers' fast path reads one counter.
class LockWordTable {
public:
    static LockWordTable& Instance()
    {
        static LockWordTable table;
        return table;
    }

    bool IsStale(const std::uint32_t* lock, std::uint32_t value)
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        const Entry* e = Find(lock);
        return e != nullptr && e->staleKnown && e->stale == value;
    }
    void RememberStale(const std::uint32_t* lock, std::uint32_t value, std::atomic<std::uint32_t>& known)
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        Entry& e = FindOrAdd(lock);
        if (!e.staleKnown) known.fetch_add(1, std::memory_order_relaxed);
        e.staleKnown = true;
        e.stale = value;
    }
    void ForgetStale(const std::uint32_t* lock, std::atomic<std::uint32_t>& known)
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        Entry* e = Find(lock);
        if (e == nullptr || !e->staleKnown) return;
        e->staleKnown = false;
        known.fetch_sub(1, std::memory_order_relaxed);
    }
    void Name(const std::uint32_t* lock, const std::string& name, std::atomic<std::uint32_t>& known)
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        Entry& e = FindOrAdd(lock);
        if (e.staleKnown) known.fetch_sub(1, std::memory_order_relaxed);
        e.staleKnown = false;
        e.name = name;
    }
    std::string NameOf(const std::uint32_t* lock)
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        const Entry* e = Find(lock);
        if (e != nullptr && !e->name.empty()) return "\"" + e->name + "\"";
        char text[40];
        std::snprintf(text, sizeof text, "at %p", static_cast<const void*>(lock));
        return text;
    }

private:
    struct Entry {
        const std::uint32_t* lock = nullptr;
        bool staleKnown = false;
        std::uint32_t stale = 0;
        std::string name;
    };
    Entry* Find(const std::uint32_t* lock)
    {
        for (auto& e : m_Entries)
            if (e.lock == lock) return &e;
        return nullptr;
    }
    Entry& FindOrAdd(const std::uint32_t* lock)
    {
        if (Entry* e = Find(lock)) return *e;
        // A full table reuses its entries in turn; a forgotten stale value only costs one
        // more wait of the bound.
        for (auto& e : m_Entries)
            if (e.lock == nullptr) {
                e.lock = lock;
                return e;
            }
        Entry& e = m_Entries[m_NextReused++ % m_Entries.size()];
        e = Entry{};
        e.lock = lock;
        return e;
    }

    std::mutex m_Mutex;
    std::array<Entry, 16> m_Entries;
    std::size_t m_NextReused = 0;
};

// The smallest part of each watched field a waiter saw over its wait: a live party stays
// in the word for microseconds, one that died never leaves, so what was there at every look
// for a whole bound is what never left.
class StuckShares {
public:
    // Fields in fullOnly count only while full (a waiter waits on them only then). With
    // steadyWord, only a word that kept its value all the time counts as stuck.
    StuckShares(std::uint32_t watched, std::uint32_t fullOnly, bool steadyWord = false)
        : m_Watched(watched | fullOnly), m_FullOnly(fullOnly), m_SteadyWord(steadyWord)
    {
        for (std::size_t i = 0; i < Fields.size(); ++i) m_Least[i] = m_Watched & Fields[i];
    }

    void See(std::uint32_t v)
    {
        if (!m_Seen) {
            m_Seen = true;
            m_First = v;
        } else if (v != m_First) {
            m_Changed = true;
        }
        for (std::size_t i = 0; i < Fields.size(); ++i) {
            if ((m_Watched & Fields[i]) == 0) continue;
            std::uint32_t part = v & Fields[i];
            if ((m_FullOnly & Fields[i]) != 0 && part != Fields[i]) part = 0;
            m_Least[i] = std::min(m_Least[i], part);
        }
    }
    // The amount to take out of the word; 0 when every watched field showed a release (or,
    // with steadyWord, when the word changed at all while watched).
    std::uint32_t Amount() const
    {
        if (m_SteadyWord && m_Changed) return 0;
        std::uint32_t amount = 0;
        for (std::size_t i = 0; i < Fields.size(); ++i)
            if ((m_Watched & Fields[i]) != 0) amount += m_Least[i];
        return amount;
    }
    std::string Describe() const
    {
        std::string what;
        const auto add = [&](std::uint32_t count, const char* one, const char* many) {
            if (count == 0) return;
            if (!what.empty()) what += " and ";
            what += std::to_string(count) + " " + (count == 1 ? one : many);
        };
        add(m_Least[0], "writer", "writers");
        add(m_Least[1] / OneReader, "reader", "readers");
        add(m_Least[2] != 0 ? 1 : 0, "all-lock holder", "all-lock holders");
        return what;
    }

private:
    static constexpr std::array<std::uint32_t, 3> Fields{WriterMask, ReaderMask, AllBit};
    std::uint32_t m_Watched;
    std::uint32_t m_FullOnly;
    std::array<std::uint32_t, 3> m_Least{};
    std::uint32_t m_First = 0;
    bool m_SteadyWord;
    bool m_Seen = false;
    bool m_Changed = false;
};

enum class RepairResult { Repaired, LiveHolders, Nothing };

// A waiter that sleeps between its looks can miss the short gaps of a line of live holders
// (snapshots or clears one after another), which then look like one share that never left.
// Before anything is taken out the word is watched without sleeping for a moment: a live
// holder, or a line of them, shows a release within it; one that died never does.
bool ShowsARelease(std::atomic_ref<std::uint32_t> word, StuckShares& stuck, std::chrono::milliseconds watchedFor)
{
    // 2 % of the bound (5 to 100 ms): longer than a live holder keeps its share even when the
    // machine is loaded (one waiting for a descheduled writer, a snapshot of a large ring).
    // The first 5 ms are watched without a pause, which sees even the nanoseconds between two
    // holders of a tight line; the rest every hundred microseconds or so, cheap on a core.
    const auto window = std::clamp(watchedFor / 50, std::chrono::milliseconds(5), std::chrono::milliseconds(100));
    const auto spinning = std::chrono::milliseconds(5);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t i = 1;; ++i) {
        stuck.See(word.load());
        if (stuck.Amount() == 0) return true;
        if (i % 256 != 0) {
            CpuPause();
            continue;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= window) return false;
        if (elapsed >= spinning) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Takes what never left out of the word, from the value last watched. Another waiter that
// repaired the word first changed it: the new value is watched too, so the same share is
// never taken out twice.
RepairResult Repair(std::atomic_ref<std::uint32_t> word, const std::uint32_t* lock, StuckShares& stuck,
                    std::chrono::milliseconds watchedFor)
{
    if (stuck.Amount() == 0) return RepairResult::Nothing;
    if (ShowsARelease(word, stuck, watchedFor)) return RepairResult::LiveHolders;
    std::uint32_t v = word.load();
    for (;;) {
        stuck.See(v);
        const std::uint32_t amount = stuck.Amount();
        if (amount == 0) return RepairResult::Nothing;
        if (word.compare_exchange_strong(v, v - amount)) {
            char message[512];
            std::snprintf(message, sizeof message,
                          "HVX log lock word %s: took out %s that did not leave within %" PRId64
                          " ms (word 0x%08" PRIX32 " -> 0x%08" PRIX32 ")",
                          LockWordTable::Instance().NameOf(lock).c_str(), stuck.Describe().c_str(),
                          static_cast<std::int64_t>(watchedFor.count()), v, v - amount);
            const auto report = g_RepairReport.load();
            (report != nullptr ? report : ReportToSystemLog)(message);
            return RepairResult::Repaired;
        }
    }
}

// Waits until no bit of `blocking` is set in the word (and, for mustStayBelow, the field it
// names is not full); v then holds the value seen. On running out of time the shares in the
// blocking fields that never left are taken out once and the wait goes on for what is left
// (live parties, which leave at once); false when the wait ran out again or nothing could
// be taken out.
bool WaitUntilFree(std::uint32_t* lock, std::uint32_t blocking, std::uint32_t fullMask, std::chrono::milliseconds bound,
                   std::uint32_t& v)
{
    auto word = Word(lock);
    const auto blocked = [&](std::uint32_t value) {
        return (value & blocking) != 0 || (fullMask != 0 && (value & fullMask) == fullMask);
    };
    v = word.load();
    if (!blocked(v)) return true;
    StuckShares stuck(blocking, fullMask);
    BoundedWait wait(bound);
    bool repaired = false;
    for (;;) {
        stuck.See(v);
        if (!wait.Keep()) {
            v = word.load();
            if (!blocked(v)) return true;
            if (repaired || Repair(word, lock, stuck, bound) != RepairResult::Repaired) return false;
            repaired = true;
            wait = BoundedWait(bound);
        }
        v = word.load();
        if (!blocked(v)) return true;
    }
}

// Takes one unit out of a field, never below zero (that unit may already have been taken
// out as left behind).
void LeaveField(std::uint32_t* lock, std::uint32_t mask, std::uint32_t unit)
{
    auto word = Word(lock);
    std::uint32_t v = word.load();
    while ((v & mask) >= unit)
        if (word.compare_exchange_weak(v, v - unit)) return;
}

} // namespace

void MemoryLogger::SetLockWaitBound(std::chrono::milliseconds bound)
{
    g_LockWaitBoundMs.store(bound.count());
}

std::chrono::milliseconds MemoryLogger::GetLockWaitBound()
{
    return Bound();
}

void MemoryLogger::NameLockWord(const std::uint32_t* lock, const std::string& name)
{
    LockWordTable::Instance().Name(lock, name, WriteLineLock::s_StaleWordsKnown);
}

void MemoryLogger::SetLockRepairReport(LockRepairReport report)
{
    g_RepairReport.store(report);
}

void MemoryLogger::WriteLineLock::ForgetStaleWord(const std::uint32_t* lock)
{
    LockWordTable::Instance().ForgetStale(lock, s_StaleWordsKnown);
}

void MemoryLogger::WriteLineLock::WaitAndRegister()
{
    auto word = Word(m_Lock);
    const auto bound = Bound();
    // Writers do not wait on writers: a writer count only counts as stuck when full.
    // While a reader or all-lock holder stays no one can enter, so a dead one leaves the word
    // as it is; a word that changed (writers let in between snapshots or clears) had live
    // holders, which a writer must never take out: that would let it write into a copy.
    StuckShares stuck(ReaderMask | AllBit, WriterMask, true);
    BoundedWait wait(bound);
    bool repaired = false;
    bool checked = false;
    std::uint32_t checkedValue = 0;
    std::uint32_t v = word.load();
    for (;;) {
        if (v < WriterMask) {
            if (word.compare_exchange_weak(v, v + 1)) {
                if (s_StaleWordsKnown.load(std::memory_order_relaxed) != 0) ForgetStaleWord(m_Lock);
                return;
            }
            continue;
        }
        if (!checked || v != checkedValue) {
            checked = true;
            checkedValue = v;
            if (LockWordTable::Instance().IsStale(m_Lock, v)) {
                m_Registered = false;
                return;
            }
        }
        stuck.See(v);
        if (!wait.Keep()) {
            if (!repaired) {
                // What never left is taken out; live holders that kept the writer out (a
                // line of them, or a word that kept changing) get one more bound to let it
                // in, as an entry stored unregistered could be torn by a snapshot or clear.
                Repair(word, m_Lock, stuck, bound);
                repaired = true;
                wait = BoundedWait(bound);
                stuck = StuckShares(ReaderMask | AllBit, WriterMask, true);
            } else {
                LockWordTable::Instance().RememberStale(m_Lock, word.load(), s_StaleWordsKnown);
                m_Registered = false;
                return;
            }
        }
        v = word.load();
    }
}

MemoryLogger::ReadLock::ReadLock(std::uint32_t* lock) : m_Deferral(lock != nullptr), m_Lock(lock)
{
    if (m_Lock == nullptr) {
        m_Held = true;
        return;
    }
    auto word = Word(m_Lock);
    std::uint32_t v = 0;
    do {
        // A pending all-lock keeps new readers out; so does a full reader count.
        if (!WaitUntilFree(m_Lock, AllBit, ReaderMask, Bound(), v)) return;
    } while (!word.compare_exchange_strong(v, v + OneReader));
    // Writers already inside finish their entry; one that died inside never does.
    if (!WaitUntilFree(m_Lock, WriterMask, 0, HoldingBound(), v)) {
        LeaveField(m_Lock, ReaderMask, OneReader);
        return;
    }
    m_Held = true;
}

MemoryLogger::ReadLock::~ReadLock()
{
    if (m_Held && m_Lock != nullptr) LeaveField(m_Lock, ReaderMask, OneReader);
}

MemoryLogger::AllLock::AllLock(std::uint32_t* lock) : m_Deferral(lock != nullptr), m_Lock(lock)
{
    if (m_Lock == nullptr) {
        m_Held = true;
        return;
    }
    auto word = Word(m_Lock);
    std::uint32_t v = 0;
    do {
        // A full writer count is a late writer's leave being undone (WriteLineLock::Leave):
        // the bit it borrowed from must not be taken for free.
        if (!WaitUntilFree(m_Lock, AllBit, WriterMask, Bound(), v)) return;
    } while (!word.compare_exchange_strong(v, v | AllBit));
    // No writer or reader enters any more: those inside leave (a snapshot's writer count
    // comes back only from the holder itself).
    if (!WaitUntilFree(m_Lock, WriterMask | ReaderMask, 0, HoldingBound(), v)) {
        LeaveField(m_Lock, AllBit, AllBit);
        return;
    }
    m_Held = true;
}

MemoryLogger::AllLock::~AllLock()
{
    if (m_Held && m_Lock != nullptr) LeaveField(m_Lock, AllBit, AllBit);
}

} // namespace HVX::Logging
