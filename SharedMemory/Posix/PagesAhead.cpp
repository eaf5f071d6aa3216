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
    // Back to the start of begin's page, which the call wants.
    const std::size_t into = pageSize > 0 ? static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(begin) % pageSize) : 0;
    char* page = const_cast<char*>(static_cast<const char*>(begin)) - into;
    // A refusal (an older kernel, a range not mapped) leaves the pages to the faults.
    (void)::madvise(page, size + into, kPopulateRead);
}

} // namespace HVX::SharedMemory
