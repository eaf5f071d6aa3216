#include "Logging/RingFollower/RingFollower.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"

namespace HVX::Logging {
namespace {

std::atomic<std::int64_t> g_PatienceMs{RingFollower::DefaultUnwrittenSlotPatience.count()};

MemoryLogger::recordHeader ReadHead(const MemoryLogger::recordHeader* record)
{
    MemoryLogger::recordHeader head;
    std::memcpy(&head, record, sizeof head);
    return head;
}

enum class SlotState {
    Holds,    // still the position's entry (or still empty, for a position at an empty slot)
    Replaced, // another entry: the ring came round to it
    Emptied,  // the position's entry is gone and the slot is empty: a clear
};

SlotState Classify(const MemoryLogger::recordHeader* record, const RingPosition& position, std::size_t slotSize)
{
    const MemoryLogger::recordHeader head = ReadHead(record);
    if (position.m_TimeStamp == 0) return head.timeStamp == 0 ? SlotState::Holds : SlotState::Replaced;
    if (head.timeStamp == 0) return SlotState::Emptied;
    const bool same = head.timeStamp == position.m_TimeStamp && head.writerThreadId == position.m_ThreadId &&
                      (position.m_Digest == 0 || RingFollower::SlotDigest(record, slotSize) == position.m_Digest);
    return same ? SlotState::Holds : SlotState::Replaced;
}

} // namespace

MemoryLogger::recordHeader FollowBatch::Head(std::size_t i) const
{
    return ReadHead(Record(i));
}

RingFollower::RingFollower(const MemoryLogger& logger, RingPosition position)
    : m_Logger(logger), m_Position(position)
{
}

std::uint64_t RingFollower::SlotDigest(const MemoryLogger::recordHeader* record, std::size_t slotSize)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < slotSize; ++i) {
        if (i == offsetof(MemoryLogger::recordHeader, unused)) i += sizeof(std::uint16_t); // never written
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash == 0 ? 1 : hash;
}

void RingFollower::SkipToNewest()
{
    if (!m_Logger.IsAttached()) return;
    auto lock = const_cast<MemoryLogger&>(m_Logger).GetAReadLock();
    const std::uint32_t current = m_Logger.GetCurrentIndex();
    const MemoryLogger::recordHeader* record = m_Logger.GetSlotByIndex(current);
    const MemoryLogger::recordHeader head = ReadHead(record);
    const std::size_t slotSize = MemoryLogger::GetSizeOfEntry(m_Logger.GetRecordLength());
    m_Position = {true, head.timeStamp, head.timeStamp == 0 ? 0 : head.writerThreadId, current,
                  m_Logger.GetWriteCount(), head.timeStamp == 0 ? 0 : SlotDigest(record, slotSize),
                  m_Position.m_CountUnreliable};
}

RingPosition RingFollower::PositionAfter(const FollowBatch& batch, std::size_t i)
{
    const MemoryLogger::recordHeader head = batch.Head(i);
    return {true, head.timeStamp, head.writerThreadId, batch.m_SlotIndex[i], batch.m_Sequence[i],
            SlotDigest(batch.Record(i), batch.m_SlotSize), batch.m_CountUnreliable};
}

FollowBatch RingFollower::ReadNew(std::size_t limit)
{
    FollowBatch batch;
    if (!m_Logger.IsAttached()) {
        batch.m_Detached = true;
        return batch;
    }
    const std::uint32_t count = m_Logger.GetRecordCount();
    const std::size_t slotSize = MemoryLogger::GetSizeOfEntry(m_Logger.GetRecordLength());
    batch.m_SlotSize = slotSize;
    limit = std::max<std::size_t>(limit, 1);

    // Writers wait while this is held: only the looking and copying happen under it.
    auto lock = const_cast<MemoryLogger&>(m_Logger).GetAReadLock();
    if (!lock.IsHeld()) {
        batch.m_Busy = true;
        return batch;
    }
    const std::uint32_t current = m_Logger.GetCurrentIndex();
    const std::uint32_t writes = m_Logger.GetWriteCount();
    // A count that never moved although the newest slot holds an entry was not kept by its writers.
    const bool counted = m_Logger.KeepsLapCount() && !m_Position.m_CountUnreliable &&
                         !(writes == 1u && ReadHead(m_Logger.GetSlotByIndex(current)).timeStamp != 0);

    std::uint64_t window = count; // slots ending at the current index that may hold new entries
    std::uint64_t lostBefore = 0; // reserved after the position but before the window
    bool cleared = false;         // the empty slots at the window's start were emptied by a clear
    bool recent = false;          // the position's entry is still there: the window is what came since
    const auto renewed = [&] {
        batch.m_Gap = RingGap::Renewed;
        batch.m_Exact = false;
        m_Position.m_CountUnreliable = false;
        window = count; // all of it is new; a count that is wrong hides nothing
    };
    const auto distrust = [&] {
        if (counted) m_Position.m_CountUnreliable = true;
        batch.m_Exact = false;
    };
    if (!m_Position.m_Known) {
        // Everything in the ring is new.
    } else if (m_Position.m_Slot >= count) {
        // Taken in a ring of another size: not this log.
        batch.m_Gap = RingGap::Renewed;
        batch.m_Exact = false;
    } else {
        const std::uint32_t slot = m_Position.m_Slot;
        const std::uint32_t byIndex = (current + count - slot) % count;
        const std::uint32_t byCount = writes - m_Position.m_Sequence; // wraps like the count
        const bool agrees = counted && byCount % count == byIndex && byCount <= writes - 1u;
        SlotState state = Classify(m_Logger.GetSlotByIndex(slot), m_Position, slotSize);
        if (state == SlotState::Emptied) {
            // A clear leaves the slots between the index and the position empty; an entry
            // there means the ring came round, and the position's slot got an entry written
            // with stamp 0 (or was damaged).
            for (std::uint32_t k = (current + 1) % count; k != slot; k = (k + 1) % count)
                if (ReadHead(m_Logger.GetSlotByIndex(k)).timeStamp != 0) {
                    state = SlotState::Replaced;
                    break;
                }
        }
        switch (state) {
        case SlotState::Holds:
            recent = true;
            window = byIndex;
            if (counted && byCount != byIndex) m_Position.m_CountUnreliable = true;
            break;
        case SlotState::Replaced:
            if (counted && (byCount > writes - 1u || byCount < count)) {
                // The log has fewer writes than the position, or its count says the ring has not
                // come round, yet the slot holds another entry: made anew since.
                renewed();
            } else if (agrees) {
                lostBefore = byCount - count;
            } else {
                distrust();
                lostBefore = byIndex;
            }
            break;
        case SlotState::Emptied:
            cleared = true;
            if (counted && byCount > writes - 1u) {
                renewed();
            } else if (agrees) {
                window = std::min<std::uint64_t>(byCount, count);
                lostBefore = byCount - window;
            } else {
                distrust();
                window = byIndex;
            }
            // The clear is counted once: from now on the position stands at an empty slot.
            m_Position.m_TimeStamp = 0;
            m_Position.m_ThreadId = 0;
            m_Position.m_Digest = 0;
            break;
        }
    }
    batch.m_CountUnreliable = m_Position.m_CountUnreliable;

    // Oldest first. Empty slots are skipped: at the window's start after a clear they are the
    // cleared ones, elsewhere slots reserved but never written.
    const std::uint32_t first = static_cast<std::uint32_t>((current + 1 + count - window % count) % count);
    // An empty slot among those that came since the position was reserved by a writer that may
    // still be at it. (Elsewhere, in a whole ring read from its oldest slot, it is skipped.)
    std::uint64_t emptied = 0;
    std::uint64_t consumed = 0;
    batch.m_Slots.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(window, limit)) * slotSize);
    for (; consumed < window && batch.Size() < limit; ++consumed) {
        const std::uint32_t slot = static_cast<std::uint32_t>((first + consumed) % count);
        const MemoryLogger::recordHeader* record = m_Logger.GetSlotByIndex(slot);
        if (ReadHead(record).timeStamp == 0) {
            if (cleared && batch.Size() == 0) {
                ++emptied;
                continue;
            }
            if (recent && consumed + 1 < window && !GivesUpOn(slot)) {
                batch.m_Waiting = true; // its writer may be at it: look again next time
                break;
            }
            continue;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(record);
        batch.m_Slots.insert(batch.m_Slots.end(), bytes, bytes + slotSize);
        batch.m_SlotIndex.push_back(slot);
        batch.m_Sequence.push_back(static_cast<std::uint32_t>(writes - (window - consumed - 1)));
    }
    batch.m_More = consumed < window && !batch.m_Waiting;
    if (!batch.m_Waiting) m_Waiting = false;
    // The digest is of the last slot handed over only: one per batch, not one per slot.
    if (batch.Size() > 0) m_Position = PositionAfter(batch, batch.Size() - 1);
    if (!m_Position.m_Known && !batch.m_Waiting) {
        // An empty ring: stand at its newest slot, as found empty.
        m_Position = {true, 0, 0, current, writes, 0, m_Position.m_CountUnreliable};
    }

    if (batch.m_Gap == RingGap::Renewed) return batch;
    batch.m_Lost = lostBefore + emptied;
    if (batch.m_Lost > 0) batch.m_Gap = cleared ? RingGap::Cleared : RingGap::Lapped;
    else batch.m_Exact = true;
    return batch;
}

void RingFollower::SetUnwrittenSlotPatience(std::chrono::milliseconds patience)
{
    g_PatienceMs.store(patience.count());
}

bool RingFollower::GivesUpOn(std::uint32_t slot)
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_Waiting || m_WaitedSlot != slot) {
        m_Waiting = true;
        m_WaitedSlot = slot;
        m_WaitedSince = now;
    }
    if (now - m_WaitedSince < std::chrono::milliseconds(g_PatienceMs.load())) return false;
    m_Waiting = false;
    return true;
}

std::string RecordText(const MemoryLogger& logger, const MemoryLogger::recordHeader* record)
{
    if (record == nullptr) return {};
    if (const auto* encrypted = dynamic_cast<const EncryptedMemoryLogger*>(&logger))
        return encrypted->DecipherText(record);
    const char* text = reinterpret_cast<const char*>(record) + sizeof(MemoryLogger::recordHeader);
    return std::string(text, ::strnlen(text, logger.GetRecordLength()));
}

} // namespace HVX::Logging
