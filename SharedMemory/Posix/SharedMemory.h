#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace HVX::SharedMemory {

// One named, system-wide shared-memory segment (a POSIX shm object, permission 0666).
// The segment holds a 12-byte envelope header (version 1, data size, data offset 12, all
// uint32 in host byte order) followed by the caller's data region. The first opener creates
// the segment and stamps the header; later openers attach without changing anything.
// Segments are never removed: destruction unmaps and closes only.
//
// An attaching opener maps the segment's real size and attaches only when the envelope is
// sound (version 1, data offset 12, data region inside the mapping), so whatever another
// process left under the name, the data region handed out lies inside the mapping.
//
// Not for concurrent use by several threads; no call throws.
class SharedMemory {
public:
    static constexpr std::uint32_t EnvelopeVersion = 1;
    static constexpr std::uint32_t EnvelopeSize = 12;
    // How long an opener gives a segment that another process has just created but not yet
    // sized or stamped (size 0, or envelope version 0) before it counts as foreign. Process-
    // wide; tests and fuzzers that open such segments on purpose shorten it.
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
    // When neither opening nor creating works, the system's error text goes to stderr.
    void Open(const char* name, unsigned long dataSize);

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

private:
    struct Impl;
    static void DeleteImpl(Impl* impl);
    std::unique_ptr<Impl, void (*)(Impl*)> m_Impl;
};

} // namespace HVX::SharedMemory
