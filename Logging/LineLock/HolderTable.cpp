/*
 * Keeps a table in shared memory of which thread holds which shares of a lock word, and uses it to
 * mend the word when a process dies. Bind checks and aligns the block and has to succeed first;
 * Claim and Release then hand slots to threads, TakeCensus only reads, and ReapGone takes the
 * shares of dead processes out through Reap. The owner field of a slot decides between processes:
 * a slot is taken by a compare-and-swap on it, and a release store publishes what was written
 * meanwhile.
 */
#include "Logging/LineLock/HolderTable.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <vector>

namespace HVX::Logging::LineLock {
namespace {

constexpr std::size_t LayoutOffset = 0;
constexpr std::size_t GenerationOffset = 4;
// Bounds the retries of TakeCensus, which could otherwise go on for as long as other threads keep
// entering and leaving.
constexpr unsigned CensusTries = 8;
// A reaper takes a slot apart in microseconds; a mark older than this was left by one that died.
constexpr std::uint32_t AbandonedMarkMs = 10000;

// Only the low 32 bits are kept, so the value wraps after about 49.7 days. Elapsed time is
// therefore an unsigned difference: 5 - 0xFFFFFFFB gives 10.
std::uint32_t MonotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(t.tv_nsec) / 1000000u);
}

bool IsThreadOwner(std::uint32_t owner)
{
    return owner != 0 && (owner & (HolderTable::ReapMark | HolderTable::ClaimMark)) == 0;
}

// Undoes the packing of Slot::Begin: sequence 7, Leave and field 1 make (7 << 4) | (2 << 2) | 1 =
// 121, and (121 >> 2) & 3 gives 2, which is Leave.
HolderTable::Op OpOf(std::uint32_t state)
{
    return static_cast<HolderTable::Op>((state >> 2) & 3u);
}

// Two bits can also read 3, which names no field, so callers compare the result with FieldCount
// before they index with it.
unsigned FieldOf(std::uint32_t state)
{
    return state & 3u;
}

const char* FieldName(unsigned f, std::uint32_t n)
{
    static constexpr const char* One[FieldCount] = {"writer", "reader", "all-lock holder"};
    static constexpr const char* Many[FieldCount] = {"writers", "readers", "all-lock holders"};
    return n == 1 ? One[f] : Many[f];
}

// Liveness of each process met in one look at the table, asked of /proc once.
class LivenessCache {
public:
    // Matches on all three parts, because a pid alone may have been given to a later process.
    // Callers make a new cache for each look, so that an answer is not kept beyond it.
    Liveness Of(const ProcessIdentity& p)
    {
        for (const auto& e : m_Seen)
            if (e.first.pid == p.pid && e.first.startTime == p.startTime && e.first.pidNamespace == p.pidNamespace)
                return e.second;
        const Liveness l = LivenessOf(p);
        m_Seen.emplace_back(p, l);
        return l;
    }

private:
    std::vector<std::pair<ProcessIdentity, Liveness>> m_Seen;
};

} // namespace

bool HolderTable::Bind(void* block, std::size_t size)
{
    // Unbinds first, so that each early return below leaves the table unbound even if it was bound
    // before.
    m_Header = nullptr;
    m_Slots = nullptr;
    m_SlotCount = 0;
    if (block == nullptr || size < HeaderSize + SlotSize) return false;
    auto* bytes = static_cast<unsigned char*>(block);
    // The 32-bit atomics used on the block need 4-byte alignment.
    if (reinterpret_cast<std::uintptr_t>(bytes) % 4 != 0) return false;
    std::atomic_ref<std::uint32_t> layout(*reinterpret_cast<std::uint32_t*>(bytes + LayoutOffset));
    std::uint32_t found = 0;
    // A failed swap puts the present value in found. When two processes bind a new block at once,
    // one stamps it and the other finds LayoutVersion and goes on.
    if (!layout.compare_exchange_strong(found, LayoutVersion) && found != LayoutVersion) return false;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(bytes + HeaderSize);
    // Rounds the address, not the offset, up to a slot boundary: a block at 0x1004 has its header
    // end at 0x1044, the first slot at 0x1080 and skip = 124.
    const std::uintptr_t aligned = (first + SlotSize - 1) / SlotSize * SlotSize;
    const std::size_t skip = aligned - reinterpret_cast<std::uintptr_t>(bytes);
    // Checked again because aligning may have used up the room for the slot; it also keeps size -
    // skip below from wrapping.
    if (skip + SlotSize > size) return false;
    m_Header = bytes;
    m_Slots = bytes + skip;
    m_SlotCount = static_cast<std::uint32_t>(std::min<std::size_t>(MaxSlots, (size - skip) / SlotSize));
    return true;
}

// The 64-bit values are stored as two halves, since the block promises only 4-byte alignment. The
// loads are relaxed: callers load the owner first and go on only if it is a plain thread id, which
// Claim stores last.
ProcessIdentity HolderTable::IdentityOf(const Slot& slot)
{
    ProcessIdentity p;
    p.pid = slot.At(Slot::PidOffset).load(std::memory_order_relaxed);
    p.startTime = slot.At(Slot::StartOffset).load(std::memory_order_relaxed) |
                  std::uint64_t{slot.At(Slot::StartOffset + 4).load(std::memory_order_relaxed)} << 32;
    p.pidNamespace = slot.At(Slot::NamespaceOffset).load(std::memory_order_relaxed) |
                     std::uint64_t{slot.At(Slot::NamespaceOffset + 4).load(std::memory_order_relaxed)} << 32;
    return p;
}

HolderTable::Slot* HolderTable::Claim()
{
    if (!IsBound()) return nullptr;
    const ProcessIdentity& self = OwnIdentity();
    const std::uint32_t tid = OwnThreadId();
    // The second pass exists to pick up slots that the first one freed.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t i = 0; i < m_SlotCount; ++i) {
            Slot& s = SlotAt(i);
            // Marked while it is stamped, so that nobody judges it by the last owner's identity.
            std::uint32_t owner = 0;
            if (!s.At(Slot::OwnerOffset).compare_exchange_strong(owner, ClaimMark | tid)) continue;
            s.At(Slot::PidOffset).store(self.pid, std::memory_order_relaxed);
            s.At(Slot::StartOffset).store(static_cast<std::uint32_t>(self.startTime), std::memory_order_relaxed);
            s.At(Slot::StartOffset + 4).store(static_cast<std::uint32_t>(self.startTime >> 32), std::memory_order_relaxed);
            s.At(Slot::NamespaceOffset).store(static_cast<std::uint32_t>(self.pidNamespace), std::memory_order_relaxed);
            s.At(Slot::NamespaceOffset + 4).store(static_cast<std::uint32_t>(self.pidNamespace >> 32), std::memory_order_relaxed);
            for (unsigned f = 0; f < FieldCount; ++f) s.At(Slot::CountOffset + std::size_t{4} * f).store(0, std::memory_order_relaxed);
            // Clears the operation but moves the sequence on, so a census notices a slot that was
            // released and claimed again by the same thread.
            s.Abort();
            // Has to come last: whoever loads this thread id also sees the identity and the zero
            // counts stored above.
            s.At(Slot::OwnerOffset).store(tid, std::memory_order_release);
            return &s;
        }
        // Full: free the slots of processes that are gone and hold nothing, then look again.
        LivenessCache liveness;
        for (std::uint32_t i = 0; i < m_SlotCount; ++i) {
            Slot& s = SlotAt(i);
            std::uint32_t owner = s.At(Slot::OwnerOffset).load();
            if (!IsThreadOwner(owner)) continue;
            const std::uint32_t state = s.At(Slot::StateOffset).load(std::memory_order_acquire);
            // A slot with shares or an unfinished operation is left for ReapGone, because there is
            // no lock word here to take the shares out of.
            bool empty = OpOf(state) == Op::None;
            for (unsigned f = 0; f < FieldCount; ++f) empty = empty && s.Count(static_cast<Field>(f)) == 0;
            if (empty && liveness.Of(IdentityOf(s)) == Liveness::Gone)
                s.At(Slot::OwnerOffset).compare_exchange_strong(owner, 0);
        }
    }
    return nullptr;
}

void HolderTable::Release(Slot* slot)
{
    if (slot == nullptr) return;
    for (unsigned f = 0; f < FieldCount; ++f)
        if (slot->Count(static_cast<Field>(f)) != 0) return; // a share is still held: its process keeps it
    // An unconditional store, so only the slot's own thread may call this. The old identity may
    // stay, as Claim overwrites it before it publishes a new owner.
    slot->At(Slot::OwnerOffset).store(0, std::memory_order_release);
}

std::uint32_t HolderTable::Generation(Field field) const
{
    return HeaderAt(GenerationOffset + std::size_t{4} * static_cast<unsigned>(field)).load(std::memory_order_acquire);
}

// Each field touched goes up by one, however many shares are taken: 0x10002 (one reader, two
// writers) raises the reader and writer generations once each.
void HolderTable::RaiseGenerations(std::uint32_t amount)
{
    for (unsigned f = 0; f < FieldCount; ++f)
        if ((amount & FieldMask[f]) != 0) HeaderAt(GenerationOffset + std::size_t{4} * f).fetch_add(1);
}

// Leaves census untouched when it returns false, which it also does for an unbound table.
bool HolderTable::TakeCensus(std::uint32_t* lock, Census& census) const
{
    if (!IsBound()) return false;
    auto word = Word(lock);
    std::vector<std::array<std::uint32_t, 2 + FieldCount>> seen(m_SlotCount);
    for (unsigned attempt = 0; attempt < CensusTries; ++attempt) {
        const std::uint32_t before = word.load();
        for (std::uint32_t i = 0; i < m_SlotCount; ++i) {
            const Slot& s = SlotAt(i);
            seen[i][0] = s.At(Slot::OwnerOffset).load();
            seen[i][1] = s.At(Slot::StateOffset).load(std::memory_order_acquire);
            for (unsigned f = 0; f < FieldCount; ++f) seen[i][2 + f] = s.Count(static_cast<Field>(f));
        }
        const std::uint32_t after = word.load();
        // An equal word is not enough: it may have gone from 1 to 2 and back. The sequence in the
        // state gives such a pair away, as each Begin and Commit moves it on.
        bool steady = before == after;
        for (std::uint32_t i = 0; steady && i < m_SlotCount; ++i)
            steady = SlotAt(i).At(Slot::OwnerOffset).load() == seen[i][0] &&
                     SlotAt(i).At(Slot::StateOffset).load(std::memory_order_acquire) == seen[i][1];
        if (!steady) continue;

        census = Census{};
        census.word = after;
        LivenessCache liveness;
        for (std::uint32_t i = 0; i < m_SlotCount; ++i) {
            if (!IsThreadOwner(seen[i][0])) continue; // free, or being taken apart
            const Op op = OpOf(seen[i][1]);
            std::uint32_t held[FieldCount];
            bool any = op == Op::Enter;
            for (unsigned f = 0; f < FieldCount; ++f) {
                held[f] = seen[i][2 + f];
                any = any || held[f] != 0;
            }
            // Slots that hold nothing are passed over before their process is looked up.
            if (!any || liveness.Of(IdentityOf(SlotAt(i))) == Liveness::Gone) continue;
            // An Enter in progress counts as a share already held, so one writer plus an Enter
            // gives 2; a Leave in progress still counts its share.
            if (op == Op::Enter && FieldOf(seen[i][1]) < FieldCount) ++held[FieldOf(seen[i][1])];
            for (unsigned f = 0; f < FieldCount; ++f) {
                // Counts are untrusted: a count beyond the field's room explains the whole field.
                const std::uint32_t room = FieldMask[f] / FieldUnit[f];
                // Both terms are at most room, so the sum cannot overflow before it is clamped.
                census.live[f] = std::min(room, census.live[f] + std::min(held[f], room));
            }
        }
        return true;
    }
    return false;
}

std::uint32_t HolderTable::ReapGone(std::uint32_t* lock, std::string& what, std::uint32_t& before)
{
    what.clear();
    std::uint32_t after = Word(lock).load();
    before = after;
    if (!IsBound()) return after;
    LivenessCache liveness;
    const std::uint32_t now = MonotonicMs();
    // The top bit tells a reaper from a thread id: pid 4711 gives 0x80001267.
    const std::uint32_t mark = ReapMark | (OwnIdentity().pid & ~ReapMark);
    struct Taken {
        std::uint32_t pid;
        std::uint32_t count[FieldCount];
    };
    std::vector<Taken> byProcess;
    bool first = true;
    for (std::uint32_t i = 0; i < m_SlotCount; ++i) {
        Slot& s = SlotAt(i);
        std::uint32_t owner = s.At(Slot::OwnerOffset).load();
        if (owner == 0) continue;
        if ((owner & ReapMark) != 0) {
            // A reaper that died halfway: what the slot still lists is left to the rule by time.
            if (now - s.At(Slot::MarkedOffset).load(std::memory_order_relaxed) > AbandonedMarkMs) {
                for (unsigned f = 0; f < FieldCount; ++f) s.At(Slot::CountOffset + std::size_t{4} * f).store(0, std::memory_order_relaxed);
                s.Abort();
                s.At(Slot::OwnerOffset).compare_exchange_strong(owner, 0);
            }
            continue;
        }
        if (!IsThreadOwner(owner)) continue; // being stamped by its new owner
        const ProcessIdentity who = IdentityOf(s);
        if (liveness.Of(who) != Liveness::Gone) continue;
        // Of several reapers that judged the same owner, one wins this swap, so the slot's shares
        // are taken out once.
        if (!s.At(Slot::OwnerOffset).compare_exchange_strong(owner, mark)) continue;
        s.At(Slot::MarkedOffset).store(now, std::memory_order_relaxed);
        std::uint32_t was = 0;
        std::uint32_t taken[FieldCount] = {};
        Reap(lock, s, taken, was, after);
        // Nothing was taken out, so the slot is freed without a report.
        if (was == after) continue;
        if (first) {
            before = was;
            first = false;
        }
        // Each thread has its own slot, so a process may turn up several times; two slots with one
        // writer each are reported as 2 writers.
        auto it = std::find_if(byProcess.begin(), byProcess.end(), [&](const Taken& t) { return t.pid == who.pid; });
        if (it == byProcess.end()) it = byProcess.insert(byProcess.end(), Taken{who.pid, {}});
        for (unsigned f = 0; f < FieldCount; ++f) it->count[f] += taken[f];
    }
    for (const Taken& t : byProcess) {
        if (!what.empty()) what += ", ";
        bool any = false;
        for (unsigned f = 0; f < FieldCount; ++f) {
            if (t.count[f] == 0) continue;
            if (any) what += " and ";
            what += std::to_string(t.count[f]) + " " + FieldName(f, t.count[f]);
            any = true;
        }
        what += " of process " + std::to_string(t.pid) + ", which is gone";
    }
    return after;
}

// The caller must already have put its mark in the owner field. The slot's process is gone, so its
// state and counts no longer move.
void HolderTable::Reap(std::uint32_t* lock, Slot& slot, std::uint32_t (&taken)[FieldCount], std::uint32_t& before,
                       std::uint32_t& after)
{
    const std::uint32_t state = slot.At(Slot::StateOffset).load(std::memory_order_acquire);
    std::uint32_t certain[FieldCount];
    for (unsigned f = 0; f < FieldCount; ++f) certain[f] = slot.Count(static_cast<Field>(f));
    // A leave under way may or may not have reached the word: that one share is not certain.
    if (OpOf(state) == Op::Leave && FieldOf(state) < FieldCount && certain[FieldOf(state)] != 0)
        --certain[FieldOf(state)];

    auto word = Word(lock);
    std::uint32_t v = word.load();
    for (;;) {
        std::uint32_t amount = 0;
        for (unsigned f = 0; f < FieldCount; ++f) {
            const std::uint32_t inWord = (v & FieldMask[f]) / FieldUnit[f];
            // Never more than the word holds, so no field borrows from the next: with 3 writers
            // registered and a word of 0x10001, one writer is taken.
            taken[f] = std::min(inWord, certain[f]);
            amount += taken[f] * FieldUnit[f];
        }
        // A failed swap reloads v, and the amounts are worked out again from it. With nothing to
        // take the word is not written, and before equals after.
        if (amount == 0 || word.compare_exchange_strong(v, v - amount)) {
            before = v;
            after = v - amount;
            break;
        }
    }
    for (unsigned f = 0; f < FieldCount; ++f) slot.At(Slot::CountOffset + std::size_t{4} * f).store(0, std::memory_order_relaxed);
    slot.Abort();
    // Freed only after the word has changed and the counts are cleared; sooner, a new owner could
    // have its own registration wiped.
    slot.At(Slot::OwnerOffset).store(0, std::memory_order_release);
}

} // namespace HVX::Logging::LineLock
