#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "Util/Result.h"

namespace HVX::SharedMemory {

// One named, system-wide shared-memory segment (a POSIX shm object, permission 0666 less the
// process's file-creation mask).
// The segment holds a 12-byte envelope header (version 1, data size, data offset 12, all
// uint32 in host byte order) followed by the caller's data region. The first opener creates
// the segment and stamps the header; later openers attach without changing anything.
// Segments are never removed: destruction unmaps and closes only.
//
// An attaching opener maps the segment's real size and attaches only when the envelope is
// sound (version 1, data offset 12, data region inside the mapping), so whatever another
// process left under the name, the data region handed out lies inside the mapping.
//
// A segment is given all its pages when it is created, and an attaching opener gives it any
// that are missing, so a full /dev/shm is an error at opening, never a SIGBUS later.
//
// Not for concurrent use by several threads; no call throws.
class SharedMemory {
public:
    static constexpr std::uint32_t EnvelopeVersion = 1;
    static constexpr std::uint32_t EnvelopeSize = 12;
    // How long an opener gives a segment that another process has just created but not yet
    // sized or stamped (size 0, or envelope version 0) before it counts as foreign. Process-
    // wide; tests and fuzzers that open such segments on purpose shorten it. A half-made
    // segment that has not changed for longer than the grace has no creator at work: it is
    // foreign at once.
    static constexpr std::chrono::milliseconds DefaultCreatorGrace{1000};
    static std::chrono::milliseconds GetCreatorGrace();
    static void SetCreatorGrace(std::chrono::milliseconds grace);

    // Unattached: empty name, no mapping; opens nothing.
    SharedMemory();
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Attaches to the named segment, creating it with a data region of dataSize bytes when it
    // does not exist. Replaces (and releases) whatever this object held, also on failure.
    // Says nothing: when a system call fails, OpenStatus tells which and why, for the caller
    // to tell its user.
    void Open(const char* name, unsigned long dataSize);
    // The largest data size a segment can hold: its total size is kept in 32 bits.
    static constexpr unsigned long MaximumDataSize = 0xFFFFFFFFul - EnvelopeSize;

    // The data region, or null while unattached; writable only through a non-const object.
    const void* GetAddress() const;
    void* GetAddress();
    // The data size from the envelope header as checked when attaching (the creator's size),
    // or 0 while unattached.
    unsigned long GetSize() const;
    // The envelope version, or 0 while unattached.
    std::uint32_t GetVersion() const;
    std::string GetName() const;
    // True when this object created the segment; meaningful only while attached.
    bool SegmentCreatedByThisObject() const;

    // Why the last Open did not attach: a failure with the context "<name>: <operation>", the
    // reason and the errno (0 for a size over MaximumDataSize), described as
    // "Global\Tavrin: open: Permission denied". Success when it attached, before any Open, and
    // for a segment that holds no sound envelope (foreign data is not a failure of the system).
    [[nodiscard]] HVX::Util::Status OpenStatus() const;
    // Why the last Open did not attach to a segment that it could open: what it found there is
    // not a segment this system writes ("it holds 5 bytes, fewer than the 12 of a segment
    // header"). Empty when it attached, or failed for another cause.
    std::string GetForeignReason() const;
    // While attached: the user and group that own the segment, as the system says at opening
    // (0 while unattached).
    unsigned GetOwnerUser() const;
    unsigned GetOwnerGroup() const;
    // True when the last Open found a segment under the name that it could not open or give
    // its pages (no permission, no space), as opposed to none or a foreign one.
    bool ExistsButCannotBeOpened() const;
    // While attached to a segment another process made: true when that segment changed within
    // the creator grace before this object attached, so a creator may still be writing into
    // it. False for a segment this object created.
    bool CreatorMayBeAtWork() const;
    // While attached: false when the name no longer leads to this segment (it was removed, and
    // maybe made anew), so a long-lived reader knows to open the name again. True when that
    // cannot be told (the name is there but not ours to open); false while unattached.
    bool IsStillUnderItsName() const;

private:
    struct Impl;
    static void DeleteImpl(Impl* impl);
    std::unique_ptr<Impl, void (*)(Impl*)> m_Impl;
};

} // namespace HVX::SharedMemory
