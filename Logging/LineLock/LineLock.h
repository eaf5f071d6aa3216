#pragma once

// The lock word of a log and the guards that take it.
//
// Protocol (shared with every other writer of the log, which we do not build; it must not
// change): the word is 32 bits (LockWord.h): writers count in bits 0-15, readers in 16-30,
// bit 31 marks an all-lock holder.
//   WriteLineLock: enter by a compare-and-swap that adds 1 while the word is at most 0xFFFF
//     (no reader, no all-lock); leave by subtracting 1. Writers never wait on writers.
//   ReadLock: add 0x10000 while bit 31 is clear, then wait until the writers inside (bits
//     0-15) have left; leave by subtracting 0x10000. Readers share; they keep writers out.
//   AllLock: set bit 31 while it is clear, then wait until writers and then readers have
//     left; leave by clearing it. One all-lock at a time; new readers wait for it.
// A null word makes every guard a no-op that counts as held.
//
// Parties that never leave. A share of a process that was killed stays in the word for
// ever. Our own processes therefore register every share they take in a table beside the
// word (HolderTable.h, attached with AttachHolders), with the process's id and start time:
//   - a registered share whose process is alive, running or stopped (a debugger, Ctrl-Z, a
//     paused machine), is never taken out of the word;
//   - a registered share whose process is gone (no such process, a zombie, or its id taken by
//     a later process) is taken out by the first waiter that looks (within about a
//     millisecond of waiting, and every 20 ms after), whatever the bound; one whose process
//     cannot be told (another pid namespace, or /proc hides it) counts as alive;
//   - a share that no registration explains (a writer we do not build, or one of ours whose
//     registration could not be made) is judged by time: one that stayed in the word for a
//     whole bound, never released in that time, is taken out, once, by a waiter that gives
//     up on it (one compare-and-swap from the value it watched).
// Every share taken out is reported to the system log (Util/SystemLog.h).
//
// Waits. Each guard waits at most about one bound (GetWaitBound) in all for holders it cannot
// take out, then gives up: IsHeld() is false and the word holds what it held before. A waiter
// that holds a share of its own meanwhile (a reader or an all-lock waiting for writers) gives
// up after half a bound, so that its share, if unregistered, never stays a whole bound. A
// writer waits one bound more for holders that are alive, then stores its entry without the
// lock (IsHeld() false) rather than hang the program; the process remembers that value of
// the word, and later writers that find it unchanged do not wait again, until a writer of the
// process enters the word.
//
// Leaving. A leave never takes out a share that is not its own: registered shares are never
// taken out while their process lives, and an unregistered holder of ours whose field was
// repaired by time while it held (the table's repair generation changed) leaves the word
// alone (if its share was not the one taken out, it then stays until judged by time). Without registrations (no table for the word) a leave never takes a field below
// zero, but a holder whose share was taken out by time and that leaves late then takes out a
// share of whoever holds the word at that moment: only registrations prevent that.
//
// Threads and processes. The guards may be used from any number of threads and processes on
// one word. A guard is used by the thread that made it. The ending signals (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) are held off on the thread of a ReadLock or AllLock from its wait until
// its release, so that a user cannot stop a program while it holds such a share; they act at
// the release. Registering costs the path of a write a few plain stores into the thread's own
// slot (no system call, no cache line shared with other threads): about 2 ns an entry.

#include <chrono>
#include <cstdint>
#include <string>

#include "Logging/LineLock/HolderTable.h"
#include "Logging/LineLock/LockWord.h"
#include "Logging/LineLock/ThreadHolders.h"
#include "Util/SignalDeferral.h"

namespace HVX::Logging::LineLock {

inline constexpr std::chrono::milliseconds DefaultWaitBound{5000};
// Process-wide; tests shorten it. Thread-safe.
void SetWaitBound(std::chrono::milliseconds bound);
std::chrono::milliseconds GetWaitBound();

// Gives a word a name for the messages about it (the lock segment's name), and forgets what
// this process knew about a word at that address before. Thread-safe.
void NameWord(const std::uint32_t* lock, const std::string& name);

// Pairs a word with its registrations: block (size bytes, see HolderTable) stays mapped until
// DetachHolders for the same word, which must come before either is unmapped, while no guard
// on the word is alive. False (the word then has no registrations) when the block is not a
// table. Attaching and detaching are thread-safe; a thread's later guards on any word notice.
[[nodiscard]] bool AttachHolders(const std::uint32_t* lock, void* block, std::size_t size);
void DetachHolders(const std::uint32_t* lock);

// Attaches on Attach and detaches on destruction (or Reset): for the owner of the mappings,
// declared after the holder segment so that it goes first.
class HoldersAttachment {
public:
    HoldersAttachment() = default;
    ~HoldersAttachment() { Reset(); }
    HoldersAttachment(const HoldersAttachment&) = delete;
    HoldersAttachment& operator=(const HoldersAttachment&) = delete;
    [[nodiscard]] bool Attach(const std::uint32_t* lock, void* block, std::size_t size)
    {
        Reset();
        m_Lock = lock;
        return AttachHolders(lock, block, size);
    }
    void Reset()
    {
        if (m_Lock != nullptr) DetachHolders(m_Lock);
        m_Lock = nullptr;
    }
    bool IsAttached() const { return m_Lock != nullptr; }

private:
    const std::uint32_t* m_Lock = nullptr;
};

class WriteLineLock {
public:
    explicit WriteLineLock(std::uint32_t* lock) : m_Lock(lock)
    {
        if (m_Lock == nullptr) return;
        m_Holder = HolderFor(m_Lock);
        if (m_Holder.slot != nullptr) m_Holder.slot->Begin(HolderTable::Op::Enter, Field::Writers);
        else if (m_Holder.table != nullptr) m_Generation = m_Holder.table->Generation(Field::Writers);
        auto word = Word(m_Lock);
        std::uint32_t v = word.load();
        // No reader, no all-lock and room in the writer count (a full count would spill into
        // the reader bits): enter in one swap. Otherwise wait outside.
        if (v < WriterMask && word.compare_exchange_strong(v, v + 1)) {
            Entered();
        } else {
            if (m_Holder.slot != nullptr) m_Holder.slot->Abort();
            WaitAndEnter();
        }
    }
    ~WriteLineLock()
    {
        if (m_Lock != nullptr && m_Inside) Leave();
    }
    WriteLineLock(const WriteLineLock&) = delete;
    WriteLineLock& operator=(const WriteLineLock&) = delete;

    // False only after the wait gave up on holders that never left: the entry is then
    // stored without the lock.
    bool IsHeld() const { return m_Lock == nullptr || m_Inside; }

    // For a writer that takes an all-lock while inside (a snapshot): gives up its share
    // for a while (false when it had none left, having been taken out), and takes it back.
    bool StepOut();
    void StepBackIn();

private:
    void Entered()
    {
        m_Inside = true;
        if (m_Holder.slot != nullptr)
            m_Holder.slot->Commit(Field::Writers, m_Holder.slot->Count(Field::Writers) + 1);
        if (s_StaleWordsKnown.load(std::memory_order_relaxed) != 0) ForgetStaleWord(m_Lock);
    }
    // Takes this writer's share out; false (nothing changed in the end) when it had none.
    bool Leave()
    {
        m_Inside = false;
        auto word = Word(m_Lock);
        if (m_Holder.slot != nullptr) {
            m_Holder.slot->Begin(HolderTable::Op::Leave, Field::Writers);
        } else if (m_Holder.table != nullptr && m_Holder.table->Generation(Field::Writers) != m_Generation) {
            return false; // a repair by time may have taken this share out: leave the word alone
        }
        // One subtraction, as cheap as the entry: only the rare late leaver finds it borrowed
        // from the fields above and adds the unit back at once. Until then the writer count
        // reads full (0xFFFF), a value on which no party enters, takes the all-lock or repairs
        // anything but waits, so the borrow is never acted upon.
        const bool had = (word.fetch_sub(1) & WriterMask) != 0;
        if (!had) word.fetch_add(1);
        if (m_Holder.slot != nullptr) {
            const std::uint32_t count = m_Holder.slot->Count(Field::Writers);
            m_Holder.slot->Commit(Field::Writers, count != 0 ? count - 1 : 0);
        }
        return had;
    }
    void WaitAndEnter();
    static void ForgetStaleWord(const std::uint32_t* lock);

    friend void NameWord(const std::uint32_t* lock, const std::string& name);
    friend bool AttachHolders(const std::uint32_t* lock, void* block, std::size_t size);
    friend void DetachHolders(const std::uint32_t* lock);
    static inline std::atomic<std::uint32_t> s_StaleWordsKnown{0};
    std::uint32_t* m_Lock;
    Holder m_Holder;
    std::uint32_t m_Generation = 0;
    bool m_Inside = false;
};

class ReadLock {
public:
    explicit ReadLock(std::uint32_t* lock);
    ~ReadLock();
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    // True when the lock is held, or when there is no lock word.
    bool IsHeld() const { return m_Held; }

private:
    HVX::Util::SignalDeferral m_Deferral; // first in, last out
    std::uint32_t* m_Lock;
    Holder m_Holder;
    std::uint32_t m_Generation = 0;
    bool m_Held = false;
};

class AllLock {
public:
    explicit AllLock(std::uint32_t* lock);
    ~AllLock();
    AllLock(const AllLock&) = delete;
    AllLock& operator=(const AllLock&) = delete;
    bool IsHeld() const { return m_Held; }

private:
    HVX::Util::SignalDeferral m_Deferral; // first in, last out
    std::uint32_t* m_Lock;
    Holder m_Holder;
    std::uint32_t m_Generation = 0;
    bool m_Held = false;
};

} // namespace HVX::Logging::LineLock
