#include "Logging/LogFiles/EntryCursor.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "Logging/LogFiles/UnitDecoder.h"

namespace HVX::Logging::LogFiles {

namespace {

constexpr std::size_t kLengthBytes = 2;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kBytesPerThread = std::size_t{64} << 10; // below this a thread does not pay

std::string_view LineAt(std::span<const unsigned char> bytes, std::size_t pos, std::size_t& end)
{
    const auto* base = reinterpret_cast<const char*>(bytes.data());
    const void* lf = std::memchr(base + pos, '\n', bytes.size() - pos);
    end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1 : bytes.size();
    return std::string_view(base + pos, end - pos);
}

} // namespace

EntryCursor::EntryCursor(std::span<const unsigned char> bytes, FileKind kind, std::string source,
                         const std::vector<KeyCandidate>& keys, unsigned decipherThreads)
    : m_Bytes(bytes), m_Kind(kind), m_Source(std::make_unique<std::string>(std::move(source)))
{
    if (m_Kind == FileKind::Units) {
        m_Threads = decipherThreads != 0 ? decipherThreads : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        m_Ahead = std::make_unique<Ahead>();
        ChooseKey(keys);
    }
}

bool EntryCursor::Next(Entry& entry)
{
    if (m_Kind == FileKind::Plain) return NextPlain(entry);
    if (m_Kind == FileKind::Units && m_Cipher) return NextUnit(entry);
    return false;
}

bool EntryCursor::NextPlain(Entry& entry)
{
    const std::size_t size = m_Bytes.size();
    LineHead head;
    std::size_t end = 0;
    const auto startsEntry = [this](std::string_view line, LineHead& parsed) {
        switch (m_Fields) {
        case Fields::LinesOnly: return IsLineHead(line);
        case Fields::TimeOnly: return ParseLineTime(line, parsed);
        case Fields::All: break;
        }
        return ParseLineHead(line, parsed);
    };
    while (m_Pos < size) {
        if (m_HavePending) {
            head = m_Pending;
            end = m_PendingEnd; // the look-ahead found the line already
            m_HavePending = false;
        } else if (!startsEntry(LineAt(m_Bytes, m_Pos, end), head)) {
            if (m_Report.strayLines++ == 0) m_Report.firstStrayOffset = m_Pos;
            m_Pos = end;
            continue;
        }
        const std::size_t start = m_Pos;
        m_Pos = end;
        while (m_Pos < size) {
            const std::string_view next = LineAt(m_Bytes, m_Pos, end);
            if (startsEntry(next, m_Pending)) {
                m_HavePending = true;
                m_PendingEnd = end;
                break;
            }
            m_Pos = end;
        }
        const auto* base = reinterpret_cast<const char*>(m_Bytes.data());
        entry.source = *m_Source;
        entry.lines = std::string_view(base + start, m_Pos - start);
        entry.offset = start;
        ++m_Report.entries;
        if (m_Fields != Fields::All) {
            entry.timeStamp = m_Fields == Fields::TimeOnly ? m_Time.Micros(head) : 0;
            entry.type = 0;
            entry.thread = 0;
            entry.indent = 0;
            entry.text = entry.lines;
            return true;
        }
        entry.timeStamp = m_Time.Micros(head);
        entry.type = head.type;
        entry.thread = head.thread;
        entry.indent = head.indent;
        std::size_t textEnd = m_Pos;
        if (textEnd > start + head.textStart && base[textEnd - 1] == '\n') --textEnd;
        entry.text = std::string_view(base + start + head.textStart, textEnd - start - head.textStart);
        return true;
    }
    return false;
}

long EntryCursor::FrameUnit(std::size_t pos, bool report)
{
    std::string error;
    const long length = FrameUnitAt(m_Bytes, pos, report ? &error : nullptr);
    if (length < 0 && report) {
        m_Report.framingLost = true;
        m_Report.framingOffset = pos;
        m_Report.framingError = std::move(error);
    }
    return length;
}

bool EntryCursor::CheckClear(std::size_t length, const unsigned char* clear, LineHead& head, std::string_view& text) const
{
    const auto* chars = reinterpret_cast<const char*>(clear);
    text = std::string_view(chars, ::strnlen(chars, length));
    return !text.empty() && text.back() == '\n' && ParseLineHead(text, head);
}

bool EntryCursor::CheckClearFields(std::size_t length, const unsigned char* clear, LineHead& head,
                                   std::string_view& text) const
{
    if (m_Fields == Fields::LinesOnly) return UnitLine(clear, length, text);
    const auto* chars = reinterpret_cast<const char*>(clear);
    text = std::string_view(chars, ::strnlen(chars, length));
    return !text.empty() && text.back() == '\n' && ParseLineTime(text, head);
}

EntryCursor::Ahead::~Ahead()
{
    if (thread.joinable()) thread.join();
}

void EntryCursor::FrameBatch(UnitBatch& batch)
{
    batch.units.clear();
    std::size_t bytes = 0;
    while (m_Pos < m_Bytes.size() && !m_Report.framingLost && bytes < kBatchBytes) {
        const long framed = FrameUnit(m_Pos, true);
        if (framed < 0) break;
        const auto length = static_cast<std::size_t>(framed);
        batch.units.push_back({m_Pos, length, bytes});
        bytes += length;
        m_Pos += kLengthBytes + length + 1;
    }
    batch.clear.resize(bytes);
}

void EntryCursor::DecipherBatch(UnitBatch& batch, std::span<const unsigned char> input,
                                const HVX::BlowFish::CBlowFish& cipher, unsigned threadCount)
{
    const auto decipher = [&batch, input, &cipher](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const BatchUnit& u = batch.units[i];
            if (u.length == 0 || u.length % 8 != 0) continue;
            cipher.Decrypt(input.data() + u.pos + kLengthBytes, batch.clear.data() + u.clearOffset, u.length,
                           HVX::BlowFish::CBlowFish::ECB);
        }
    };
    const std::size_t bytes = batch.clear.size();
    const std::size_t threads = std::min<std::size_t>(threadCount, std::max<std::size_t>(1, bytes / kBytesPerThread));
    if (threads <= 1) {
        decipher(0, batch.units.size());
        return;
    }
    // Contiguous shares of about equal bytes; this thread takes the first.
    std::vector<std::size_t> bounds{0};
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t target = bytes * t / threads;
        std::size_t i = bounds.back();
        while (i < batch.units.size() && batch.units[i].clearOffset < target) ++i;
        bounds.push_back(i);
    }
    bounds.push_back(batch.units.size());
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(decipher, bounds[t], bounds[t + 1]);
    } catch (const std::system_error&) {
        // No thread to be had: this one does the rest.
        for (std::size_t t = helpers.size() + 1; t < threads; ++t) decipher(bounds[t], bounds[t + 1]);
    }
    decipher(bounds[0], bounds[1]);
    for (auto& helper : helpers) helper.join();
}

// Makes the next batch current, and starts deciphering the one after it. False at the end.
bool EntryCursor::NextBatch()
{
    Ahead& ahead = *m_Ahead;
    if (ahead.running) {
        ahead.thread.join();
        ahead.running = false;
    } else if (!ahead.ready) {
        FrameBatch(ahead.batch);
        DecipherBatch(ahead.batch, m_Bytes, *m_Cipher, m_Threads);
    }
    ahead.ready = false;
    if (ahead.batch.units.empty()) return false;
    std::swap(m_Batch, ahead.batch);
    m_BatchNext = 0;

    FrameBatch(ahead.batch);
    if (ahead.batch.units.empty()) return true;
    try {
        ahead.thread = std::thread([&batch = ahead.batch, bytes = m_Bytes, cipher = m_Cipher.get(), threads = m_Threads] {
            DecipherBatch(batch, bytes, *cipher, threads);
        });
        ahead.running = true;
    } catch (const std::system_error&) {
        DecipherBatch(ahead.batch, m_Bytes, *m_Cipher, m_Threads);
        ahead.ready = true;
    }
    return true;
}

void EntryCursor::ChooseKey(const std::vector<KeyCandidate>& keys)
{
    if (keys.empty()) return;
    const std::size_t best = ChooseUnitKey(m_Bytes, keys);
    m_Cipher = std::make_unique<HVX::BlowFish::CBlowFish>(keys[best].cipher);
    m_ChosenKey = best;
    m_Report.keyName = keys[best].name;
}

bool EntryCursor::NextUnit(Entry& entry)
{
    for (;;) {
        if (m_BatchNext == m_Batch.units.size() && !NextBatch()) return false;
        const BatchUnit& u = m_Batch.units[m_BatchNext++];
        ++m_Report.units;
        LineHead head;
        std::string_view lines;
        const bool ok = u.length != 0 && u.length % 8 == 0 &&
                        (m_Fields == Fields::All ? CheckClear(u.length, m_Batch.clear.data() + u.clearOffset, head, lines)
                                                 : CheckClearFields(u.length, m_Batch.clear.data() + u.clearOffset, head, lines));
        if (!ok) {
            if (m_Report.badUnits++ == 0) m_Report.firstBadOffset = u.pos;
            continue;
        }
        entry.source = *m_Source;
        if (m_Fields != Fields::All) {
            entry.timeStamp = m_Fields == Fields::TimeOnly ? m_Time.Micros(head) : 0;
            entry.type = 0;
            entry.thread = 0;
            entry.indent = 0;
            entry.lines = lines;
            entry.text = lines;
            entry.offset = u.pos;
            ++m_Report.entries;
            return true;
        }
        entry.timeStamp = m_Time.Micros(head);
        entry.type = head.type;
        entry.thread = head.thread;
        entry.indent = head.indent;
        entry.lines = lines;
        entry.text = lines.substr(head.textStart, lines.size() - 1 - head.textStart);
        entry.offset = u.pos;
        ++m_Report.entries;
        return true;
    }
}

std::size_t WholeEntriesPrefix(std::span<const unsigned char> bytes, FileKind kind, bool atEnd)
{
    if (atEnd) return bytes.size();
    if (kind == FileKind::Units) {
        std::size_t pos = 0;
        while (bytes.size() - pos >= kLengthBytes) {
            std::uint16_t length = 0;
            std::memcpy(&length, bytes.data() + pos, kLengthBytes);
            const std::size_t end = pos + kLengthBytes + length + 1;
            if (end > bytes.size()) break;
            pos = end;
            if (bytes[end - 1] != '\n') break; // framing lost: the reader reports it
        }
        return pos;
    }
    const auto* base = reinterpret_cast<const char*>(bytes.data());
    LineHead head;
    std::size_t lastLineFeed = std::string_view::npos;
    for (std::size_t end = bytes.size(); end > 0;) {
        const void* lf = ::memrchr(base, '\n', end);
        if (lf == nullptr) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
        if (lastLineFeed == std::string_view::npos) lastLineFeed = at;
        const std::string_view line(base + at + 1, bytes.size() - at - 1);
        if (ParseLineHead(line.substr(0, 200), head)) return at + 1;
        end = at;
    }
    // No entry begins after the first line: one entry still going on, or stray lines only.
    if (ParseLineHead(std::string_view(base, std::min<std::size_t>(bytes.size(), 200)), head)) return 0;
    return lastLineFeed == std::string_view::npos ? 0 : lastLineFeed + 1;
}

ReadReport ForEachEntry(std::span<const unsigned char> bytes, FileKind kind, const std::string& source,
                        const std::vector<KeyCandidate>& keys, const std::function<void(const Entry&)>& visit)
{
    EntryCursor cursor(bytes, kind, source, keys);
    Entry entry;
    while (cursor.Next(entry)) visit(entry);
    return cursor.Report();
}

} // namespace HVX::Logging::LogFiles
