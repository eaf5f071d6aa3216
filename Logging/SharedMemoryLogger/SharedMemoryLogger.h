#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "Logging/MemoryLogger/MemoryLogger.h"
#include "SharedMemory/Posix/SharedMemory.h"

namespace HVX::Logging {

// Ties a logger of type T (MemoryLogger or a class derived from it) to the two shared
// segments of a log called name: the data segment "Global\<name>" (or "<name>" for a Local
// log) and the lock segment "Global\<name>Lk" holding the 4-byte lock word.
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
    bool Open(const char* name, std::uint32_t recordCount, std::uint32_t recordLength, SegmentType type)
    {
        static const std::string GlobalPrefix = "Global\\";
        static const std::string LockSuffix = "Lk";
        if (name == nullptr) return false;

        const std::string dataName = type == Global ? GlobalPrefix + name : std::string(name);
        const auto size = MemoryLogger::GetSizeOfMemoryRequired(recordCount, recordLength);
        m_DataSegment.Open(dataName.c_str(), static_cast<unsigned long>(size));

        m_LockName = GlobalPrefix + name + LockSuffix;
        if (m_LockSegment.GetAddress() == nullptr && !m_LockName.empty()) {
            m_LockSegment.Open(m_LockName.c_str(), 4);
            if (m_LockSegment.GetAddress() != nullptr && m_LockSegment.GetSize() >= 4) {
                auto* word = static_cast<std::uint32_t*>(m_LockSegment.GetAddress());
                MemoryLogger::NameLockWord(word, m_LockName);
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

    const HVX::SharedMemory::SharedMemory& DataSegment() const { return m_DataSegment; }
    const HVX::SharedMemory::SharedMemory& LockSegment() const { return m_LockSegment; }
    const std::string& LockName() const { return m_LockName; }

private:
    // The creator writes the log header just after making the segment, its version word last:
    // while that word is still 0 the log is given the segment's creator grace before it
    // counts as foreign.
    bool AttachToExistingLog(void* data, std::uint32_t* lock)
    {
        const auto size = m_DataSegment.GetSize();
        const auto deadline = std::chrono::steady_clock::now() + HVX::SharedMemory::SharedMemory::GetCreatorGrace();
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
    std::string m_LockName;

public:
    T m_Logger;
};

} // namespace HVX::Logging
