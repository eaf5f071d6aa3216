/*
 * Walks a block by its line feeds and lets the file reader's IsLineHead decide which lines open an
 * entry. EntryAround widens an offset to the entry around it, NextEntryStart moves forward to a
 * boundary, and RestOfCutEntry measures what is left of an entry too long to hold. EntryText then
 * takes the head off a span. Nothing is copied: results are offsets or views into the caller's
 * bytes.
 */
#include "Logging/LogSearch/EntryBounds.h"

#include <cstring>

#include "Logging/LogFiles/LogLine.h"

namespace HVX::Logging::LogSearch {

namespace {

bool StartsEntry(std::string_view block, std::size_t lineStart)
{
    return HVX::Logging::LogFiles::IsLineHead(block.substr(lineStart));
}

std::size_t LineEnd(std::string_view block, std::size_t from)
{
    const void* lf = std::memchr(block.data() + from, '\n', block.size() - from);
    return lf == nullptr ? block.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1;
}

// The byte at at is not searched, so when it is itself a line feed, the line it closes is found.
std::size_t LineStart(std::string_view block, std::size_t at, std::size_t floor)
{
    if (at <= floor) return floor;
    const void* lf = ::memrchr(block.data() + floor, '\n', at - floor);
    return lf == nullptr ? floor : static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1;
}

} // namespace

// With heads at 0 and 8 and line feeds at 2, 7 and 10, at = 5 gives line start 3, which is no
// head, then 0; the end moves to 8, so the span is {0, 8}.
EntrySpan EntryAround(std::string_view block, std::size_t at, std::size_t floor)
{
    std::size_t begin = LineStart(block, at, floor);
    while (begin > floor && !StartsEntry(block, begin)) begin = LineStart(block, begin - 1, floor);
    std::size_t end = LineEnd(block, at);
    while (end < block.size() && !StartsEntry(block, end)) end = LineEnd(block, end);
    return {begin, end};
}

std::size_t NextEntryStart(std::string_view block, std::size_t from)
{
    if (from >= block.size()) return block.size();
    if (from > 0 && block[from - 1] != '\n') from = LineEnd(block, from);
    while (from < block.size() && !StartsEntry(block, from)) from = LineEnd(block, from);
    return from;
}

std::size_t RestOfCutEntry(std::string_view bytes, bool atLineStart, bool atEnd, bool& found)
{
    // A head shows within its first few thousand bytes; a longer line is judged as it stands.
    constexpr std::size_t kHeadJudged = 4096;
    found = atEnd;
    if (bytes.empty()) return 0;
    if (atEnd) {
        // Nothing else comes: drop up to the next entry, or all.
        if (atLineStart && StartsEntry(bytes, 0)) return 0;
        // Starts at 1 because offset 0 is either mid-line or was just judged to be no head.
        return NextEntryStart(bytes, 1);
    }
    const void* lf = ::memrchr(bytes.data(), '\n', bytes.size());
    if (lf == nullptr) {
        // Bytes that began mid-line and hold no line feed all belong to the cut entry's line.
        if (!atLineStart) return bytes.size();
        if (bytes.size() < kHeadJudged) return 0; // not known yet
        found = StartsEntry(bytes, 0);
        return found ? 0 : bytes.size();
    }
    const std::size_t whole = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    if (atLineStart && StartsEntry(bytes.substr(0, whole), 0)) {
        found = true;
        return 0;
    }
    // Only whole lines are judged here: a head may be cut by the end of what is held.
    const std::size_t next = NextEntryStart(bytes.substr(0, whole), 1);
    if (next < whole) {
        found = true;
        return next;
    }
    // A short unfinished tail is kept with found still false, to be judged again when more bytes
    // follow it.
    if (bytes.size() - whole < kHeadJudged) return whole;
    found = StartsEntry(bytes, whole);
    return found ? whole : bytes.size();
}

std::string_view EntryText(std::string_view block, EntrySpan entry)
{
    const std::string_view lines = block.substr(entry.begin, entry.end - entry.begin);
    HVX::Logging::LogFiles::LineHead head;
    if (!HVX::Logging::LogFiles::ParseLineHead(lines, head)) return {};
    std::size_t textEnd = lines.size();
    // The test against textStart keeps the length below from wrapping when the entry has no text.
    if (textEnd > head.textStart && lines[textEnd - 1] == '\n') --textEnd;
    return lines.substr(head.textStart, textEnd - head.textStart);
}

} // namespace HVX::Logging::LogSearch
