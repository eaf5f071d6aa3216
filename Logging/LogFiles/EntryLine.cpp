/*
 * Writes an entry's fields straight into out, which is first grown to the greatest length the line
 * can take and at the end cut to what was written; text must not view out, whose storage the
 * growth may move.
 */
#include "Logging/LogFiles/EntryLine.h"

#include <chrono>
#include <cstring>

#include "Logging/MemoryLogger/FormattedLine.h"
#include "StringFormat/Common/HvxFormat_formatter.h"
#include "StringFormat/Common/HvxTimeStamp.h"

namespace HVX::Logging::LogFiles {

namespace sf = HVX::StringFormat;

std::size_t AppendEntryLine(std::string& out, std::int64_t timeStamp, std::uint32_t type, std::uint64_t thread,
                            std::uint32_t indent, std::string_view text)
{
    // With the limit of 64 levels, an indent of 70 is written as 128 blanks.
    const std::size_t levels = indent < MaxIndentLevel ? indent : MaxIndentLevel;
    const std::size_t head = sf::MaxDateTimeMSLength + 1 + 10 + 1 + sf::ThreadIdentifierLength + 1 + 2 * levels;
    const std::size_t start = out.size();
    out.resize(start + head + text.size() + 1);
    char* p = out.data() + start;
    std::size_t n = sf::WriteFormattedDateTimeMS(p, sf::TimePoint(std::chrono::microseconds(timeStamp)));
    p[n++] = ' ';
    n += sf::WriteTenDigits(p + n, type);
    p[n++] = ' ';
    n += sf::WriteThreadIdentifier(p + n, thread);
    p[n++] = ' ';
    std::memset(p + n, ' ', 2 * levels);
    n += 2 * levels;
    const std::size_t textAt = start + n;
    // An empty view may hold a null pointer, which memcpy must not be given even for no bytes.
    if (!text.empty()) std::memcpy(p + n, text.data(), text.size());
    n += text.size();
    p[n++] = '\n';
    out.resize(start + n);
    return textAt;
}

} // namespace HVX::Logging::LogFiles
