#include <algorithm>
#include <chrono>

#include "Logging/LineLock/LineLock.h"
#include "Logging/LineLock/LockWords.h"
#include "Logging/LineLock/Repair.h"
#include "Logging/LineLock/SpinWait.h"

namespace HVX::Logging::LineLock {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a waiter goes on after a repair for what is left (live parties leave at once).
milliseconds Grace()
{
    return std::clamp(Bound() / 50, milliseconds(5), milliseconds(100));
}

milliseconds Remaining(Clock::time_point deadline)
{
    const auto now = Clock::now();
    return now >= deadline ? milliseconds(0) : std::chrono::duration_cast<milliseconds>(deadline - now);
}

// When a waiter next looks at the registrations for holders that are gone: soon after the
// wait starts (a live holder has left by then), then now and then.
class EvidenceClock {
public:
    explicit EvidenceClock(bool useful) : m_Useful(useful), m_Next(Clock::now() + std::chrono::milliseconds(1)) {}
    bool Due()
    {
        if (!m_Useful) return false;
        const auto now = Clock::now();
        if (now < m_Next) return false;
        m_Next = now + std::chrono::milliseconds(20);
        return true;
    }

private:
    bool m_Useful;
    Clock::time_point m_Next;
};

// Waits until no bit of blocking is set in the word (and the field fullMask names is not
// full); v then holds the value seen. Registered holders that are gone are taken out as soon
// as they are seen; a wait that runs out (after limit) takes out the shares of the blocking
// and watched fields that never left and nobody alive explains (only when allowed: a wait cut
// short has not watched for long enough), then goes on for a moment for what is left. False
// when the wait ran out with the word still blocked.
bool WaitUntilFree(std::uint32_t* lock, std::uint32_t blocking, std::uint32_t fullMask, std::uint32_t watched,
                   milliseconds limit, bool mayRepairByTime, std::uint32_t& v)
{
    auto word = Word(lock);
    const auto blocked = [&](std::uint32_t value) {
        return (value & blocking) != 0 || (fullMask != 0 && (value & fullMask) == fullMask);
    };
    v = word.load();
    if (!blocked(v)) return true;
    StuckShares stuck(blocking | watched, fullMask & ~watched);
    BoundedWait wait(limit);
    EvidenceClock evidence(LockWords::Instance().TableOf(lock) != nullptr);
    bool repaired = false;
    for (;;) {
        stuck.See(v);
        if (!wait.Keep()) {
            v = word.load();
            if (!blocked(v)) return true;
            if (repaired) return false;
            repaired = true;
            const RepairResult r =
                mayRepairByTime ? TakeOutStuck(lock, stuck, limit) : (TakeOutGone(lock) ? RepairResult::Repaired : RepairResult::Nothing);
            if (r != RepairResult::Repaired) return false;
            wait = BoundedWait(Grace());
        } else if (evidence.Due()) {
            TakeOutGone(lock);
        }
        v = word.load();
        if (!blocked(v)) return true;
    }
}

// Takes one unit out of a field, never below zero (that unit may already have been taken
// out as left behind).
void LeaveField(std::uint32_t* lock, Field field)
{
    auto word = Word(lock);
    const std::uint32_t mask = FieldMask[static_cast<unsigned>(field)];
    const std::uint32_t unit = FieldUnit[static_cast<unsigned>(field)];
    std::uint32_t v = word.load();
    while ((v & mask) >= unit)
        if (word.compare_exchange_weak(v, v - unit)) return;
}

// One try to add unit to the word from v, registered.
bool EnterFrom(std::uint32_t* lock, const Holder& holder, Field field, std::uint32_t& v, std::uint32_t added)
{
    if (holder.slot != nullptr) holder.slot->Begin(HolderTable::Op::Enter, field);
    if (Word(lock).compare_exchange_strong(v, v + added)) {
        if (holder.slot != nullptr) holder.slot->Commit(field, holder.slot->Count(field) + 1);
        return true;
    }
    if (holder.slot != nullptr) holder.slot->Abort();
    return false;
}

// Leaves a field: registered, or, unregistered, only when no repair by time of that field
// happened since the share was taken (it may then have been this one).
void LeaveShare(std::uint32_t* lock, const Holder& holder, Field field, std::uint32_t generation)
{
    if (holder.slot != nullptr) {
        holder.slot->Begin(HolderTable::Op::Leave, field);
        LeaveField(lock, field);
        const std::uint32_t count = holder.slot->Count(field);
        holder.slot->Commit(field, count != 0 ? count - 1 : 0);
        return;
    }
    if (holder.table != nullptr && holder.table->Generation(field) != generation) return;
    LeaveField(lock, field);
}

std::uint32_t GenerationFor(const Holder& holder, Field field)
{
    return holder.slot == nullptr && holder.table != nullptr ? holder.table->Generation(field) : 0;
}

} // namespace

void NameWord(const std::uint32_t* lock, const std::string& name)
{
    LockWords::Instance().Name(lock, name, WriteLineLock::s_StaleWordsKnown);
}

bool AttachHolders(const std::uint32_t* lock, void* block, std::size_t size)
{
    return LockWords::Instance().Attach(lock, block, size, WriteLineLock::s_StaleWordsKnown);
}

void DetachHolders(const std::uint32_t* lock)
{
    LockWords::Instance().Detach(lock, WriteLineLock::s_StaleWordsKnown);
}

void WriteLineLock::ForgetStaleWord(const std::uint32_t* lock)
{
    LockWords::Instance().ForgetStale(lock, s_StaleWordsKnown);
}

bool WriteLineLock::StepOut()
{
    if (m_Lock == nullptr || !m_Inside) return false;
    return Leave();
}

void WriteLineLock::StepBackIn()
{
    if (m_Lock == nullptr) return;
    if (m_Holder.slot != nullptr) m_Holder.slot->Begin(HolderTable::Op::Enter, Field::Writers);
    else m_Generation = GenerationFor(m_Holder, Field::Writers);
    Word(m_Lock).fetch_add(1);
    if (m_Holder.slot != nullptr) m_Holder.slot->Commit(Field::Writers, m_Holder.slot->Count(Field::Writers) + 1);
    m_Inside = true;
}

void WriteLineLock::WaitAndEnter()
{
    auto word = Word(m_Lock);
    const auto bound = Bound();
    // Writers do not wait on writers: a writer count only counts as stuck when full.
    // While a reader or all-lock holder stays no one can enter, so a dead one leaves the word
    // as it is; a word that changed (writers let in between snapshots or clears) had live
    // holders, which a writer must never take out: that would let it write into a copy.
    StuckShares stuck(ReaderMask | AllBit, WriterMask, true);
    BoundedWait wait(bound);
    EvidenceClock evidence(m_Holder.table != nullptr);
    bool repaired = false;
    bool checked = false;
    std::uint32_t checkedValue = 0;
    std::uint32_t v = word.load();
    for (;;) {
        if (v < WriterMask) {
            if (m_Holder.slot == nullptr) m_Generation = GenerationFor(m_Holder, Field::Writers);
            if (EnterFrom(m_Lock, m_Holder, Field::Writers, v, OneWriter)) {
                m_Inside = true;
                if (s_StaleWordsKnown.load(std::memory_order_relaxed) != 0) ForgetStaleWord(m_Lock);
                return;
            }
            continue;
        }
        if (!checked || v != checkedValue) {
            checked = true;
            checkedValue = v;
            if (LockWords::Instance().IsStale(m_Lock, v)) return;
        }
        stuck.See(v);
        if (!wait.Keep()) {
            if (!repaired) {
                // What never left is taken out; live holders that kept the writer out (a
                // line of them, a stopped one, or a word that kept changing) get one more
                // bound to let it in, as an entry stored without the lock could be torn by a
                // snapshot or clear.
                TakeOutStuck(m_Lock, stuck, bound);
                repaired = true;
                wait = BoundedWait(bound);
                stuck = StuckShares(ReaderMask | AllBit, WriterMask, true);
            } else {
                LockWords::Instance().RememberStale(m_Lock, word.load(), s_StaleWordsKnown);
                return;
            }
        } else if (evidence.Due()) {
            TakeOutGone(m_Lock);
        }
        v = word.load();
    }
}

ReadLock::ReadLock(std::uint32_t* lock) : m_Deferral(lock != nullptr), m_Lock(lock)
{
    if (m_Lock == nullptr) {
        m_Held = true;
        return;
    }
    m_Holder = HolderFor(m_Lock);
    const auto deadline = Clock::now() + Bound();
    std::uint32_t v = 0;
    do {
        // A pending all-lock keeps new readers out; so does a full reader count. Writers
        // cannot enter meanwhile, so those that stay all that time are watched too.
        if (!WaitUntilFree(m_Lock, AllBit, ReaderMask, WriterMask, std::max(Remaining(deadline), Grace()),
                           Remaining(deadline) >= HoldingBound(), v))
            return;
        m_Generation = GenerationFor(m_Holder, Field::Readers);
    } while (!EnterFrom(m_Lock, m_Holder, Field::Readers, v, OneReader));
    // Writers already inside finish their entry; one that died inside never does.
    const auto left = std::min(HoldingBound(), Remaining(deadline));
    if (!WaitUntilFree(m_Lock, WriterMask, 0, 0, std::max(left, Grace()), left >= HoldingBound(), v)) {
        LeaveShare(m_Lock, m_Holder, Field::Readers, m_Generation);
        return;
    }
    m_Held = true;
}

ReadLock::~ReadLock()
{
    if (m_Held && m_Lock != nullptr) LeaveShare(m_Lock, m_Holder, Field::Readers, m_Generation);
}

AllLock::AllLock(std::uint32_t* lock) : m_Deferral(lock != nullptr), m_Lock(lock)
{
    if (m_Lock == nullptr) {
        m_Held = true;
        return;
    }
    m_Holder = HolderFor(m_Lock);
    const auto deadline = Clock::now() + Bound();
    std::uint32_t v = 0;
    do {
        // A full writer count is a late writer's leave being undone (WriteLineLock::Leave):
        // the bit it borrowed from must not be taken for free. While another all-lock is
        // pending nobody enters, so every field that stays all that time is watched.
        if (!WaitUntilFree(m_Lock, AllBit, WriterMask, WriterMask | ReaderMask, std::max(Remaining(deadline), Grace()),
                           Remaining(deadline) >= HoldingBound(), v))
            return;
        m_Generation = GenerationFor(m_Holder, Field::All);
    } while (!EnterFrom(m_Lock, m_Holder, Field::All, v, AllBit));
    // No writer or reader enters any more: those inside leave (a snapshot's writer count
    // comes back only from the holder itself).
    const auto left = std::min(HoldingBound(), Remaining(deadline));
    if (!WaitUntilFree(m_Lock, WriterMask | ReaderMask, 0, 0, std::max(left, Grace()), left >= HoldingBound(), v)) {
        LeaveShare(m_Lock, m_Holder, Field::All, m_Generation);
        return;
    }
    m_Held = true;
}

AllLock::~AllLock()
{
    if (m_Held && m_Lock != nullptr) LeaveShare(m_Lock, m_Holder, Field::All, m_Generation);
}

} // namespace HVX::Logging::LineLock
