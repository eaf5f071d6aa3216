#pragma once

// Memory laid out as the log's real shared segments are: the log block 12 bytes (the segment
// envelope) into a page-aligned shared mapping of its own, and the lock word 12 bytes into
// another, and the registrations of the word's holders 12 bytes into a third. So the current
// index and the lock word each sit on a cache line that nothing else a writer touches shares,
// as in the product, and a benchmark measures no false sharing the product does not have.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Logging/MemoryLogger/MemoryLogger.h"

namespace logbench {

class SharedMapping {
public:
    explicit SharedMapping(std::size_t size) : m_Size(size)
    {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        m_Address = static_cast<unsigned char*>(p);
    }
    ~SharedMapping() { ::munmap(m_Address, m_Size); }
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;
    unsigned char* Address() const { return m_Address; }

private:
    unsigned char* m_Address;
    std::size_t m_Size;
};

inline constexpr std::size_t EnvelopeBytes = 12;

struct SegmentLikeLog {
    // Without holders, the word has no registrations (as for a log whose holder segment could
    // not be opened).
    SegmentLikeLog(std::uint32_t count, std::uint32_t length, bool withHolders = true)
        : size(HVX::Logging::MemoryLogger::GetSizeOfMemoryRequired(count, length)),
          data(EnvelopeBytes + size),
          lockPage(4096),
          holdersPages(EnvelopeBytes + HVX::Logging::LineLock::HolderTable::BlockSize)
    {
        if (withHolders)
            if (!holders.Attach(Lock(), holdersPages.Address() + EnvelopeBytes, HVX::Logging::LineLock::HolderTable::BlockSize)) std::abort();
        if (!logger.UseUninitializedNewMemory(Block(), size, count, length, Lock())) std::abort();
    }
    unsigned char* Block() const { return data.Address() + EnvelopeBytes; }
    std::uint32_t* Lock() const { return reinterpret_cast<std::uint32_t*>(lockPage.Address() + EnvelopeBytes); }

    std::uint64_t size;
    SharedMapping data;
    SharedMapping lockPage;
    SharedMapping holdersPages;
    HVX::Logging::LineLock::HoldersAttachment holders;
    HVX::Logging::MemoryLogger logger;
};

} // namespace logbench
