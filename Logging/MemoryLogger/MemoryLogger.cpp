#include "Logging/MemoryLogger/MemoryLogger.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Logging/MemoryLogger/LogAssert.h"
#include "Logging/MemoryLogger/LogHeader.h"

namespace HVX::Logging {

static_assert(sizeof(MemoryLogger::recordHeader) == 24);
static_assert(offsetof(MemoryLogger::recordHeader, timeStamp) == 0);
static_assert(offsetof(MemoryLogger::recordHeader, typeNumber) == 8);
static_assert(offsetof(MemoryLogger::recordHeader, writerThreadId) == 12);
static_assert(offsetof(MemoryLogger::recordHeader, indentLevel) == 20);
static_assert(offsetof(MemoryLogger::recordHeader, unused) == 22);

namespace {

constexpr std::size_t RecordHeaderSize = sizeof(MemoryLogger::recordHeader);
// Bytes of a slot's head that a writer stores: bytes 22 and 23 are never written.
constexpr std::size_t WrittenHeadSize = offsetof(MemoryLogger::recordHeader, unused);
// Entries up to this size are built on the stack.
constexpr std::size_t StackEntrySize = 4096;

std::uint32_t ClampCount(std::uint64_t count)
{
    if (count < MemoryLogger::MinRecordCount) return MemoryLogger::MinRecordCount;
    if (count > MemoryLogger::MaxRecordCount) return MemoryLogger::MaxRecordCount;
    return static_cast<std::uint32_t>(count);
}

} // namespace

void AssertionFailed(const char* expression, const char* function)
{
    std::fprintf(stderr, "Assertion failed: (%s), function %s, file Logging/MemoryLogger/MemoryLogger\n",
                 expression, function);
    std::abort();
}

MemoryLogger::MemoryLogger() = default;

MemoryLogger::MemoryLogger(const MemoryLogger& other)
{
    CopySettingsFrom(other);
}

MemoryLogger& MemoryLogger::operator=(const MemoryLogger& other)
{
    if (this != &other) CopySettingsFrom(other);
    return *this;
}

void MemoryLogger::CopySettingsFrom(const MemoryLogger& other)
{
    m_Mem = other.m_Mem;
    m_DiskDirectory = other.m_DiskDirectory;
    m_DiskFilePrefix = other.m_DiskFilePrefix;
    m_Lock = other.m_Lock;
    m_Enabled = other.m_Enabled;
    m_RecordCount = other.m_RecordCount;
    m_RecordLength = other.m_RecordLength;
    m_SlotSize = other.m_SlotSize;
}

MemoryLogger::~MemoryLogger()
{
    WaitForAllSavingToDiskThreadsToFinishWriting();
}

std::uint64_t MemoryLogger::GetSizeOfMemoryRequired(std::uint64_t recordCount, std::uint64_t recordLength)
{
    const std::uint64_t slot = recordLength == 0 ? 25 : recordLength + RecordHeaderSize;
    return slot * ClampCount(recordCount) + HeaderSize;
}

std::uint64_t MemoryLogger::GetSizeOfEntry(std::uint64_t recordLength)
{
    return recordLength + RecordHeaderSize;
}

void MemoryLogger::Attach(unsigned char* address, std::uint64_t size, std::uint32_t recordCount,
                          std::uint32_t recordLength)
{
    m_Mem.m_Address = address;
    m_Mem.m_Size = size;
    m_RecordCount = recordCount;
    m_RecordLength = recordLength;
    m_SlotSize = GetSizeOfEntry(recordLength);
}

bool MemoryLogger::UseInitializedMemory(void* address, std::uint64_t size, std::uint32_t* lock)
{
    m_Lock = lock;
    auto* block = static_cast<unsigned char*>(address);
    // The header comes from another process, or from nobody yet (all zero while its creator
    // has not initialised it): only a header that describes a log inside this block is used.
    if (block == nullptr || size < HeaderSize || reinterpret_cast<std::uintptr_t>(block) % 4 != 0) return false;
    const std::uint32_t count = LogHeader::Read(block, LogHeader::RecordCount);
    const std::uint32_t length = LogHeader::Read(block, LogHeader::RecordLength);
    const std::uint32_t current = LogHeader::Atomic(block, LogHeader::CurrentIndex).load();
    const std::uint32_t nextToDisk = LogHeader::Atomic(block, LogHeader::NextToDisk).load();
    const bool sound = LogHeader::Read(block, LogHeader::Version) == FormatVersion &&
                       count >= MinRecordCount && count <= MaxRecordCount && length >= 1 &&
                       LogHeader::Read(block, LogHeader::FirstSlotOffset) == HeaderSize &&
                       HeaderSize + std::uint64_t{count} * GetSizeOfEntry(length) <= size &&
                       current < count && (nextToDisk < count || nextToDisk == SnapshotsOff);
    if (!sound) return false;
    Attach(block, size, count, length);
    return true;
}

bool MemoryLogger::UseUninitializedNewMemory(void* address, std::uint64_t memorySize, std::uint32_t recordCount,
                                             std::uint32_t recordLength, std::uint32_t* lock)
{
    m_Lock = lock;
    // The block must hold the ring the header is about to describe (a larger block is
    // harmless; a smaller one would be written past its end).
    HVX_LOG_ASSERT(GetSizeOfMemoryRequired(recordCount, recordLength) <= memorySize);
    HVX_LOG_ASSERT(address != nullptr && reinterpret_cast<std::uintptr_t>(address) % 4 == 0);
    m_Mem.m_Address = static_cast<unsigned char*>(address);
    m_Mem.m_Size = memorySize;
    InitMemory(recordCount, recordLength);
    return true;
}

void MemoryLogger::InitMemory(std::uint32_t recordCount, std::uint32_t recordLength)
{
    if (m_Mem.m_Address == nullptr) AssertionFailed("false", __func__);
    const std::uint32_t count = ClampCount(recordCount);
    const std::uint32_t length = recordLength == 0 ? 1 : recordLength;
    HVX_LOG_ASSERT(GetSizeOfMemoryRequired(count, length) <= m_Mem.m_Size);
    unsigned char* block = m_Mem.m_Address;
    LogHeader::Write(block, LogHeader::RecordLength, length);
    LogHeader::Write(block, LogHeader::RecordCount, count);
    LogHeader::Write(block, LogHeader::FirstSlotOffset, HeaderSize);
    LogHeader::Atomic(block, LogHeader::CurrentIndex).store(count - 1);
    LogHeader::Atomic(block, LogHeader::NextToDisk).store(SnapshotsOff);
    LogHeader::Write(block, LogHeader::One, 1);
    // Last, so that a process attaching meanwhile sees version 0 until the header is whole.
    LogHeader::Atomic(block, LogHeader::Version).store(FormatVersion, std::memory_order_release);
    Attach(block, m_Mem.m_Size, count, length);
}

void MemoryLogger::UpdateLock(std::uint32_t* lock)
{
    m_Lock = lock;
}

void MemoryLogger::EnableEncryption()
{
    if (IsAttached()) m_Mem.m_Address[LogHeader::EncryptedFlag] = 1;
}

std::uint32_t MemoryLogger::GetRecordIndexToWrite()
{
    unsigned char* header = m_Mem.m_Address;
    HVX_LOG_ASSERT(nullptr != header);
    auto current = LogHeader::Atomic(header, LogHeader::CurrentIndex);
    std::uint32_t c = current.load();
    for (;;) {
        // An index at or past N (rewritten by some other process) restarts the ring.
        const std::uint32_t next = c + 1 >= m_RecordCount ? 0 : c + 1;
        if (current.compare_exchange_weak(c, next)) {
            if (next == 0) LogHeader::Atomic(header, LogHeader::Laps).fetch_add(1);
            return next;
        }
    }
}

bool MemoryLogger::LogStr(TimePoint time, std::uint32_t typeNumber, std::uint64_t threadId,
                          std::uint16_t indentLevel, const char* text)
{
    if (!m_Enabled || !IsAttached()) return false;
    WriteLineLock guard(m_Lock);
    const std::uint32_t index = GetRecordIndexToWrite();

    recordHeader head{};
    head.timeStamp = time.time_since_epoch().count();
    head.typeNumber = typeNumber;
    head.writerThreadId = threadId;
    head.indentLevel = indentLevel;
    unsigned char* slot = reinterpret_cast<unsigned char*>(SlotAt(index));

    if (HasPlainEntries()) {
        // Nothing can change a plain entry before it is stored: build it in its slot, field by
        // field (copying the head just built on the stack would stall on reading it back). One
        // library call measures, copies and zero-fills the text (at most L - 1 characters).
        std::memcpy(slot + offsetof(recordHeader, timeStamp), &head.timeStamp, sizeof head.timeStamp);
        std::memcpy(slot + offsetof(recordHeader, typeNumber), &typeNumber, sizeof typeNumber);
        std::memcpy(slot + offsetof(recordHeader, writerThreadId), &threadId, sizeof threadId);
        std::memcpy(slot + offsetof(recordHeader, indentLevel), &indentLevel, sizeof indentLevel);
        static_assert(offsetof(recordHeader, indentLevel) + sizeof(std::uint16_t) == WrittenHeadSize);
        char* area = reinterpret_cast<char*>(slot + RecordHeaderSize);
        if (text != nullptr) std::strncpy(area, text, m_RecordLength - 1);
        else std::memset(area, 0, m_RecordLength - 1);
        area[m_RecordLength - 1] = '\0';
    } else {
        const std::size_t textLength = text != nullptr ? ::strnlen(text, m_RecordLength - 1) : 0;
        // A derived logger reworks the entry first (enciphers it): readers of the slot never
        // see it before that.
        alignas(8) unsigned char stackEntry[StackEntrySize];
        std::unique_ptr<unsigned char[]> heapEntry;
        unsigned char* entry = stackEntry;
        if (m_SlotSize > StackEntrySize) {
            heapEntry.reset(new unsigned char[m_SlotSize]);
            entry = heapEntry.get();
        }
        std::memcpy(entry, &head, RecordHeaderSize);
        if (textLength != 0) std::memcpy(entry + RecordHeaderSize, text, textLength); // text may be null
        std::memset(entry + RecordHeaderSize + textLength, 0, m_RecordLength - textLength);
        PrepareEntryForSubmittal(reinterpret_cast<recordHeader*>(entry));
        std::memcpy(slot, entry, WrittenHeadSize);
        std::memcpy(slot + RecordHeaderSize, entry + RecordHeaderSize, m_RecordLength);
    }

    if (index == LogHeader::Atomic(m_Mem.m_Address, LogHeader::NextToDisk).load()) {
        // A writer that stored its entry without the lock (holders that never left); the all-lock cannot be had
        // either, so the snapshot waits for a later round.
        if (guard.IsHeld())
            TakeSnapshot(guard, index, time, typeNumber);
        else
            SetNextRecordToDisk();
    }
    return true;
}

void MemoryLogger::TakeSnapshot(WriteLineLock& guard, std::uint32_t slotIndex, TimePoint time, std::uint32_t typeNumber)
{
    CleanUpSavingLogToDiskThreadQueue();

    // Our own count would keep the all-lock waiting for ever; it is given back before the
    // all-lock is released, on every way out (unless it had been taken out of the word as
    // left behind while this writer was stopped).
    struct CountBack {
        WriteLineLock& guard;
        bool given;
        ~CountBack()
        {
            if (given) guard.StepBackIn();
        }
    };
    const bool given = guard.StepOut();
    AllLock all(m_Lock);
    CountBack countBack{guard, given};
    if (!all.IsHeld()) {
        // The all-lock could not be had within the bound (what kept it out was not the same
        // at every look, so nothing was taken out of the word): logging must not stop; skip
        // this snapshot and try again one round later.
        SetNextRecordToDisk();
        return;
    }
    // The ring found valid at attach time, not the whole block: a segment grown far past its
    // ring (with a rewritten envelope) would otherwise make every snapshot copy all of it.
    auto copy = std::make_unique<HVX::Util::ByteBuffer>(m_Mem.m_Address, HeaderSize + m_RecordCount * m_SlotSize);
    auto blank = GetBlankInstance();
    StartThreadForWritingLoggingSnapShotToDisk(std::move(blank), std::move(copy), time, typeNumber, slotIndex);
    SetNextRecordToDisk();
}

bool MemoryLogger::ClearLogging()
{
    if (!IsAttached()) return false;
    ReadLock guard(m_Lock);
    if (!guard.IsHeld()) return false;
    std::memset(m_Mem.m_Address + HeaderSize, 0, m_SlotSize * m_RecordCount);
    return true;
}

int MemoryLogger::Import(MemoryLogger& other)
{
    if (!IsAttached()) return 1;
    if (!other.IsAttached()) return 2;
    if (LogHeader::Read(m_Mem.m_Address, LogHeader::Version) !=
        LogHeader::Read(other.m_Mem.m_Address, LogHeader::Version))
        return 3;

    // The importing log's encrypted flag is off during the import and restored on every way
    // out, also when a LogStr of the entry-by-entry copy throws.
    struct FlagRestore {
        unsigned char& flag;
        unsigned char saved;
        ~FlagRestore() { flag = saved; }
    } restore{m_Mem.m_Address[LogHeader::EncryptedFlag], m_Mem.m_Address[LogHeader::EncryptedFlag]};
    restore.flag = 0;
    if (m_RecordCount == other.m_RecordCount && m_RecordLength == other.m_RecordLength) {
        AllLock all(m_Lock);
        if (!all.IsHeld()) return 4;
        if (other.m_Mem.m_Address != m_Mem.m_Address)
            std::memcpy(m_Mem.m_Address, other.m_Mem.m_Address, GetSizeOfMemoryRequired(m_RecordCount, m_RecordLength));
    } else {
        for (std::uint32_t k = 0; k < other.m_RecordCount; ++k) {
            const EntryData e = other.GetEntryDataByIndexFromOldest(static_cast<std::int32_t>(k));
            // False only for a logger detached (checked above) or switched off, which takes no
            // entries from anyone.
            static_cast<void>(LogStr(TimePoint(std::chrono::microseconds(e.timeStamp)), e.typeNumber,
                                     e.writerThreadId, e.indentLevel, e.text.c_str()));
        }
    }
    return 0;
}

MemoryLogger::ReadLock MemoryLogger::GetAReadLock()
{
    HVX_LOG_ASSERT(nullptr != m_Mem.m_Address);
    return ReadLock(m_Lock);
}

void MemoryLogger::PrepareEntryForSubmittal(recordHeader*) {}

std::unique_ptr<MemoryLogger> MemoryLogger::GetBlankInstance() const
{
    return std::make_unique<MemoryLogger>();
}

} // namespace HVX::Logging
