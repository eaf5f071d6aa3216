#include "Logging/RingFollower/RingFollower.h"

#include <algorithm>
#include <cstring>

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"

namespace HVX::Logging {
namespace {

MemoryLogger::recordHeader ReadHead(const MemoryLogger::recordHeader* record)
{
    MemoryLogger::recordHeader head;
    std::memcpy(&head, record, sizeof head);
    return head;
}

bool Holds(const MemoryLogger::recordHeader* record, const RingPosition& position)
{
    const MemoryLogger::recordHeader head = ReadHead(record);
    return head.timeStamp == position.m_TimeStamp && head.writerThreadId == position.m_ThreadId;
}

// The slot holds an entry other than the position's (an emptied slot is a clear, not this).
bool Replaced(const MemoryLogger::recordHeader* record, const RingPosition& position)
{
    return !Holds(record, position) && ReadHead(record).timeStamp != 0;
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

void RingFollower::SkipToNewest()
{
    if (!m_Logger.IsAttached()) return;
    auto lock = const_cast<MemoryLogger&>(m_Logger).GetAReadLock();
    const std::uint32_t current = m_Logger.GetCurrentIndex();
    const MemoryLogger::recordHeader head = ReadHead(m_Logger.GetSlotByIndex(current));
    m_Position = {true, head.timeStamp, head.writerThreadId, current, m_Logger.GetWriteCount()};
}

RingPosition RingFollower::PositionAfter(const FollowBatch& batch, std::size_t i)
{
    const MemoryLogger::recordHeader head = batch.Head(i);
    return {true, head.timeStamp, head.writerThreadId, batch.m_SlotIndex[i], batch.m_Sequence[i]};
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
    const bool fresh = !m_Position.m_Known;
    std::uint64_t lost = 0;
    std::uint64_t emptied = 0;
    {
        // Writers wait while this is held: only the copying of the new slots happens under it.
        auto lock = const_cast<MemoryLogger&>(m_Logger).GetAReadLock();
        if (!lock.IsHeld()) {
            batch.m_Busy = true;
            return batch;
        }
        const std::uint32_t current = m_Logger.GetCurrentIndex();
        const std::uint32_t writes = m_Logger.GetWriteCount();

        // How many entries were reserved after the position: the window to look at.
        std::uint64_t since = count; // a fresh follower: everything in the ring is new
        if (!fresh) {
            const std::uint32_t slot = m_Position.m_Slot < count ? m_Position.m_Slot : 0;
            const std::uint32_t byIndex = (current + count - slot) % count;
            const std::uint32_t byCount = writes - m_Position.m_Sequence; // wraps like the count
            // Without a count to go by, the indices tell at most one lap, and the position's entry
            // whether the ring went past it.
            const auto byIndexAlone = [&] {
                batch.m_Exact = false;
                return byIndex + (Replaced(m_Logger.GetSlotByIndex(slot), m_Position) ? std::uint64_t{count} : 0);
            };
            if (!m_Logger.KeepsLapCount()) {
                // Written by something that keeps no count.
                since = byIndexAlone();
            } else if (byCount > writes - 1u || (byCount < count && Replaced(m_Logger.GetSlotByIndex(slot), m_Position))) {
                // The log was made anew after the position was taken (it has fewer writes than
                // the position, or the position's slot holds another entry although the ring
                // has not come round to it): all of it is new, and whatever the old one still
                // held is out of reach.
                batch.m_Gap = RingGap::Renewed;
                batch.m_Exact = false;
                since = std::min<std::uint64_t>(writes - 1u, count);
            } else if (byCount % count == byIndex) {
                since = byCount;
            } else {
                // The count moved other than by writes (a whole block imported over this one).
                since = byIndexAlone();
            }
        }
        const std::uint64_t window = std::min<std::uint64_t>(since, count);
        lost = since - window; // reserved after the position, but the ring had no room left

        // Oldest first; empty slots in the window were cleared (or, for a fresh follower,
        // never written).
        const std::uint32_t first = static_cast<std::uint32_t>((current + 1 + count - window % count) % count);
        std::uint64_t consumed = 0;
        batch.m_Slots.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(window, limit)) * slotSize);
        for (; consumed < window && batch.Size() < limit; ++consumed) {
            const std::uint32_t slot = static_cast<std::uint32_t>((first + consumed) % count);
            const MemoryLogger::recordHeader* record = m_Logger.GetSlotByIndex(slot);
            const auto sequence = static_cast<std::uint32_t>(writes - (window - consumed - 1));
            if (ReadHead(record).timeStamp == 0) {
                ++emptied;
                m_Position = {true, 0, 0, slot, sequence};
                continue;
            }
            const auto* bytes = reinterpret_cast<const unsigned char*>(record);
            batch.m_Slots.insert(batch.m_Slots.end(), bytes, bytes + slotSize);
            batch.m_SlotIndex.push_back(slot);
            batch.m_Sequence.push_back(sequence);
            m_Position = PositionAfter(batch, batch.Size() - 1);
        }
        batch.m_More = consumed < window;
        if (!m_Position.m_Known) {
            // An empty ring: stand at its newest slot.
            const MemoryLogger::recordHeader head = ReadHead(m_Logger.GetSlotByIndex(current));
            m_Position = {true, head.timeStamp, head.writerThreadId, current, writes};
        }
    }
    if (!fresh && batch.m_Gap != RingGap::Renewed) lost += emptied;
    if (batch.m_Gap == RingGap::None && lost > 0)
        batch.m_Gap = lost == emptied ? RingGap::Cleared : RingGap::Lapped;
    batch.m_Lost = batch.m_Gap == RingGap::Renewed ? 0 : lost;
    return batch;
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
