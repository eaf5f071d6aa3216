// The lock word protocol shared by every process that uses a log:
// bits 0-15 writers, 16-30 readers (0x10000 each), bit 31 an all-lock holder or waiter.
// Every update is a sequentially consistent read-modify-write; waits re-read the word.

#include <mutex>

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

std::atomic_ref<std::uint32_t> Word(std::uint32_t* lock)
{
    return std::atomic_ref<std::uint32_t>(*lock);
}

// The lock word value a writer of this process last gave up on. Until a writer of this process
// registers again, the word holding exactly that value means the same holder that did not
// leave, and waiting again would only stall the product once more. Only the slow path of a
// writer, and the first registration after a give-up, touch it.
class StaleLockWords {
public:
    static bool IsKnown(const std::uint32_t* lock, std::uint32_t value)
    {
        std::lock_guard<std::mutex> hold(Mutex());
        return Known().lock == lock && Known().value == value;
    }
    static void Remember(const std::uint32_t* lock, std::uint32_t value)
    {
        std::lock_guard<std::mutex> hold(Mutex());
        Known() = {lock, value};
    }
    static void Forget()
    {
        std::lock_guard<std::mutex> hold(Mutex());
        Known() = {};
    }

private:
    struct Entry {
        const std::uint32_t* lock = nullptr;
        std::uint32_t value = 0;
    };
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static Entry& Known()
    {
        static Entry entry;
        return entry;
    }
};

// Waits until the bits of mask are clear; false when the bound ran out first.
bool WaitUntilClear(std::atomic_ref<std::uint32_t> word, std::uint32_t mask, BoundedSpin& spin)
{
    while ((word.load() & mask) != 0) {
        if (!spin.Keep()) return false;
    }
    return true;
}

} // namespace

void MemoryLogger::SetLockWaitBound(std::chrono::milliseconds bound)
{
    g_LockWaitBoundMs.store(bound.count());
}

std::chrono::milliseconds MemoryLogger::GetLockWaitBound()
{
    return std::chrono::milliseconds(g_LockWaitBoundMs.load());
}

void MemoryLogger::WriteLineLock::ForgetStaleWord()
{
    s_StaleWordKnown.store(false, std::memory_order_relaxed);
    StaleLockWords::Forget();
}

void MemoryLogger::WriteLineLock::WaitAndRegister()
{
    auto word = Word(m_Lock);
    BoundedSpin spin(GetLockWaitBound());
    std::uint32_t v = word.load();
    bool checked = false;
    std::uint32_t checkedValue = 0;
    for (;;) {
        if (v < WriterMask) {
            if (word.compare_exchange_weak(v, v + 1)) {
                if (s_StaleWordKnown.load(std::memory_order_relaxed)) ForgetStaleWord();
                return;
            }
            continue;
        }
        if (!checked || v != checkedValue) {
            checked = true;
            checkedValue = v;
            if (StaleLockWords::IsKnown(m_Lock, v)) {
                m_Registered = false;
                return;
            }
        }
        if (!spin.Keep()) {
            StaleLockWords::Remember(m_Lock, v);
            s_StaleWordKnown.store(true, std::memory_order_relaxed);
            m_Registered = false;
            return;
        }
        v = word.load();
    }
}

MemoryLogger::ReadLock::ReadLock(std::uint32_t* lock) : m_Lock(lock)
{
    if (m_Lock == nullptr) {
        m_Held = true;
        return;
    }
    auto word = Word(m_Lock);
    BoundedSpin spin(GetLockWaitBound());
    std::uint32_t v = word.load();
    for (;;) {
        if ((v & AllBit) == 0 && (v & ReaderMask) != ReaderMask) {
            if (word.compare_exchange_weak(v, v + OneReader)) break;
            continue;
        }
        if (!spin.Keep()) return;
        v = word.load();
    }
    // Writers already inside finish their entry; one that died inside never does.
    if (!WaitUntilClear(word, WriterMask, spin)) {
        word.fetch_sub(OneReader);
        return;
    }
    m_Held = true;
}

MemoryLogger::ReadLock::~ReadLock()
{
    if (m_Held && m_Lock != nullptr) Word(m_Lock).fetch_sub(OneReader);
}

MemoryLogger::AllLock::AllLock(std::uint32_t* lock) : m_Lock(lock)
{
    if (m_Lock == nullptr) {
        m_Held = true;
        return;
    }
    auto word = Word(m_Lock);
    BoundedSpin spin(GetLockWaitBound());
    std::uint32_t v = word.load();
    for (;;) {
        if ((v & AllBit) == 0) {
            if (word.compare_exchange_weak(v, v | AllBit)) break;
            continue;
        }
        if (!spin.Keep()) return;
        v = word.load();
    }
    // First the writers leave, then the readers that registered before us.
    if (!WaitUntilClear(word, WriterMask, spin) || !WaitUntilClear(word, ReaderMask, spin)) {
        word.fetch_sub(AllBit);
        return;
    }
    m_Held = true;
}

MemoryLogger::AllLock::~AllLock()
{
    if (m_Held && m_Lock != nullptr) Word(m_Lock).fetch_sub(AllBit);
}

} // namespace HVX::Logging
