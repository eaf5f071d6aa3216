#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "Logging/MemoryLogger/MemoryLogger.h"
#include "SharedMemory/Posix/SharedMemory.h"

namespace HVX::Logging {

// Ties a logger of type T (MemoryLogger or a class derived from it) to the two shared
// segments of a log called name: the data segment "Global\<name>" (or "<name>" for a Local
// log) and the lock segment "Global\<name>Lk" holding the 4-byte lock word, with the
// registrations of our own processes' shares in that word beside it, "Global\<name>LkHolders"
// (HVX::LineLock::HolderTable; other writers of the log ignore it). Without that segment the
// word works as before, judging every share left behind by time alone.
//
// Usage: construct, Open (first Global, then Local on the same object if that failed), use
// m_Logger for every operation, destroy. Destruction destroys the logger first (it waits for
// its snapshot threads), then unmaps both segments; the segments stay in the system.
// Open is for one thread while nobody else uses the object.
template <typename T>
class SharedMemoryLogger {
public:
    enum SegmentType : int { Local = 0, Global = 1 };

    SharedMemoryLogger() = default;
    SharedMemoryLogger(const SharedMemoryLogger&) = delete;
    SharedMemoryLogger& operator=(const SharedMemoryLogger&) = delete;

    // Attaches to (or creates and initialises) the log. True when the data segment is
    // attached and the logger attached to it. A log that already exists keeps its geometry,
    // whatever count and length are passed; one whose header does not validate leaves the
    // logger detached and gives false. Without a lock segment the logger runs unlocked.
    // A failure of the system (the segment's line, or a geometry too large for a segment)
    // goes to stderr; the lock segment's go nowhere, as the log works without it.
    bool Open(const char* name, std::uint32_t recordCount, std::uint32_t recordLength, SegmentType type)
    {
        if (!OpenQuietly(name, recordCount, recordLength, type)) {
            ReportFailure();
            return false;
        }
        return true;
    }

    // Open as Global, else as Local, as every log source does. When the Global log exists but
    // cannot be opened and the Local one could, FallbackNotice says so, for the program to
    // tell in its own words. Any other failure of the system goes to stderr, each once: the
    // Global one when it could not be made, and the Local one as well when neither could be
    // had. A foreign segment under the Global name is passed over without a word.
    bool OpenGlobalElseLocal(const char* name, std::uint32_t recordCount, std::uint32_t recordLength)
    {
        m_FallbackNotice.clear();
        if (OpenQuietly(name, recordCount, recordLength, Global)) return true;
        const std::string globalName = m_DataSegment.GetName();
        const bool refused = m_DataSegment.ExistsButCannotBeOpened();
        const std::string globalReason = m_DataSegment.GetFailureReason();
        const std::string globalFailure = m_DataSegment.GetFailure();
        if (m_TooLarge.empty() && OpenQuietly(name, recordCount, recordLength, Local)) {
            if (refused)
                m_FallbackNotice = "the log \"" + globalName + "\" exists but cannot be opened (" + globalReason + ")";
            else if (!globalFailure.empty())
                std::fprintf(stderr, "%s\n", globalFailure.c_str());
            return true;
        }
        if (!globalFailure.empty()) std::fprintf(stderr, "%s\n", globalFailure.c_str());
        ReportFailure();
        return false;
    }

    // After OpenGlobalElseLocal: empty, or why the private Local log (DataSegment().GetName())
    // is in use although a Global one exists: the log "Global\<name>" exists but cannot be
    // opened (<reason>). Each program adds what that means for what it was asked to do.
    const std::string& FallbackNotice() const { return m_FallbackNotice; }

    // The segments; their memory is writable only through a non-const logger.
    const HVX::SharedMemory::SharedMemory& DataSegment() const { return m_DataSegment; }
    const HVX::SharedMemory::SharedMemory& LockSegment() const { return m_LockSegment; }
    HVX::SharedMemory::SharedMemory& DataSegment() { return m_DataSegment; }
    HVX::SharedMemory::SharedMemory& LockSegment() { return m_LockSegment; }
    const std::string& LockName() const { return m_LockName; }

private:
    bool OpenQuietly(const char* name, std::uint32_t recordCount, std::uint32_t recordLength, SegmentType type)
    {
        static const std::string GlobalPrefix = "Global\\";
        static const std::string LockSuffix = "Lk";
        static const std::string HoldersSuffix = "Holders";
        m_TooLarge.clear();
        if (name == nullptr) return false;
        using HVX::SharedMemory::SharedMemory;

        const std::string dataName = type == Global ? GlobalPrefix + name : std::string(name);
        const auto size = MemoryLogger::GetSizeOfMemoryRequired(recordCount, recordLength);
        if (size > SharedMemory::MaximumDataSize) {
            // Refused before any segment is made: the settings, not the system, are at fault.
            m_TooLarge = "the log \"" + std::string(name) + "\": NumberOfRecords " + std::to_string(recordCount) +
                         " and LengthOfRecord " + std::to_string(recordLength) + " need " + std::to_string(size) +
                         " bytes of shared memory, over the limit of " + std::to_string(SharedMemory::MaximumDataSize) +
                         " bytes";
            m_DataSegment.Open(nullptr, 0, SharedMemory::Reporting::Quietly);
            return false;
        }
        m_DataSegment.Open(dataName.c_str(), static_cast<unsigned long>(size), SharedMemory::Reporting::Quietly);

        m_LockName = GlobalPrefix + name + LockSuffix;
        if (m_LockSegment.GetAddress() == nullptr && !m_LockName.empty()) {
            m_LockSegment.Open(m_LockName.c_str(), 4, SharedMemory::Reporting::Quietly);
            if (m_LockSegment.GetAddress() != nullptr && m_LockSegment.GetSize() >= 4) {
                auto* word = static_cast<std::uint32_t*>(m_LockSegment.GetAddress());
                MemoryLogger::NameLockWord(word, m_LockName);
                m_Holders.Reset();
                m_HoldersSegment.Open((m_LockName + HoldersSuffix).c_str(), HVX::LineLock::HolderTable::BlockSize,
                                      SharedMemory::Reporting::Quietly);
                if (m_HoldersSegment.GetAddress() != nullptr)
                    m_Holders.Attach(word, m_HoldersSegment.GetAddress(), m_HoldersSegment.GetSize());
                m_Logger.UpdateLock(word);
            }
        }

        void* data = m_DataSegment.GetAddress();
        if (data == nullptr) return false;
        std::uint32_t* lock = m_LockSegment.GetAddress() != nullptr && m_LockSegment.GetSize() >= 4
                                  ? static_cast<std::uint32_t*>(m_LockSegment.GetAddress())
                                  : nullptr;
        if (m_DataSegment.SegmentCreatedByThisObject())
            return m_Logger.UseUninitializedNewMemory(data, m_DataSegment.GetSize(), recordCount, recordLength, lock);
        return AttachToExistingLog(data, lock);
    }

    void ReportFailure() const
    {
        const std::string failure = m_TooLarge.empty() ? m_DataSegment.GetFailure() : m_TooLarge;
        if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    }

    // The creator writes the log header just after making the segment, its version word last:
    // while that word is still 0 the log is given the segment's creator grace before it
    // counts as foreign; a segment that has not changed for longer than that has no creator
    // at work and is taken as found.
    bool AttachToExistingLog(void* data, std::uint32_t* lock)
    {
        const auto size = m_DataSegment.GetSize();
        const auto grace = m_DataSegment.CreatorMayBeAtWork() ? HVX::SharedMemory::SharedMemory::GetCreatorGrace()
                                                               : std::chrono::milliseconds(0);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        const auto versionWritten = [&] {
            return size < 4 || std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(data))
                                       .load(std::memory_order_acquire) != 0;
        };
        while (!versionWritten() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_Logger.UseInitializedMemory(data, size, lock);
    }

    HVX::SharedMemory::SharedMemory m_DataSegment;
    HVX::SharedMemory::SharedMemory m_LockSegment;
    HVX::SharedMemory::SharedMemory m_HoldersSegment;
    HVX::LineLock::HoldersAttachment m_Holders; // detached before the segments are unmapped
    std::string m_LockName;
    std::string m_TooLarge;
    std::string m_FallbackNotice;

public:
    T m_Logger;
};

} // namespace HVX::Logging
