#include "LogViewer/Model/LogRows.h"

#include "BlowFish/BlowFish.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "StringFormat/Common/HvxFormat_formatter.h"
#include "StringFormat/Common/HvxTimeStamp.h"

#include <QLatin1StringView>

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

namespace HVX::LogViewer {
namespace {

constexpr unsigned kOffsetBits = 38;
constexpr unsigned kLengthBits = 23;
constexpr std::uint64_t kExternalBit = std::uint64_t{1} << 61;
constexpr std::uint16_t kNoFields = 0xFFFF;
constexpr std::uint64_t kMaxLength = (std::uint64_t{1} << kLengthBits) - 1;
constexpr unsigned kBlockBits = 22;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
constexpr std::size_t kMaxBlocks = std::size_t{1} << (kOffsetBits - kBlockBits);

// Time stamps whose formatted date is plain digits (year 1 to 9999 in any time zone); others
// are kept as their formatted line.
constexpr std::int64_t kLatestPlainTime = 253402214400000000; // 9999-12-31 00:00 UTC

// The stored form of an enciphered text area: 16-bit length, ciphertext in 8-byte blocks.
constexpr std::uint32_t kLengthBytes = 2;
constexpr std::uint32_t kCipherBlock = 8;

} // namespace

// The text of all rows in blocks of 4 MiB; a text never spans two blocks, so an offset is
// the block's number and the position in it. Blocks stay from one fill to the next.
class LogRows::TextStore {
public:
    // The offset of a copy of bytes; bytes is at most kMaxLength long.
    std::uint64_t Store(std::string_view bytes)
    {
        if (bytes.size() > kBlockSize / 4) {
            // A long text gets a block of its own, sized to fit, at the end.
            m_Blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes.size()));
            m_Sizes.push_back(bytes.size());
            std::memcpy(m_Blocks.back().get(), bytes.data(), bytes.size());
            return static_cast<std::uint64_t>(m_Blocks.size() - 1) << kBlockBits;
        }
        const bool fits = m_Current < m_Blocks.size() && m_Sizes[m_Current] == kBlockSize &&
                          m_Used + bytes.size() <= kBlockSize;
        if (!fits) {
            // The next standard block, past any long-text block; a new one at the end.
            std::size_t next = m_Used > 0 ? m_Current + 1 : m_Current;
            while (next < m_Blocks.size() && m_Sizes[next] != kBlockSize) ++next;
            if (next == m_Blocks.size()) {
                m_Blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
                m_Sizes.push_back(kBlockSize);
            }
            m_Current = next;
            m_Used = 0;
        }
        const std::uint64_t offset = (static_cast<std::uint64_t>(m_Current) << kBlockBits) | m_Used;
        std::memcpy(m_Blocks[m_Current].get() + m_Used, bytes.data(), bytes.size());
        m_Used += bytes.size();
        return offset;
    }

    bool HasRoom() const { return m_Blocks.size() + 1 < kMaxBlocks; }

    std::size_t BlockCount() const { return m_Blocks.size(); }

    // Takes over other's blocks after this store's own; the next text starts a fresh block.
    void Adopt(TextStore&& other)
    {
        for (std::size_t i = 0; i < other.m_Blocks.size(); ++i) {
            m_Blocks.push_back(std::move(other.m_Blocks[i]));
            m_Sizes.push_back(other.m_Sizes[i]);
        }
        other.m_Blocks.clear();
        other.m_Sizes.clear();
        other.m_Current = other.m_Used = 0;
        m_Current = m_Blocks.size();
        m_Used = 0;
    }

    std::string_view At(std::uint64_t offset, std::size_t length) const
    {
        return {m_Blocks[offset >> kBlockBits].get() + (offset & (kBlockSize - 1)), length};
    }

    void Reset()
    {
        // Long-text blocks are not reused; the standard blocks are.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_Blocks.size(); ++i)
            if (m_Sizes[i] == kBlockSize) {
                m_Blocks[kept] = std::move(m_Blocks[i]);
                m_Sizes[kept++] = kBlockSize;
            }
        m_Blocks.resize(kept);
        m_Sizes.resize(kept);
        m_Current = 0;
        m_Used = 0;
    }

    void ReleaseUnused()
    {
        // Only standard blocks at the end that hold nothing go, so no offset changes.
        while (!m_Blocks.empty() && m_Sizes.back() == kBlockSize &&
               (m_Blocks.size() - 1 > m_Current || (m_Blocks.size() - 1 == m_Current && m_Used == 0))) {
            m_Blocks.pop_back();
            m_Sizes.pop_back();
        }
    }

    std::size_t BytesHeld() const
    {
        std::size_t n = 0;
        for (std::size_t s : m_Sizes) n += s;
        return n;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_Blocks;
    std::vector<std::size_t> m_Sizes;
    std::size_t m_Current = 0;
    std::size_t m_Used = 0;
};

LogRows::LogRows() : m_Text(std::make_unique<TextStore>()) {}
LogRows::~LogRows() = default;
LogRows::LogRows(LogRows&&) noexcept = default;
LogRows& LogRows::operator=(LogRows&&) noexcept = default;

void LogRows::Clear()
{
    m_Rows.clear();
    m_Text->Reset();
    m_Threads.clear();
    m_ThreadIndex.clear();
    m_LastThread = 0;
    m_ExternalOwner.reset();
    m_External = {};
}

void LogRows::Shrink()
{
    m_Text->ReleaseUnused();
    if (m_Rows.capacity() > m_Rows.size() + m_Rows.size() / 4 + 1024) m_Rows.shrink_to_fit();
}

void LogRows::Reserve(std::size_t rows) { m_Rows.reserve(rows); }

std::size_t LogRows::BytesHeld() const
{
    return m_Rows.capacity() * sizeof(Row) + m_Text->BytesHeld() + m_Threads.capacity() * sizeof(std::uint64_t);
}

void LogRows::Push(std::int64_t time, std::uint32_t type, std::uint16_t thread, std::uint16_t indent, Kind kind,
                   std::string_view text)
{
    if (!m_Text->HasRoom()) return; // 256 GiB of text: nothing more is kept
    text = text.substr(0, std::min<std::size_t>(text.size(), kMaxLength));
    const std::uint64_t offset = text.empty() ? 0 : m_Text->Store(text);
    m_Rows.push_back(Row{time, type, thread, indent,
                         offset | (static_cast<std::uint64_t>(text.size()) << kOffsetBits) |
                             (static_cast<std::uint64_t>(kind) << 62)});
}

bool LogRows::ThreadIndex(std::uint64_t threadId, std::uint16_t& index)
{
    // Most logs have a handful of threads, and the last one seen is the likeliest.
    if (!m_Threads.empty() && m_Threads[m_LastThread] == threadId) {
        index = m_LastThread;
        return true;
    }
    const auto found = m_ThreadIndex.find(threadId);
    if (found != m_ThreadIndex.end()) {
        index = m_LastThread = found->second;
        return true;
    }
    if (m_Threads.size() > std::numeric_limits<std::uint16_t>::max()) return false;
    index = m_LastThread = static_cast<std::uint16_t>(m_Threads.size());
    m_Threads.push_back(threadId);
    m_ThreadIndex.emplace(threadId, index);
    return true;
}

void LogRows::AppendEntry(const Head& head, std::string_view text)
{
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const std::size_t feed = text.find('\n');
    const std::string_view first = text.substr(0, std::min(feed, text.size()));

    std::uint16_t thread = 0;
    const bool plain = head.time > 0 && head.time <= kLatestPlainTime && (head.indent > 0 || !first.empty()) &&
                       IsPlainAsciiWithoutTerminators(first) && ThreadIndex(head.threadId, thread);
    if (plain) {
        Push(head.time, head.type, thread, head.indent, kHead, first);
    } else {
        std::string line = HeadPrefix(head.time, head.type, head.threadId);
        line.append(2 * std::size_t{head.indent}, ' ');
        line.append(first);
        AppendLine(line, head.time);
    }
    // The further lines of a multi-line text.
    std::size_t from = feed;
    while (from < text.size()) {
        const std::size_t next = text.find('\n', from + 1);
        AppendLine(text.substr(from + 1, std::min(next, text.size()) - from - 1), head.time, true);
        from = next;
    }
}

void LogRows::AppendLine(std::string_view line, std::int64_t time, bool continuation)
{
    PushLine(line, time, continuation, false, 0);
}

void LogRows::UseExternalBytes(std::shared_ptr<const void> owner, std::string_view bytes)
{
    m_ExternalOwner = std::move(owner);
    m_External = bytes;
}

void LogRows::AppendExternalLine(std::size_t offset, std::size_t length, std::int64_t time, bool continuation)
{
    if (offset > m_External.size() || length > m_External.size() - offset) return;
    PushLine(m_External.substr(offset, length), time, continuation, true, offset);
}

void LogRows::PushLine(std::string_view line, std::int64_t time, bool continuation, bool external, std::uint64_t offset)
{
    line = line.substr(0, std::min(line.find('\0'), line.size()));
    int type = 0;
    int threadBegin = 0;
    int messageBegin = 0;
    std::uint16_t threadHint = 0;
    std::uint16_t messageHint = kNoFields;
    if (LineOfLogging::ScanFields(line, type, threadBegin, messageBegin) && messageBegin < kNoFields) {
        threadHint = static_cast<std::uint16_t>(threadBegin);
        messageHint = static_cast<std::uint16_t>(messageBegin);
    } else {
        type = LineOfLogging::FromBytes(line).typeOfLogging();
    }
    const Kind kind = continuation ? kContinuation : kBytes;
    if (!external) {
        Push(time, static_cast<std::uint32_t>(type), threadHint, messageHint, kind, line);
        return;
    }
    const std::uint64_t length = std::min<std::uint64_t>(line.size(), kMaxLength);
    m_Rows.push_back(Row{time, static_cast<std::uint32_t>(type), threadHint, messageHint,
                         offset | (length << kOffsetBits) | kExternalBit | (static_cast<std::uint64_t>(kind) << 62)});
}

bool LogRows::ScannedFields(const Row& row, std::string_view& thread, std::string_view& message) const
{
    if (row.indent == kNoFields) return false;
    const std::string_view line = TextOf(row);
    if (row.indent > line.size() || row.thread >= row.indent) return false;
    message = line.substr(row.indent);
    thread = line.substr(row.thread, row.indent - 1u - row.thread);
    return true;
}

void LogRows::Append(LogRows&& other)
{
    const std::uint64_t blockShift = static_cast<std::uint64_t>(m_Text->BlockCount()) << kBlockBits;
    if (m_Text->BlockCount() + other.m_Text->BlockCount() + 1 >= kMaxBlocks) return;
    std::vector<std::uint16_t> threads(other.m_Threads.size(), 0);
    bool threadsFit = true;
    for (std::size_t t = 0; t < other.m_Threads.size(); ++t) threadsFit = ThreadIndex(other.m_Threads[t], threads[t]) && threadsFit;
    m_Text->Adopt(std::move(*other.m_Text));
    m_Rows.reserve(m_Rows.size() + other.m_Rows.size());
    for (Row row : other.m_Rows) {
        if ((row.packed & kExternalBit) == 0 && ((row.packed >> kOffsetBits) & kMaxLength) != 0) row.packed += blockShift;
        if (KindOf(row) == kHead) {
            if (!threadsFit) continue; // more than 65536 threads: beyond what a row can name
            row.thread = threads[row.thread];
        }
        m_Rows.push_back(row);
    }
    other.Clear();
}

void LogRows::FillFrom(const HVX::Logging::MemoryLogger& logger, bool enciphered)
{
    if (!logger.IsAttached()) return;
    const std::uint32_t count = logger.GetRecordCount();
    constexpr std::uint32_t kPartEntries = 1u << 16;
    const unsigned threads = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 8);
    if (count < 2 * kPartEntries || threads < 2) {
        Reserve(Size() + count);
        FillRange(logger, enciphered, 0, count);
        return;
    }
    // Parts read at once, then joined in order.
    std::vector<LogRows> parts(threads);
    std::vector<std::thread> readers;
    const std::uint32_t step = (count + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
        const auto from = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{t} * step, count));
        const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{from} + step, count));
        readers.emplace_back([&, t, from, to] {
            parts[t].Reserve(to - from);
            parts[t].FillRange(logger, enciphered, from, to);
        });
    }
    for (std::thread& reader : readers) reader.join();
    std::size_t total = Size();
    for (const LogRows& part : parts) total += part.Size();
    Reserve(total);
    for (LogRows& part : parts) Append(std::move(part));
}

void LogRows::FillRange(const HVX::Logging::MemoryLogger& logger, bool enciphered, std::uint32_t from, std::uint32_t to)
{
    using Record = HVX::Logging::MemoryLogger::recordHeader;
    if (!logger.IsAttached()) return;
    const std::uint32_t count = std::min(to, logger.GetRecordCount());
    const std::uint32_t length = logger.GetRecordLength();
    const HVX::BlowFish::CBlowFish& cipher = HVX::Logging::EncryptedMemoryLogger::DefaultEncrypter();
    std::vector<unsigned char> clear(enciphered ? length : 0);
    for (std::uint32_t p = from; p < count; ++p) {
        const Record* record = logger.GetEntryPtrByIndexFromOldest(static_cast<std::int32_t>(p));
        if (record == nullptr) break;
        Record raw;
        std::memcpy(&raw, record, sizeof raw);
        if (raw.timeStamp == 0) continue;
        const Head head{raw.timeStamp, raw.typeNumber, raw.writerThreadId, raw.indentLevel};
        const char* area = reinterpret_cast<const char*>(record) + sizeof(Record);
        if (!enciphered) {
            AppendEntry(head, std::string_view(area, ::strnlen(area, length)));
            continue;
        }
        // The stored form: a 16-bit ciphertext length, then whole cipher blocks.
        std::uint16_t cipherBytes = 0;
        if (length >= kLengthBytes + kCipherBlock) std::memcpy(&cipherBytes, area, kLengthBytes);
        const std::uint32_t stored = std::min<std::uint32_t>(cipherBytes, length >= kLengthBytes ? length - kLengthBytes : 0);
        if (stored == 0 || stored % kCipherBlock != 0) {
            const std::string_view error(HVX::Logging::EncryptedMemoryLogger::EncryptionErrorText);
            AppendEntry(head, error.substr(0, std::min<std::size_t>(error.size(), length > 0 ? length - 1 : 0)));
            continue;
        }
        cipher.Decrypt(reinterpret_cast<const unsigned char*>(area) + kLengthBytes, clear.data(), stored,
                       HVX::BlowFish::CBlowFish::ECB);
        const std::size_t textLength =
            std::min<std::size_t>(::strnlen(reinterpret_cast<const char*>(clear.data()), stored), length - 1);
        AppendEntry(head, std::string_view(reinterpret_cast<const char*>(clear.data()), textLength));
    }
}

std::string_view LogRows::TextOf(const Row& row) const
{
    const std::uint64_t length = (row.packed >> kOffsetBits) & kMaxLength;
    if (length == 0) return {};
    const std::uint64_t offset = row.packed & ((std::uint64_t{1} << kOffsetBits) - 1);
    if ((row.packed & kExternalBit) != 0) return m_External.substr(offset, length);
    return m_Text->At(offset, length);
}

std::string LogRows::HeadPrefix(const Row& row) const
{
    return HeadPrefix(row.time, row.type, row.thread < m_Threads.size() ? m_Threads[row.thread] : 0);
}

std::string LogRows::HeadLine(const Row& row) const
{
    std::string line = HeadPrefix(row);
    line.append(2 * std::size_t{row.indent}, ' ');
    line.append(TextOf(row));
    return line;
}

std::string LogRows::HeadPrefix(std::int64_t time, std::uint32_t type, std::uint64_t threadId)
{
    char prefix[HVX::StringFormat::MaxDateTimeMSLength + 1 + 20 + 1 + HVX::StringFormat::ThreadIdentifierLength + 1];
    std::size_t n = HVX::StringFormat::WriteFormattedDateTimeMS(
        prefix, HVX::StringFormat::TimePoint(std::chrono::microseconds(time)));
    prefix[n++] = ' ';
    n += HVX::StringFormat::WriteZeroPaddedDecimal(prefix + n, type, 10);
    prefix[n++] = ' ';
    n += HVX::StringFormat::WriteThreadIdentifier(prefix + n, threadId);
    prefix[n++] = ' ';
    return std::string(prefix, n);
}

int LogRows::TypeOfLogging(std::size_t row) const
{
    const Row& r = m_Rows[row];
    if (KindOf(r) == kBytes) return static_cast<int>(r.type);
    return static_cast<int>(std::min<std::uint32_t>(r.type, std::numeric_limits<int>::max()));
}

bool LogRows::StartsEntry(std::size_t row) const { return (m_Rows[row].packed >> 62) != kContinuation; }

LineOfLogging LogRows::Line(std::size_t row) const
{
    const Row& r = m_Rows[row];
    if (KindOf(r) == kBytes) return LineOfLogging::FromBytes(TextOf(r));
    return LineOfLogging::FromBytes(HeadLine(r));
}

QString LogRows::FormattedLine(std::size_t row) const
{
    const Row& r = m_Rows[row];
    if (KindOf(r) == kBytes) return Line(row).Raw();
    const std::string line = HeadLine(r);
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

QString LogRows::TimeText(std::size_t row) const
{
    const Row& r = m_Rows[row];
    if (KindOf(r) == kBytes) return Line(row).time();
    char text[HVX::StringFormat::MaxDateTimeMSLength];
    const std::size_t n =
        HVX::StringFormat::WriteFormattedDateTimeMS(text, HVX::StringFormat::TimePoint(std::chrono::microseconds(r.time)));
    return QString::fromLatin1(text, static_cast<qsizetype>(n));
}

QString LogRows::ThreadIdText(std::size_t row) const
{
    const Row& r = m_Rows[row];
    std::string_view thread, message;
    if (KindOf(r) == kBytes && ScannedFields(r, thread, message))
        return QString::fromLatin1(thread.data(), static_cast<qsizetype>(thread.size()));
    if (KindOf(r) == kBytes) return Line(row).threadId();
    char text[HVX::StringFormat::ThreadIdentifierLength];
    const std::size_t n = HVX::StringFormat::WriteThreadIdentifier(text, m_Threads[r.thread]);
    return QString::fromLatin1(text, static_cast<qsizetype>(n));
}

QString LogRows::Message(std::size_t row) const
{
    QString text;
    MessageInto(row, text);
    return text;
}

void LogRows::MessageInto(std::size_t row, QString& buffer) const
{
    const Row& r = m_Rows[row];
    std::string_view thread, text;
    qsizetype indent = 0;
    if (KindOf(r) == kBytes) {
        if (!ScannedFields(r, thread, text)) {
            buffer = Line(row).logging();
            return;
        }
    } else {
        text = TextOf(r);
        indent = 2 * qsizetype{r.indent};
    }
    buffer.resize(indent + static_cast<qsizetype>(text.size()));
    QChar* out = buffer.data();
    for (qsizetype i = 0; i < indent; ++i) out[i] = u' ';
    for (std::size_t i = 0; i < text.size(); ++i) out[indent + static_cast<qsizetype>(i)] = QChar(static_cast<uchar>(text[i]));
}

bool LogRows::MessageContains(std::size_t row, const QString& needle, Qt::CaseSensitivity cs) const
{
    const Row& r = m_Rows[row];
    std::string_view thread, message;
    if (KindOf(r) == kBytes && ScannedFields(r, thread, message))
        return QLatin1StringView(message.data(), static_cast<qsizetype>(message.size())).contains(needle, cs);
    if (KindOf(r) == kBytes) {
        if (cs == Qt::CaseInsensitive) return Line(row).LoggingContains(needle);
        return Line(row).logging().contains(needle, cs);
    }
    // A needle that starts with a blank may reach into the indentation.
    if (r.indent > 0 && !needle.isEmpty() && needle.front() == u' ') return Message(row).contains(needle, cs);
    const std::string_view text = TextOf(r);
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())).contains(needle, cs);
}

bool LogRows::ThreadIdContains(std::size_t row, const QString& needle) const
{
    const Row& r = m_Rows[row];
    std::string_view thread, message;
    if (KindOf(r) == kBytes && ScannedFields(r, thread, message))
        return QLatin1StringView(thread.data(), static_cast<qsizetype>(thread.size())).contains(needle, Qt::CaseInsensitive);
    if (KindOf(r) == kBytes) return Line(row).ThreadIdContains(needle);
    char text[HVX::StringFormat::ThreadIdentifierLength];
    const std::size_t n = HVX::StringFormat::WriteThreadIdentifier(text, m_Threads[r.thread]);
    return QLatin1StringView(text, static_cast<qsizetype>(n)).contains(needle, Qt::CaseInsensitive);
}

QVariant LogRows::Value(std::size_t row, QStringView key) const
{
    if (KindOf(m_Rows[row]) == kBytes) return Line(row).Value(key);
    if (key == QLatin1StringView(LineOfLogging::kTime)) return TimeText(row);
    if (key == QLatin1StringView(LineOfLogging::kTypeOfLogging)) return TypeOfLogging(row);
    if (key == QLatin1StringView(LineOfLogging::kThreadId)) return ThreadIdText(row);
    if (key == QLatin1StringView(LineOfLogging::kLogging)) return Message(row);
    if (key == QLatin1StringView(LineOfLogging::kRaw)) return FormattedLine(row);
    return {};
}

} // namespace HVX::LogViewer
