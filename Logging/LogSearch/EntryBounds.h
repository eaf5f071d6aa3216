#pragma once

// Where the entries of a block of formatted lines begin and end, found from any byte in them
// without taking the block apart line by line. An entry is a line that starts with a
// well-formed head and the lines after it up to the next such line (as the file reader reads
// them); a block here starts at an entry's head and ends at an entry's end.

#include <cstddef>
#include <string_view>

namespace HVX::Logging::LogSearch {

struct EntrySpan {
    std::size_t begin = 0; // the head line's first byte
    std::size_t end = 0;   // past the entry's last line feed (or the block's end)
    bool operator==(const EntrySpan&) const = default;
};

// The entry that holds the byte at (at < block.size()), looking back no further than floor,
// the start of an entry at or before at.
EntrySpan EntryAround(std::string_view block, std::size_t at, std::size_t floor);

// The start of the first entry that starts at or after from (any offset), or block.size().
std::size_t NextEntryStart(std::string_view block, std::size_t from);

// After an entry was cut short (too long to hold), the bytes that followed the cut: how many of
// them still belong to that entry and are to be dropped. found tells whether the next entry's
// start was seen; if not (more must be read), a last line that may be a head cut by the end of
// bytes is kept. atLineStart: the cut fell right after a line feed. atEnd: nothing follows bytes.
std::size_t RestOfCutEntry(std::string_view bytes, bool atLineStart, bool atEnd, bool& found);

// The entry's text as the file reader gives it: after the head and its indentation, the further
// lines joined by their line feeds, the last line feed left out.
std::string_view EntryText(std::string_view block, EntrySpan entry);

} // namespace HVX::Logging::LogSearch
