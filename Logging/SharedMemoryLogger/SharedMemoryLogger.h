#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Logging/MemoryLogger/MemoryLogger.h"
#include "SharedMemory/Posix/SegmentOwnership.h"
#include "SharedMemory/Posix/SharedMemory.h"
#include "Util/Failure.h"

namespace HVX::Logging {

// Ties a logger of type T (MemoryLogger or a class derived from it) to the two shared
// segments of a log called name: the data segment "Global\<name>" (or "<name>" for a Local
// log) and the lock segment "Global\<name>Lk" holding the 4-byte lock word, with the
// registrations of our own processes' shares in that word beside it, "Global\<name>LkHolders"
// (HVX::Logging::LineLock::HolderTable; other writers of the log ignore it). Without that segment the
// word still works, judging every share left behind by time alone.
//
// Usage: construct, Open (first Global, then Local on the same object if that failed), use
// m_Logger for every operation, destroy. Destruction destroys the logger first (it waits for
// its snapshot threads), then unmaps both segments; the segments stay in the system.
// Open is for one thread while nobody else uses the object.
template <typename T>
class SharedMemoryLogger {
public:
    enum SegmentType : int { Local = 0,
                             Global = 1 };

    SharedMemoryLogger() = default;
    SharedMemoryLogger(const SharedMemoryLogger&) = delete;
    SharedMemoryLogger& operator=(const SharedMemoryLogger&) = delete;

    // What the opener does with the log. A writer (the default) writes only into segments
    // that are its own to write (SegmentOwnership.h): under root, another user's segment is
    // passed over as the system's refusal would be. A reader reads any segment the system lets
    // it open (its entries are data) and learns from NotOursToWrite whether it may clear it.
    // Set before opening.
    enum class Use { Write,
                     Read };
    void SetUse(Use use) { m_Use = use; }
    // The group whose segments root writes into besides its own (default "hvxlog").
    void SetSharedGroup(std::string group) { m_SharedGroup = std::move(group); }

    // Attaches to (or creates and initialises) the log. True when the data segment is
    // attached and the logger attached to it. A log that already exists keeps its geometry,
    // whatever count and length are passed; one whose header does not validate leaves the
    // logger detached and gives false. Without a lock segment the logger runs unlocked, and
    // LockNotice says why. Says nothing itself: when it gives false, OpenFailures says why.
    [[nodiscard]] bool Open(const char* name, std::uint32_t recordCount, std::uint32_t recordLength, SegmentType type)
    {
        m_OpenFailures.clear();
        if (OpenOnce(name, recordCount, recordLength, type)) return true;
        NoteFailure();
        return false;
    }

    // Open as Global, else as Local, as every log source does. Whenever the Local log is the
    // one in use, FallbackNotice says why the Global one was not, for the program to tell in
    // its own words. When neither could be had, OpenFailures says why, once for each.
    [[nodiscard]] bool OpenGlobalElseLocal(const char* name, std::uint32_t recordCount, std::uint32_t recordLength)
    {
        m_FallbackNotice.clear();
        m_OpenFailures.clear();
        if (OpenOnce(name, recordCount, recordLength, Global)) return true;
        const std::string globalName = m_Tried;
        const std::string globalWhy = m_WhyNotOpened;
        const HVX::Util::Status globalOpening = m_DataSegment.OpenStatus();
        if (!m_TooLarge && OpenOnce(name, recordCount, recordLength, Local)) {
            m_FallbackNotice = "the log \"" + globalName + "\" " +
                               (globalWhy.empty() ? std::string("could not be had") : globalWhy);
            return true;
        }
        if (!globalOpening.IsOk())
            m_OpenFailures.push_back(globalOpening.GetFailure());
        else if (!globalWhy.empty() && !m_TooLarge)
            m_OpenFailures.push_back(HVX::Util::Failure::Stated("the log \"" + globalName + "\" " + globalWhy));
        NoteFailure();
        return false;
    }

    // After Open or OpenGlobalElseLocal gave false: why, one failure for each attempt that has
    // a reason to tell ("Global\Tavrin: open: Permission denied", "the log "Tavrin" is not a
    // log segment (...)", a geometry too large for a segment), for the program to tell its
    // user (Util::DescribeEach gives the lines). Empty after an opening that attached.
    const std::vector<HVX::Util::Failure>& OpenFailures() const { return m_OpenFailures; }

    // After OpenGlobalElseLocal: empty, or why the private Local log (DataSegment().GetName())
    // is in use instead of the Global one, as "the log "Global\<name>" exists but cannot be
    // opened (Permission denied)", "... is not a log segment (<what was found>)", "... is not
    // ours to write (<whose it is>)" or "... cannot be opened or made (<operation>: <reason>)".
    // Each program adds what that means for what it was asked to do.
    const std::string& FallbackNotice() const { return m_FallbackNotice; }

    // While attached: empty when the log has its lock word; otherwise why it runs without one,
    // as "the lock segment "Global\<name>Lk" cannot be opened (open: Permission denied)". A
    // writer then stores entries with no lock at all, which it must tell.
    const std::string& LockNotice() const { return m_LockNotice; }

    // While attached for Use::Read: empty when this process may also write (clear) the log,
    // else why not (the data or the lock segment is another owner's, see SegmentOwnership.h).
    // Always empty for Use::Write, which attaches to nothing it may not write.
    const std::string& NotOursToWrite() const { return m_NotOursToWrite; }

    // The segments; their memory is writable only through a non-const logger.
    const HVX::SharedMemory::SharedMemory& DataSegment() const { return m_DataSegment; }
    const HVX::SharedMemory::SharedMemory& LockSegment() const { return m_LockSegment; }
    HVX::SharedMemory::SharedMemory& DataSegment() { return m_DataSegment; }
    HVX::SharedMemory::SharedMemory& LockSegment() { return m_LockSegment; }
    const std::string& LockName() const { return m_LockName; }

private:
    bool OpenOnce(const char* name, std::uint32_t recordCount, std::uint32_t recordLength, SegmentType type)
    {
        static const std::string GlobalPrefix = "Global\\";
        static const std::string LockSuffix = "Lk";
        static const std::string HoldersSuffix = "Holders";
        m_TooLarge.reset();
        m_WhyNotOpened.clear();
        m_NotOursToWrite.clear();
        m_Tried.clear();
        if (name == nullptr) return false;
        using HVX::SharedMemory::SharedMemory;

        const std::string dataName = type == Global ? GlobalPrefix + name : std::string(name);
        m_Tried = dataName;
        const auto size = MemoryLogger::GetSizeOfMemoryRequired(recordCount, recordLength);
        if (size > SharedMemory::MaximumDataSize) {
            // Refused before any segment is made: the settings, not the system, are at fault.
            m_TooLarge = HVX::Util::Failure::Because(
                "the log \"" + std::string(name) + "\"",
                "NumberOfRecords " + std::to_string(recordCount) + " and LengthOfRecord " + std::to_string(recordLength) +
                    " need " + std::to_string(size) + " bytes of shared memory, over the limit of " +
                    std::to_string(SharedMemory::MaximumDataSize) + " bytes");
            m_DataSegment.Open(nullptr, 0);
            return false;
        }
        m_DataSegment.Open(dataName.c_str(), static_cast<unsigned long>(size));
        if (m_DataSegment.GetAddress() == nullptr) {
            m_WhyNotOpened = WhyNotAttached(m_DataSegment, "log");
        } else if (const std::string whose = HVX::SharedMemory::WhyNotOursToWrite(m_DataSegment, m_SharedGroup);
                   !whose.empty()) {
            if (m_Use == Use::Write) {
                m_WhyNotOpened = "is not ours to write (" + whose + ")";
                m_DataSegment.Open(nullptr, 0);
            } else {
                m_NotOursToWrite = "the log \"" + dataName + "\" is not ours to write (" + whose + ")";
            }
        }

        m_LockName = GlobalPrefix + name + LockSuffix;
        if (!HasLockWord() && !m_LockName.empty()) {
            m_LockSegment.Open(m_LockName.c_str(), 4);
            m_LockNotice.clear();
            if (m_LockSegment.GetAddress() == nullptr) {
                m_LockNotice = "the lock segment \"" + m_LockName + "\" " + WhyNotAttached(m_LockSegment, "lock");
            } else if (m_LockSegment.GetSize() < 4) {
                m_LockNotice = "the lock segment \"" + m_LockName + "\" is not a lock segment (its data region holds " +
                               std::to_string(m_LockSegment.GetSize()) + " bytes, not a 4-byte lock word)";
                m_LockSegment.Open(nullptr, 0);
            } else if (const std::string whose = HVX::SharedMemory::WhyNotOursToWrite(m_LockSegment, m_SharedGroup);
                       !whose.empty() && m_Use == Use::Write) {
                // Whoever owns the word could hold it for ever, or let writers in under a clear.
                m_LockNotice = "the lock segment \"" + m_LockName + "\" is not ours to use (" + whose + ")";
                m_LockSegment.Open(nullptr, 0);
            }
            if (HasLockWord()) {
                auto* word = static_cast<std::uint32_t*>(m_LockSegment.GetAddress());
                MemoryLogger::NameLockWord(word, m_LockName);
                m_Holders.Reset();
                // Without the registrations (the segment cannot be had, or, for a writer, is not
                // ours to use) the word works as before: shares left behind are judged by time.
                m_HoldersSegment.Open((m_LockName + HoldersSuffix).c_str(),
                                      HVX::Logging::LineLock::HolderTable::BlockSize);
                if (m_HoldersSegment.GetAddress() != nullptr && m_Use == Use::Write &&
                    !HVX::SharedMemory::WhyNotOursToWrite(m_HoldersSegment, m_SharedGroup).empty())
                    m_HoldersSegment.Open(nullptr, 0);
                // A block that is no table leaves the word as it is without one (see above).
                if (m_HoldersSegment.GetAddress() != nullptr)
                    static_cast<void>(m_Holders.Attach(word, m_HoldersSegment.GetAddress(), m_HoldersSegment.GetSize()));
                m_Logger.UpdateLock(word);
            }
        }
        if (HasLockWord() && m_NotOursToWrite.empty()) {
            if (const std::string whose = HVX::SharedMemory::WhyNotOursToWrite(m_LockSegment, m_SharedGroup);
                !whose.empty())
                m_NotOursToWrite = "the lock segment \"" + m_LockName + "\" is not ours to use (" + whose + ")";
        }

        void* data = m_DataSegment.GetAddress();
        if (data == nullptr) return false;
        std::uint32_t* lock = HasLockWord() ? static_cast<std::uint32_t*>(m_LockSegment.GetAddress()) : nullptr;
        const bool attached =
            m_DataSegment.SegmentCreatedByThisObject()
                ? m_Logger.UseUninitializedNewMemory(data, m_DataSegment.GetSize(), recordCount, recordLength, lock)
                : AttachToExistingLog(data, lock);
        if (!attached) m_WhyNotOpened = "is not a log segment (its log header describes no ring this system reads)";
        return attached;
    }

    bool HasLockWord() const { return m_LockSegment.GetAddress() != nullptr && m_LockSegment.GetSize() >= 4; }

    // Why a segment was not attached, as a phrase after its name.
    static std::string WhyNotAttached(const HVX::SharedMemory::SharedMemory& segment, const char* kind)
    {
        const HVX::Util::Status opening = segment.OpenStatus();
        if (opening.IsOk()) {
            if (segment.GetForeignReason().empty()) return {};
            return std::string("is not a ") + kind + " segment (" + segment.GetForeignReason() + ")";
        }
        const HVX::Util::Failure& failure = opening.GetFailure();
        if (segment.ExistsButCannotBeOpened()) return "exists but cannot be opened (" + failure.Reason() + ")";
        // The context names the segment, which the phrase follows: only the operation is left.
        const std::string prefix = segment.GetName() + ": ";
        const std::string& context = failure.Context();
        return "cannot be opened or made (" + (context.starts_with(prefix) ? context.substr(prefix.size()) : context) +
               ": " + failure.Reason() + ")";
    }

    // Why the last attempt failed, if it has a reason to tell.
    void NoteFailure()
    {
        const HVX::Util::Status opening = m_DataSegment.OpenStatus();
        if (m_TooLarge)
            m_OpenFailures.push_back(*m_TooLarge);
        else if (!opening.IsOk())
            m_OpenFailures.push_back(opening.GetFailure());
        else if (!m_WhyNotOpened.empty())
            m_OpenFailures.push_back(HVX::Util::Failure::Stated("the log \"" + m_Tried + "\" " + m_WhyNotOpened));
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
    HVX::Logging::LineLock::HoldersAttachment m_Holders; // detached before the segments are unmapped
    std::string m_LockName;
    std::optional<HVX::Util::Failure> m_TooLarge; // settings too large for a segment
    std::vector<HVX::Util::Failure> m_OpenFailures;
    std::string m_FallbackNotice;
    std::string m_LockNotice;
    std::string m_NotOursToWrite;
    // The data segment of the last attempt, and why it was not attached (a phrase after its
    // name, empty when it was or nothing is known).
    std::string m_Tried;
    std::string m_WhyNotOpened;
    Use m_Use = Use::Write;
    std::string m_SharedGroup = HVX::SharedMemory::DefaultSharedGroup;

public:
    T m_Logger;
};

} // namespace HVX::Logging
