#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Logging/LineLock/LineLock.h"
#include "Logging/MemoryLogger/CurrentThreadId.h"
#include "Logging/MemoryLogger/LoggingToDiskThreadData.h"
#include "StringFormat/Common/HvxTimeStamp.h"
#include "Util/ByteBuffer.h"
#include "Util/SignalDeferral.h"

namespace HVX::Logging {

class FormattedLineWriter;

using TimePoint = HVX::StringFormat::TimePoint;

// A log kept as a ring of fixed-length records in a block of memory the logger does not own
// (normally the data region of a shared segment), shared by any number of processes.
//
// Block layout, host byte order: a 32-byte log header
//   0 format version (2)   4 record length L   8 record count N   12 slot-0 offset (32)
//   16 current index (atomic)   20 next-to-disk index (atomic, 0xFFFFFFFF = snapshots off)
//   24 the value 1   28 encrypted flag (1 byte)   29..31 unused
// then N slots of L + 24 bytes: a packed recordHeader and an L-byte text area.
//
// A separate 32-bit lock word (Logging/LineLock/LineLock.h: its protocol, its repair and the
// registrations of our own holders) keeps clearing, importing and snapshots away from
// half-written entries; writers are kept apart by the atomic slot reservation alone. A null
// lock word disables all locking.
//
// Ownership: whoever supplies the block and the lock word keeps them alive and mapped longer
// than the logger (and its copies). The logger never maps, unmaps or frees them.
//
// Trust: the block may be written by any process. Attaching validates the header and keeps
// the geometry it found; every index read later is checked against it, so nothing outside
// the block is ever touched whatever the block holds. A logger whose header did not
// validate stays detached: reads give an empty log, writes and clears return false.
//
// Threads: LogStr and the read-out operations may be called from any number of threads on
// one logger object. Attaching, settings (disk, lock, enabled) and assignment are for one
// thread while nobody else uses the object.
class MemoryLogger {
public:
#pragma pack(push, 1)
    // The 24-byte head of every slot; the text area follows it directly.
    struct recordHeader {
        std::int64_t timeStamp; // microseconds since 1970 UTC; 0 marks an empty slot
        std::uint32_t typeNumber;
        std::uint64_t writerThreadId; // at offset 12, not 8-byte aligned
        std::uint16_t indentLevel;    // two blanks per level when formatted
        std::uint16_t unused;         // never written by a writer
    };
#pragma pack(pop)

    // A copy of one entry; text is the text area up to its first NUL (or its end).
    struct EntryData {
        std::int64_t timeStamp = 0;
        std::uint32_t typeNumber = 0;
        std::uint64_t writerThreadId = 0;
        std::uint16_t indentLevel = 0;
        std::string text;
    };

    // The guards of the lock word (Logging/LineLock/LineLock.h holds their contract): the
    // constructor acquires, the destructor releases, a null word makes them no-ops.
    using WriteLineLock = HVX::Logging::LineLock::WriteLineLock;
    using ReadLock = HVX::Logging::LineLock::ReadLock;
    using AllLock = HVX::Logging::LineLock::AllLock;

    static constexpr std::uint32_t FormatVersion = 2;
    static constexpr std::uint32_t HeaderSize = 32;
    static constexpr std::uint32_t MinRecordCount = 1000;
    static constexpr std::uint32_t MaxRecordCount = 1000000;
    static constexpr std::uint32_t SnapshotsOff = 0xFFFFFFFFu;

    // The lock guards' settings, kept here for the callers of the log store (see LineLock.h).
    static constexpr std::chrono::milliseconds DefaultLockWaitBound = HVX::Logging::LineLock::DefaultWaitBound;
    static void SetLockWaitBound(std::chrono::milliseconds bound) { HVX::Logging::LineLock::SetWaitBound(bound); }
    static std::chrono::milliseconds GetLockWaitBound() { return HVX::Logging::LineLock::GetWaitBound(); }
    static void NameLockWord(const std::uint32_t* lock, const std::string& name) { HVX::Logging::LineLock::NameWord(lock, name); }

    // Detached: no block, no lock word, empty disk settings, enabled.
    MemoryLogger();
    // Copies share the block, the lock word, the disk settings and the enabled flag; each
    // object keeps a snapshot-thread list of its own (a copy starts with an empty one).
    MemoryLogger(const MemoryLogger& other);
    // No move operations: moving a logger is copying it, so both objects go on writing into the
    // same log (a copy may allocate, so a move could not promise not to throw).
    MemoryLogger& operator=(const MemoryLogger& other);

    // N clamped to 1000..1000000, times (L + 24) with L = 0 counted as 1, plus 32.
    static std::uint64_t GetSizeOfMemoryRequired(std::uint64_t recordCount, std::uint64_t recordLength);
    static std::uint64_t GetSizeOfEntry(std::uint64_t recordLength);

    // Attaches to a block whose header was initialised elsewhere. Returns false, leaving the
    // logger detached, when the header does not describe a sound log inside the block
    // (version 2, N 1000..1000000, L >= 1, slot-0 offset 32, ring inside the block, indices
    // below N). The lock pointer is stored either way.
    [[nodiscard]] bool UseInitializedMemory(void* address, std::uint64_t size, std::uint32_t* lock);
    // Attaches to a new block and writes its header for count and length. The block must hold
    // GetSizeOfMemoryRequired(count, length) bytes (fatal assertion otherwise).
    [[nodiscard]] bool UseUninitializedNewMemory(void* address, std::uint64_t size, std::uint32_t recordCount,
                                                 std::uint32_t recordLength, std::uint32_t* lock);
    // Writes the log header (fatal assertion when detached).
    void InitMemory(std::uint32_t recordCount, std::uint32_t recordLength);
    void UpdateLock(std::uint32_t* lock);
    // Sets the header's encrypted flag when attached.
    void EnableEncryption();

    bool IsAttached() const { return m_Mem.m_Address != nullptr; }
    // The geometry found when attaching; 0 while detached.
    std::uint32_t GetRecordCount() const { return m_RecordCount; }
    std::uint32_t GetRecordLength() const { return m_RecordLength; }

    // Stores one entry (a text longer than L - 1 characters is cut). False when disabled or
    // detached. threadId is what the writer wants printed, normally CurrentThreadId().
    // A writer that lands on the next-to-disk slot takes an automatic snapshot; one that
    // cannot get the all-lock within the bound skips it and reschedules the next.
    // Allocation and thread-start errors propagate; the lock word is restored on the way out.
    [[nodiscard]] bool LogStr(TimePoint time, std::uint32_t typeNumber, std::uint64_t threadId,
                              std::uint16_t indentLevel, const char* text);
    // Reserves the next slot (fatal assertion when detached).
    std::uint32_t GetRecordIndexToWrite();
    // Empties every slot; the header (indices) is kept. False when detached, or when the
    // read lock could not be taken within the bound (then nothing is changed).
    [[nodiscard]] bool ClearLogging();
    // Copies the other log's entries into this one: 0 done, 1 this logger detached, 2 the
    // other detached, 3 format versions differ, 4 the all-lock could not be taken (both logs
    // untouched). Equal geometry copies the block byte for byte under the all-lock; otherwise
    // every entry of the other is logged here, oldest first. The encrypted flag keeps its value.
    [[nodiscard]] int Import(MemoryLogger& other);
    // A read lock on this log's lock word (fatal assertion when detached); check IsHeld().
    ReadLock GetAReadLock();

    // Read-out, positions counted from the oldest entry (0) to the newest (N - 1). No lock is
    // taken: an entry being written may be read half-updated. Positions outside 0..N-1 and
    // a detached logger give null / an empty entry / false / no output.
    const recordHeader* GetEntryPtrByIndexFromOldest(std::int32_t position) const;
    recordHeader* GetEntryPtrByIndexFromOldest(std::int32_t position);
    EntryData GetEntryDataByIndexFromOldest(std::int32_t position) const;
    bool EntryHasData(std::uint32_t position) const;
    // For followers of the ring (RingFollower), who hold a ReadLock while they look: the slot
    // most recently reserved (reduced below N), the write count (1 in a new log, one more for
    // every reservation, wrapping; derived from the header's lap count and the index), whether
    // the writers kept the lap count, and a slot by its index (null outside 0..N-1 or when
    // detached).
    std::uint32_t GetCurrentIndex() const;
    std::uint32_t GetWriteCount() const;
    bool KeepsLapCount() const;
    const recordHeader* GetSlotByIndex(std::uint32_t index) const;
    void OutputEntryToStream(std::ostream& out, std::uint32_t position);
    // Every non-empty entry, oldest first, one GetFormattedBufferFromRecord output each.
    void OutputLoggingToStream(std::ostream& out);
    // The first of positions first..end-1 that holds an entry; end (cut to N) when none does.
    std::uint32_t FirstPositionWithData(std::uint32_t first, std::uint32_t end) const;
    // Adds the lines of positions first..end-1 that hold entries, oldest first, to out, which
    // must have been made for this log's record length. The ring is placed once, from the
    // current index at the start. False when a write of out failed (see out.Error()); true
    // when detached (nothing added).
    [[nodiscard]] bool AddLinesTo(FormattedLineWriter& out, std::uint32_t first, std::uint32_t end);
    // The same from a ring placed by the caller: count slots from firstSlot on (wrapping), so
    // that several threads can each add a part of one picture of the ring (see OldestSlot).
    // Reads only; may run on several threads at once. firstSlot at or past N adds nothing.
    [[nodiscard]] bool AddSlotLinesTo(FormattedLineWriter& out, std::uint32_t firstSlot, std::uint32_t count);
    // The slot of position 0 (the oldest) from the current index now; 0 when detached.
    std::uint32_t OldestSlot() const { return IsAttached() ? SlotIndexOfPosition(0) : 0; }

    // Log files. False when detached or when the file could not be written whole; no file is
    // made when there is nothing to write. See WriteCurrentLogDataToFileWithRange.
    [[nodiscard]] bool WriteCurrentLogDataToFile(const char* path);
    // Snapshot settings of this object; a null argument disables snapshots.
    void SetLoggingToDisk(const char* directory, const char* prefix);
    // Turns snapshots off for every process using the log (no-op when detached).
    void DisableLoggingToDisk();
    bool LoggingToDiskEnabled() const { return !m_DiskDirectory.empty(); }
    // Schedules the next snapshot: N - 101 when off, else 100 slots behind the current index.
    void SetNextRecordToDisk();
    // The disk directory with a trailing separator; empty when unset.
    std::string GetSanitizedPath() const;
    // Starts a detached thread writing copy (read through blank) to
    // "<dir><prefix>-YYYYMMDD-HHMMSS-<type>.log". Thread-start errors propagate.
    // Gives true: what fails is reported by the thread, or thrown.
    bool StartThreadForWritingLoggingSnapShotToDisk(std::unique_ptr<MemoryLogger> blank,
                                                    std::unique_ptr<HVX::Util::ByteBuffer> copy,
                                                    TimePoint time, std::uint32_t typeNumber,
                                                    std::uint32_t triggerIndex);
    // Drops the records of finished snapshot threads.
    void CleanUpSavingLogToDiskThreadQueue();
    // Blocks until every snapshot thread of this object has finished.
    void WaitForAllSavingToDiskThreadsToFinishWriting();
    // Blocks until every snapshot thread of this process, of any logger, has finished: for a
    // process about to end by a signal, which runs no logger's destructor.
    static void WaitForSnapshotsOfThisProcess();

    // Writes positions first..end-1 that hold entries to path; true when there was nothing to
    // write or the file was written whole. The file is made beside path under a temporary
    // name (never through a link planted there) and renamed over path when every write and
    // the close succeeded (Util/AtomicFileWriter.h). On false, path is left as it was and
    // errno tells why (no space, I/O error, missing or read-only folder...); read it at once.
    [[nodiscard]] virtual bool WriteCurrentLogDataToFileWithRange(const char* path, std::uint32_t first, std::uint32_t end);
    // As WriteCurrentLogDataToFileWithRange, but a file already at path stays: the new one then
    // takes the first free name with "-2", "-3", ... before its extension. For snapshots, whose
    // names repeat within a second and must not replace each other.
    [[nodiscard]] bool WriteCurrentLogDataToNewFileWithRange(const char* path, std::uint32_t first, std::uint32_t end);
    // Waits for this object's snapshot threads; the block is left untouched.
    virtual ~MemoryLogger();
    // Called by LogStr on the finished entry (L + 24 bytes) before it is copied into its slot.
    virtual void PrepareEntryForSubmittal(recordHeader* entry);
    // The formatted line of one slot of this log (L taken from this logger):
    // "2020/05/07 09:04:31.007 0000000002 0x00007000012a4000 " + 2 blanks per indent level
    // (at most MaxIndentLevel levels, FormattedLine.h) + text + LF.
    virtual HVX::Util::ByteBuffer GetFormattedBufferFromRecord(const recordHeader* record);
    // A new detached logger of the same dynamic type with default settings.
    virtual std::unique_ptr<MemoryLogger> GetBlankInstance() const;

protected:
    // True while entries are stored as written and read out as the formatted line above, which
    // lets LogStr and the file writer skip the per-entry virtual calls. A class that overrides
    // PrepareEntryForSubmittal or GetFormattedBufferFromRecord overrides this to return false.
    virtual bool HasPlainEntries() const { return true; }

    struct MemoryView {
        unsigned char* m_Address = nullptr; // the log header; null while detached
        std::uint64_t m_Size = 0;
    };

    // Appends the formatted line of record (see GetFormattedBufferFromRecord) to out.
    void AppendFormattedRecord(HVX::Util::ByteBuffer& out, const recordHeader* record) const;
    // The slot at index (0..N-1); no check. Writable only through a non-const logger.
    const recordHeader* SlotAt(std::uint32_t index) const
    {
        return reinterpret_cast<const recordHeader*>(m_Mem.m_Address + HeaderSize + index * m_SlotSize);
    }
    recordHeader* SlotAt(std::uint32_t index)
    {
        return reinterpret_cast<recordHeader*>(m_Mem.m_Address + HeaderSize + index * m_SlotSize);
    }
    // The slot index of an age position, or N when the position is outside 0..N-1.
    std::uint32_t SlotIndexOfPosition(std::int64_t position) const;

    MemoryView m_Mem;
    std::string m_DiskDirectory;
    std::string m_DiskFilePrefix;
    std::uint32_t* m_Lock = nullptr;
    bool m_Enabled = true;
    std::mutex m_ThreadsMutex;
    std::vector<std::unique_ptr<LoggingToDiskThreadData>> m_Threads;

private:
    // Both of the above: replace says which.
    [[nodiscard]] bool WriteRangeToFile(const char* path, std::uint32_t first, std::uint32_t end, bool replace);
    void Attach(unsigned char* address, std::uint64_t size, std::uint32_t recordCount, std::uint32_t recordLength);
    void CopySettingsFrom(const MemoryLogger& other);
    void TakeSnapshot(WriteLineLock& guard, std::uint32_t slotIndex, TimePoint time, std::uint32_t typeNumber);

    // Geometry validated at attach time; the header in shared memory is not trusted later.
    std::uint32_t m_RecordCount = 0;
    std::uint32_t m_RecordLength = 0;
    std::uint64_t m_SlotSize = 0;
};

} // namespace HVX::Logging
