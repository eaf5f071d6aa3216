// Arbitrary bytes as the text of one entry (and as one line of a file) go into the compact
// rows; every row must read exactly as the line model reads the split formatted line, and
// nothing may touch memory it does not own.

#include "LogViewer/Model/LineOfLogging.h"
#include "LogViewer/Model/LogRows.h"
#include "StringFormat/Common/HvxFormat_formatter.h"
#include "StringFormat/Common/HvxTimeStamp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using HVX::LogViewer::Model::LineOfLogging;

void ExpectSame(const HVX::LogViewer::Model::LogRows& rows, std::size_t row, const LineOfLogging& line)
{
    for (const char* key : {LineOfLogging::kTime, LineOfLogging::kTypeOfLogging, LineOfLogging::kThreadId,
                            LineOfLogging::kLogging, LineOfLogging::kRaw})
        if (rows.Value(row, QString::fromLatin1(key)) != line.Value(QString::fromLatin1(key))) std::abort();
    if (rows.TypeOfLogging(row) != line.typeOfLogging()) std::abort();
    const QString tail = line.logging().right(2);
    if (!tail.isEmpty() && !tail.front().isLowSurrogate() && rows.MessageContains(row, tail) != line.LoggingContains(tail))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const std::uint32_t type = data[0] < 200 ? data[0] % 4 : 0xFFFFFFF0u + data[0] % 16;
    const auto indent = static_cast<std::uint16_t>(data[1] % 4);
    const std::int64_t time = data[2] < 250 ? 1700000000000000 + data[2] * 123457 : -1 - data[2];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);
    const HVX::LogViewer::Model::LogRows::Head head{time, type, 0x7000012a4000u + data[2], indent};

    HVX::LogViewer::Model::LogRows rows;
    rows.AppendEntry(head, bytes);

    // The formatted line as the log store writes it, split at its line feeds.
    char prefix[HVX::StringFormat::MaxDateTimeMSLength + 40];
    std::size_t n = HVX::StringFormat::WriteFormattedDateTimeMS(prefix, HVX::StringFormat::TimePoint(std::chrono::microseconds(time)));
    prefix[n++] = ' ';
    n += HVX::StringFormat::WriteZeroPaddedDecimal(prefix + n, type, 10);
    prefix[n++] = ' ';
    n += HVX::StringFormat::WriteThreadIdentifier(prefix + n, head.threadId);
    prefix[n++] = ' ';
    std::string formatted(prefix, n);
    formatted.append(2 * std::size_t{indent}, ' ');
    formatted.append(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
    std::vector<std::string_view> lines;
    for (std::size_t from = 0;;) {
        const std::size_t feed = formatted.find('\n', from);
        lines.push_back(std::string_view(formatted).substr(from, feed == std::string::npos ? std::string::npos : feed - from));
        if (feed == std::string::npos) break;
        from = feed + 1;
    }
    if (rows.Size() != lines.size()) std::abort();
    for (std::size_t r = 0; r < lines.size(); ++r) ExpectSame(rows, r, LineOfLogging::FromBytes(lines[r]));

    // The same bytes as one line of a file.
    HVX::LogViewer::Model::LogRows file;
    const std::string_view line = bytes.substr(0, std::min(bytes.find('\n'), bytes.size()));
    file.AppendLine(line);
    if (file.Size() != 1) std::abort();
    ExpectSame(file, 0, LineOfLogging::FromBytes(line));
    return 0;
}
