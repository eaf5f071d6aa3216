#pragma once

// The formatted line(s) of an entry known by its fields (from a collector's file or the store),
// exactly as the station's own read-out writes them: date, time with milliseconds (local time of
// this process), type, thread id, two blanks per indent level (at most 64 levels) and the text,
// ended by a line feed; a text with line feeds gives several lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace HVX::Logging::LogFiles {

// Appends the line(s) to out; returns the offset in out where the text begins.
std::size_t AppendEntryLine(std::string& out, std::int64_t timeStamp, std::uint32_t type, std::uint64_t thread,
                            std::uint32_t indent, std::string_view text);

} // namespace HVX::Logging::LogFiles
