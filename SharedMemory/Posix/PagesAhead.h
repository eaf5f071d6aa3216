#pragma once

// Mapping a range of a segment in one call before it is read through: a reader that walks a
// large ring otherwise takes a page fault for every few pages it reaches, and those faults cost
// more than the reading. Only a hint: where the system cannot do it, the faults map the pages
// as before, and the result is the same.

#include <cstddef>

namespace HVX::SharedMemory {

// Maps the pages of [begin, begin + size) of a mapping for reading, without changing them.
void MapPagesAhead(const void* begin, std::size_t size);

} // namespace HVX::SharedMemory
