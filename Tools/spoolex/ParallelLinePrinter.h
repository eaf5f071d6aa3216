#pragma once

// Prints a log's lines, oldest first, formatted on several threads a chunk of slots at a time
// and written in order by the calling thread: formatting a million lines then takes a fraction
// of the time writing them does. The ring is placed once, at the start, from the current index.
// For the main log's type (plain lines); readers take no lock, as every read-out of a live log.

#include <cstdint>

#include "Logging/MemoryLogger/FormattedLine.h"
#include "Logging/MemoryLogger/MemoryLogger.h"

namespace HVX::Tools::Spoolex {

struct PrintResult {
    int error = 0;           // 0, or the errno of the first failed write
    std::uint64_t bytes = 0; // written
};

// threads: formatting threads besides the caller's (0: one per free core less the caller's, at
// least 1 and up to 8; see Util/FreeCores.h). Where no thread
// can be had, the lines are formatted by the caller. Throws std::bad_alloc when a chunk's
// buffer cannot be had.
PrintResult PrintLines(HVX::Logging::MemoryLogger& log, int fd, HVX::Logging::TextForm form, unsigned threads = 0);

} // namespace HVX::Tools::Spoolex
