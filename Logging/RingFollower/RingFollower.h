#pragma once

// Follows a log's ring as it is written: each ReadNew hands over the entries that came after
// the newest one handed over before, oldest first, and says what was lost in between
// (overwritten by a lapping ring, or cleared) before they could be handed over.
//
// The position is the newest entry handed over: its slot, time stamp, thread and a digest of
// the whole slot (head and text), plus the log's write count at that entry. It can be kept (in
// a file, say) and given to a later follower of the same log, which goes on where the first
// one stopped.
//
// What is new is decided from the ring itself. The header's current index is the slot most
// recently reserved; the position's slot tells whether the ring came round to it since:
//   - it still holds the position's entry: the slots after it up to the index are new, and
//     nothing was lost;
//   - it holds another entry: the ring came round at least once, so every entry in it is new,
//     and at least the slots between the position and the index were overwritten unread
//     (Exact false: a ring that came round several times lost whole rings more);
//   - it is empty: the ring was cleared; the empty slots before the first entry written since
//     are the cleared ones (at least that many were lost, Exact false).
// The word at offset 24, which our writers raise once per lap, is only a hint: it gives the
// exact count of entries written since the position when the log keeps it and it agrees with
// the slots (the same remainder modulo N, a whole lap or more when the slot was overwritten).
// Once it has disagreed with the slots (writers that keep no count wrote into the log), the
// position remembers that and the hint is no longer used for that log. With the hint, a log
// made anew under the same name (fewer writes than the position) is read whole without a claim
// of loss (Renewed).
//
// An empty slot among the entries that came after the position was reserved and not yet
// written: its writer may still be filling it (one that writes outside the lock, as a writer does when the word looked stuck, is
// not waited for by the read lock), or may have died after reserving it. The follower stops
// before it and looks again; only once the slot has stayed empty for the patience
// (SetUnwrittenSlotPatience, 1 s) is it skipped, without any claim. The position never moves
// onto an empty slot at the newest end. A slot a writer left half written is handed over as
// found.
//
// Reading holds the log's ReadLock only while the new slots are copied: writers wait that long
// and no longer.
//
// No lock of its own: one follower is for one thread. The logger must stay attached and alive
// as long as the follower is used. Nothing read from the ring is trusted: any index, stamp or
// count gives a batch inside the ring.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Logging/MemoryLogger/MemoryLogger.h"

namespace HVX::Logging {

struct RingPosition {
    bool m_Known = false;         // false: nothing handed over yet, start at the oldest entry
    std::int64_t m_TimeStamp = 0; // of the newest entry handed over (0: a slot found empty)
    std::uint64_t m_ThreadId = 0;
    std::uint32_t m_Slot = 0;
    std::uint32_t m_Sequence = 0;   // the log's write count just after that entry was reserved
    std::uint64_t m_Digest = 0;     // of the slot's head and text (SlotDigest); 0: not known
    bool m_CountUnreliable = false; // the log's write count has disagreed with its slots

    bool operator==(const RingPosition&) const = default;
};

enum class RingGap {
    None,    // nothing lost
    Lapped,  // entries were overwritten before they could be read
    Cleared, // entries were emptied by a clear before they could be read
    Renewed, // the log is younger than the position (made anew): what it lost is unknown
};

struct FollowBatch {
    // Copies of the new slots, oldest first, each GetSizeOfEntry(L) bytes.
    std::vector<unsigned char> m_Slots;
    std::vector<std::uint32_t> m_SlotIndex;
    std::vector<std::uint32_t> m_Sequence;
    std::size_t m_SlotSize = 0;

    RingGap m_Gap = RingGap::None;
    std::uint64_t m_Lost = 0;       // entries lost before the first of this batch (exactly, or at least)
    bool m_Exact = true;            // false: m_Lost is a lower bound
    bool m_More = false;            // the batch was cut at its limit: read again at once
    bool m_Waiting = false;         // stopped before a slot reserved but not yet written
    bool m_Busy = false;            // the read lock could not be had (a writer died inside): nothing read
    bool m_Detached = false;        // the logger is not attached: nothing read
    bool m_CountUnreliable = false; // the position's flag after this read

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
    // The position moves to the last entry handed over.
    FollowBatch ReadNew(std::size_t limit = DefaultBatchLimit);

    const RingPosition& Position() const { return m_Position; }
    // Where the follower would stand after handing over entry i of batch (for callers that
    // commit positions only once the entries are safe elsewhere).
    static RingPosition PositionAfter(const FollowBatch& batch, std::size_t i);

    // A digest of a slot of slotSize bytes: its head (bytes 22 and 23 aside) and text area.
    // Never 0.
    static std::uint64_t SlotDigest(const MemoryLogger::recordHeader* record, std::size_t slotSize);

    // How long a slot reserved between entries may stay unwritten before it is skipped (for
    // every follower of the process; tests shorten it).
    static void SetUnwrittenSlotPatience(std::chrono::milliseconds patience);
    static constexpr std::chrono::milliseconds DefaultUnwrittenSlotPatience{1000};

private:
    // Whether the empty slot at index slot, met after the position, is given up on now.
    bool GivesUpOn(std::uint32_t slot);

    const MemoryLogger& m_Logger;
    RingPosition m_Position;
    // The unwritten slot waited for (while reads keep stopping before it), and since when.
    std::uint32_t m_WaitedSlot = 0;
    std::chrono::steady_clock::time_point m_WaitedSince;
    bool m_Waiting = false;
};

// The clear text of a record of logger's log (or a copy of one): deciphered for an
// EncryptedMemoryLogger, the text area up to its first NUL otherwise.
std::string RecordText(const MemoryLogger& logger, const MemoryLogger::recordHeader* record);

} // namespace HVX::Logging
