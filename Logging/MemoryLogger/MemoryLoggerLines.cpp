// Walking the ring once in age order and handing each entry's line to a batched writer.

#include <cstring>

#include "Logging/MemoryLogger/FormattedLineWriter.h"
#include "Logging/MemoryLogger/LogAssert.h"
#include "Logging/MemoryLogger/MemoryLogger.h"

namespace HVX::Logging {
namespace {

// The slots come from a large mapping that is rarely in cache: the walk asks for the one this
// many entries ahead (its head and the start of its text) while the current one is formatted.
constexpr std::uint32_t PrefetchDistance = 8;

bool HoldsEntry(const MemoryLogger::recordHeader* record)
{
    std::int64_t timeStamp;
    std::memcpy(&timeStamp, record, sizeof timeStamp);
    return timeStamp != 0;
}

} // namespace

std::uint32_t MemoryLogger::FirstPositionWithData(std::uint32_t first, std::uint32_t end) const
{
    if (end > m_RecordCount) end = m_RecordCount;
    if (first >= end) return end;
    std::uint32_t slot = SlotIndexOfPosition(first);
    for (std::uint32_t p = first; p < end; ++p) {
        if (HoldsEntry(SlotAt(slot))) return p;
        if (++slot == m_RecordCount) slot = 0;
    }
    return end;
}

bool MemoryLogger::AddLinesTo(FormattedLineWriter& out, std::uint32_t first, std::uint32_t end)
{
    if (!IsAttached()) return true;
    if (end > m_RecordCount) end = m_RecordCount;
    if (first >= end) return true;
    return AddSlotLinesTo(out, SlotIndexOfPosition(first), end - first);
}

bool MemoryLogger::AddSlotLinesTo(FormattedLineWriter& out, std::uint32_t firstSlot, std::uint32_t count)
{
    if (!IsAttached()) return true;
    HVX_LOG_ASSERT(out.RecordLength() == m_RecordLength);
    if (firstSlot >= m_RecordCount) return true;
    if (count > m_RecordCount) count = m_RecordCount;
    // A derived logger has its own line form, which only its virtual gives.
    const bool plainLines = HasPlainEntries();
    std::uint32_t slot = firstSlot;
    std::uint32_t ahead = slot + PrefetchDistance;
    if (ahead >= m_RecordCount) ahead -= m_RecordCount;
    for (std::uint32_t p = 0; p < count; ++p) {
        const recordHeader* record = SlotAt(slot);
        const char* next = reinterpret_cast<const char*>(SlotAt(ahead));
        __builtin_prefetch(next);
        __builtin_prefetch(next + 64);
        if (HoldsEntry(record)) {
            if (plainLines) {
                if (!out.AddLine(record)) return false;
            } else {
                const HVX::Util::ByteBuffer line = GetFormattedBufferFromRecord(record);
                if (!out.AddBytes(reinterpret_cast<const char*>(line.GetAddress()), line.GetSize())) return false;
            }
        }
        if (++slot == m_RecordCount) slot = 0;
        if (++ahead == m_RecordCount) ahead = 0;
    }
    return true;
}

} // namespace HVX::Logging
