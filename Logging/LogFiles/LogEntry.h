#pragma once

#include <cstdint>
#include <string_view>

namespace HVX::Logging::LogFiles {

// One entry of a log file as read back from its formatted line(s). The views point into the
// reader's input (plain files) or into the cursor's deciphering buffer (output units); see
// EntryCursor for how long they stay valid.
struct Entry {
    std::string_view source;    // the name of the log it came from ("Tavrin", a file's name, ...)
    std::int64_t timeStamp = 0; // microseconds since the epoch; the line carries milliseconds only
    // Not 0: the line's local time names two instants (the hour repeated when the clocks go
    // back), timeStamp the earlier and the other this many seconds later.
    std::int32_t laterBy = 0;
    std::uint32_t type = 0;
    std::uint64_t thread = 0;
    std::uint16_t indent = 0;
    std::string_view text;    // after the indentation, up to the entry's last line feed (excluded);
                              // the further lines of a multi-line text joined by their line feeds
    std::string_view lines;   // the formatted line(s), exactly as written, final line feed included
    std::uint64_t offset = 0; // where the entry starts in its input (line or unit start)
    std::string_view station; // the station it was collected from; empty for a station's own files
};

} // namespace HVX::Logging::LogFiles
