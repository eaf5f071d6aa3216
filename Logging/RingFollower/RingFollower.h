#pragma once

// Follows a log's ring as it is written: each ReadNew hands over the entries that came after
// the newest one handed over before, oldest first, and says exactly how many were lost in
// between (overwritten by a lapping ring, or cleared) before they could be handed over.
//
// The position is the newest entry handed over: its time stamp, thread, slot and sequence
// number (the header's write count for that entry). It can be kept (in a file, say) and given
// to a later follower of the same log, which then goes on where the first one stopped.
//
// Reading holds the log's ReadLock only while the new slots are copied: writers wait that
// long and no longer. Under the lock every slot up to the current index is whole, and the write
// count says how many entries were reserved since the position, so laps are counted exactly
// even when the ring went round several times. A log whose write count does not fit its index
// (written by something that does not keep the count) is counted from the indices alone; a
// lap is then known but its size only as far as one ring (Exact false).
//
// No lock of its own: one follower is for one thread. The logger must stay attached and alive
// as long as the follower is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Logging/MemoryLogger/MemoryLogger.h"

namespace HVX::Logging {

struct RingPosition {
    bool m_Known = false;          // false: nothing handed over yet, start at the oldest entry
    std::int64_t m_TimeStamp = 0;  // of the newest entry handed over (0: a slot found empty)
    std::uint64_t m_ThreadId = 0;
    std::uint32_t m_Slot = 0;
    std::uint32_t m_Sequence = 0;  // the log's write count just after that entry was reserved

    bool operator==(const RingPosition&) const = default;
};

enum class RingGap {
    None,     // nothing lost
    Lapped,   // entries were overwritten before they could be read
    Cleared,  // entries were emptied by a clear before they could be read
    Renewed,  // the log is younger than the position (made anew): what it lost is unknown
};

struct FollowBatch {
    // Copies of the new slots, oldest first, each GetSizeOfEntry(L) bytes.
    std::vector<unsigned char> m_Slots;
    std::vector<std::uint32_t> m_SlotIndex;
    std::vector<std::uint32_t> m_Sequence;
    std::size_t m_SlotSize = 0;

    RingGap m_Gap = RingGap::None;
    std::uint64_t m_Lost = 0;  // entries lost before the first of this batch
    bool m_Exact = true;       // false: m_Lost counts at most one lap (see above)
    bool m_More = false;       // the batch was cut at its limit: read again at once
    bool m_Busy = false;       // the read lock could not be had (a writer died inside): nothing read
    bool m_Detached = false;   // the logger is not attached: nothing read

    std::size_t Size() const { return m_SlotIndex.size(); }
    const MemoryLogger::recordHeader* Record(std::size_t i) const
    {
        return reinterpret_cast<const MemoryLogger::recordHeader*>(m_Slots.data() + i * m_SlotSize);
    }
    MemoryLogger::recordHeader Head(std::size_t i) const;
};

class RingFollower {
public:
    static constexpr std::size_t DefaultBatchLimit = 4096;

    // Starts before the oldest entry (everything in the ring is new) or at position.
    explicit RingFollower(const MemoryLogger& logger, RingPosition position = {});

    // Everything now in the ring counts as seen: the next ReadNew hands over only later entries.
    void SkipToNewest();

    // The entries after the position, at most limit of them, and what was lost before them.
    // The position moves to the last entry handed over (or past slots found empty).
    FollowBatch ReadNew(std::size_t limit = DefaultBatchLimit);

    const RingPosition& Position() const { return m_Position; }
    // Where the follower would stand after handing over entry i of batch (for callers that
    // commit positions only once the entries are safe elsewhere).
    static RingPosition PositionAfter(const FollowBatch& batch, std::size_t i);

private:
    const MemoryLogger& m_Logger;
    RingPosition m_Position;
};

// The clear text of a record of logger's log (or a copy of one): deciphered for an
// EncryptedMemoryLogger, the text area up to its first NUL otherwise.
std::string RecordText(const MemoryLogger& logger, const MemoryLogger::recordHeader* record);

} // namespace HVX::Logging
