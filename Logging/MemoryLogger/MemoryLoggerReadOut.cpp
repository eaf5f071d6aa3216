// Reading entries back in age order and formatting them as lines.

#include <cstring>
#include <ostream>

#include "Logging/MemoryLogger/FormattedLine.h"
#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/MemoryLogger/MemoryLogger.h"

namespace HVX::Logging {
namespace {

constexpr std::size_t RecordHeaderSize = sizeof(MemoryLogger::recordHeader);

// Works on a local copy of the head, so the fields a caller uses come from one read of the slot
// and not from repeated looks at memory that writers share.
MemoryLogger::recordHeader ReadHead(const MemoryLogger::recordHeader* record)
{
    MemoryLogger::recordHeader head;
    std::memcpy(&head, record, sizeof head);
    return head;
}

const char* TextOf(const MemoryLogger::recordHeader* record)
{
    return reinterpret_cast<const char*>(record) + RecordHeaderSize;
}

} // namespace

// Position 0 is the oldest entry, in the slot after the current index. With 8 slots and index 5,
// position 0 gives slot 6, position 2 gives 8 and wraps to 0, and position 7 gives 13 and wraps to
// 5, the newest. A result of m_RecordCount means there is no such slot; callers must test for it
// before SlotAt.
std::uint32_t MemoryLogger::SlotIndexOfPosition(std::int64_t position) const
{
    if (!IsAttached() || position < 0 || position >= m_RecordCount) return m_RecordCount;
    std::uint32_t current = LogHeader::Atomic(m_Mem.m_Address, LogHeader::CurrentIndex).load();
    if (current >= m_RecordCount) current %= m_RecordCount; // rewritten by another process
    std::uint32_t slot = static_cast<std::uint32_t>(position) + current + 1;
    // One subtraction is enough: position and current are both below m_RecordCount, so the sum is
    // at most twice the count less one.
    if (slot >= m_RecordCount) slot -= m_RecordCount;
    return slot;
}

// The pointer leads into the ring itself, so a later write can replace what it shows. Null for a
// negative or too large position, or when detached.
const MemoryLogger::recordHeader* MemoryLogger::GetEntryPtrByIndexFromOldest(std::int32_t position) const
{
    const std::uint32_t slot = SlotIndexOfPosition(position);
    return slot < m_RecordCount ? SlotAt(slot) : nullptr;
}

MemoryLogger::recordHeader* MemoryLogger::GetEntryPtrByIndexFromOldest(std::int32_t position)
{
    const std::uint32_t slot = SlotIndexOfPosition(position);
    return slot < m_RecordCount ? SlotAt(slot) : nullptr;
}

// An unused slot is not filtered out here: it comes back with time stamp 0. A position outside the
// ring gives a default EntryData.
MemoryLogger::EntryData MemoryLogger::GetEntryDataByIndexFromOldest(std::int32_t position) const
{
    EntryData data;
    const recordHeader* record = GetEntryPtrByIndexFromOldest(position);
    if (record == nullptr) return data;
    const recordHeader head = ReadHead(record);
    data.timeStamp = head.timeStamp;
    data.typeNumber = head.typeNumber;
    data.writerThreadId = head.writerThreadId;
    data.indentLevel = head.indentLevel;
    const char* text = TextOf(record);
    data.text.assign(text, ::strnlen(text, m_RecordLength));
    return data;
}

// A zero time stamp marks a slot without an entry.
bool MemoryLogger::EntryHasData(std::uint32_t position) const
{
    const std::uint32_t slot = SlotIndexOfPosition(position);
    return slot < m_RecordCount && ReadHead(SlotAt(slot)).timeStamp != 0;
}

// A detached logger also gives 0, so the result alone does not tell it from slot 0.
std::uint32_t MemoryLogger::GetCurrentIndex() const
{
    if (!IsAttached()) return 0;
    const std::uint32_t current = LogHeader::Atomic(m_Mem.m_Address, LogHeader::CurrentIndex).load();
    return current < m_RecordCount ? current : current % m_RecordCount; // rewritten by another process
}

std::uint32_t MemoryLogger::GetWriteCount() const
{
    if (!IsAttached()) return 0;
    // Reservations so far: the laps before the current one are whole, the current one holds
    // the slots up to the index (the first lap starts with the first entry, at slot 0).
    const std::uint32_t laps = LogHeader::Atomic(m_Mem.m_Address, LogHeader::Laps).load();
    return (laps - 2u) * m_RecordCount + GetCurrentIndex() + 2u;
}

bool MemoryLogger::KeepsLapCount() const
{
    if (!IsAttached()) return false;
    // Every writer of this system counts the lap its first entry starts; a log with entries
    // but no lap counted was written by one that keeps no count.
    return LogHeader::Atomic(m_Mem.m_Address, LogHeader::Laps).load() != 1u || GetCurrentIndex() == m_RecordCount - 1;
}

// Takes the physical slot number, not the age position.
const MemoryLogger::recordHeader* MemoryLogger::GetSlotByIndex(std::uint32_t index) const
{
    return IsAttached() && index < m_RecordCount ? SlotAt(index) : nullptr;
}

void MemoryLogger::AppendFormattedRecord(HVX::Util::ByteBuffer& out, const recordHeader* record) const
{
    const std::uint64_t start = out.GetSize();
    // Grows to the longest possible line, then cuts back to what was written: 100 bytes with a
    // maximum of 300 become 400, and a line of 40 leaves 140. The address is taken after the
    // resize, which may move the buffer.
    out.Resize(start + MaxFormattedLineLength(m_RecordLength, TextForm::AsStored));
    const std::size_t n =
        WriteFormattedLine(reinterpret_cast<char*>(out.GetAddress() + start), record, m_RecordLength, TextForm::AsStored);
    out.Resize(start + n);
}

HVX::Util::ByteBuffer MemoryLogger::GetFormattedBufferFromRecord(const recordHeader* record)
{
    HVX::Util::ByteBuffer line;
    if (record != nullptr) AppendFormattedRecord(line, record);
    return line;
}

// Formats through GetFormattedBufferFromRecord, so a derived logger's own line form is used.
void MemoryLogger::OutputEntryToStream(std::ostream& out, std::uint32_t position)
{
    const std::uint32_t slot = SlotIndexOfPosition(position);
    if (slot >= m_RecordCount) return;
    const recordHeader* record = SlotAt(slot);
    if (ReadHead(record).timeStamp == 0) return;
    const HVX::Util::ByteBuffer line = GetFormattedBufferFromRecord(record);
    if (line.GetSize() != 0)
        out.write(reinterpret_cast<const char*>(line.GetAddress()), static_cast<std::streamsize>(line.GetSize()));
}

void MemoryLogger::OutputLoggingToStream(std::ostream& out)
{
    if (!IsAttached()) return;
    // No lock is taken here, and each position is resolved against the index of that moment; the
    // walk matches one state of the ring only while no writer advances it.
    for (std::uint32_t p = 0; p < m_RecordCount; ++p) OutputEntryToStream(out, p);
}

} // namespace HVX::Logging
