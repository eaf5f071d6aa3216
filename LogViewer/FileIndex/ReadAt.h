#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace HVX::LogViewer::FileIndex {

// Reads up to size bytes of fd at offset, as many as the file has (fewer only at its end);
// -1 with errno on failure. Interrupted reads are taken up again.
ssize_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset);

} // namespace HVX::LogViewer::FileIndex
