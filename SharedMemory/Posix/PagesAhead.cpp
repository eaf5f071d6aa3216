#include "SharedMemory/Posix/PagesAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace HVX::SharedMemory {

#ifdef MADV_POPULATE_READ
constexpr int kPopulateRead = MADV_POPULATE_READ;
#else
constexpr int kPopulateRead = 22; // Linux 5.14 on; older kernels refuse it with EINVAL
#endif

void MapPagesAhead(const void* begin, std::size_t size)
{
    if (begin == nullptr || size == 0) return;
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t page = pageSize > 0 ? start - start % pageSize : start;
    // A refusal (an older kernel, a range not mapped) leaves the pages to the faults.
    (void)::madvise(reinterpret_cast<void*>(page), size + (start - page), kPopulateRead);
}

} // namespace HVX::SharedMemory
