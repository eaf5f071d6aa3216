#include "Logging/LogFiles/EntryCursor.h"

#include <cstring>
#include <string_view>

namespace HVX::Logging::LogFiles {

namespace {

constexpr std::size_t kLengthBytes = 2;
constexpr std::size_t kKeyTrialUnits = 16;

std::string_view LineAt(std::span<const unsigned char> bytes, std::size_t pos, std::size_t& end)
{
    const auto* base = reinterpret_cast<const char*>(bytes.data());
    const void* lf = std::memchr(base + pos, '\n', bytes.size() - pos);
    end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1 : bytes.size();
    return std::string_view(base + pos, end - pos);
}

} // namespace

EntryCursor::EntryCursor(std::span<const unsigned char> bytes, FileKind kind, std::string source,
                         const std::vector<KeyCandidate>& keys)
    : m_Bytes(bytes), m_Kind(kind), m_Source(std::make_unique<std::string>(std::move(source)))
{
    if (m_Kind == FileKind::Units) {
        m_Clear.resize(65536 + 8);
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
    while (m_Pos < size) {
        const std::string_view line = LineAt(m_Bytes, m_Pos, end);
        if (m_HavePending) {
            head = m_Pending;
            m_HavePending = false;
        } else if (!ParseLineHead(line, head)) {
            if (m_Report.strayLines++ == 0) m_Report.firstStrayOffset = m_Pos;
            m_Pos = end;
            continue;
        }
        const std::size_t start = m_Pos;
        m_Pos = end;
        while (m_Pos < size) {
            const std::string_view next = LineAt(m_Bytes, m_Pos, end);
            if (ParseLineHead(next, m_Pending)) {
                m_HavePending = true;
                break;
            }
            m_Pos = end;
        }
        const auto* base = reinterpret_cast<const char*>(m_Bytes.data());
        entry.source = *m_Source;
        entry.timeStamp = m_Time.Micros(head);
        entry.type = head.type;
        entry.thread = head.thread;
        entry.indent = head.indent;
        entry.lines = std::string_view(base + start, m_Pos - start);
        std::size_t textEnd = m_Pos;
        if (textEnd > start + head.textStart && base[textEnd - 1] == '\n') --textEnd;
        entry.text = std::string_view(base + start + head.textStart, textEnd - start - head.textStart);
        entry.offset = start;
        ++m_Report.entries;
        return true;
    }
    return false;
}

long EntryCursor::FrameUnit(std::size_t pos, bool report)
{
    const std::size_t left = m_Bytes.size() - pos;
    std::string error;
    std::uint16_t length = 0;
    if (left < kLengthBytes) {
        error = "truncated unit: 1 byte where a 2-byte length belongs";
    } else {
        std::memcpy(&length, m_Bytes.data() + pos, kLengthBytes);
        if (left - kLengthBytes < std::size_t{length} + 1)
            error = "truncated unit: length " + std::to_string(length) + " with " + std::to_string(left - kLengthBytes) +
                    " bytes left";
        else if (m_Bytes[pos + kLengthBytes + length] != '\n')
            error = "no line feed after a unit of length " + std::to_string(length);
    }
    if (error.empty()) return length;
    if (report) {
        m_Report.framingLost = true;
        m_Report.framingOffset = pos;
        m_Report.framingError = std::move(error);
    }
    return -1;
}

bool EntryCursor::Decipher(const HVX::BlowFish::CBlowFish& cipher, std::size_t pos, std::size_t length, LineHead& head,
                           std::string_view& text)
{
    if (length == 0 || length % 8 != 0) return false;
    cipher.Decrypt(m_Bytes.data() + pos + kLengthBytes, m_Clear.data(), length, HVX::BlowFish::CBlowFish::ECB);
    const auto* clear = reinterpret_cast<const char*>(m_Clear.data());
    text = std::string_view(clear, ::strnlen(clear, length));
    return !text.empty() && text.back() == '\n' && ParseLineHead(text, head);
}

void EntryCursor::ChooseKey(const std::vector<KeyCandidate>& keys)
{
    if (keys.empty()) return;
    std::size_t best = 0, bestCount = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::size_t pos = 0, tried = 0, good = 0;
        while (pos < m_Bytes.size() && tried < kKeyTrialUnits) {
            const long length = FrameUnit(pos, false);
            if (length < 0) break;
            LineHead head;
            std::string_view text;
            if (Decipher(keys[k].cipher, pos, static_cast<std::size_t>(length), head, text)) ++good;
            ++tried;
            pos += kLengthBytes + static_cast<std::size_t>(length) + 1;
        }
        if (good > bestCount) {
            best = k;
            bestCount = good;
        }
        if (tried > 0 && good == tried) break; // cannot be beaten
    }
    m_Cipher = std::make_unique<HVX::BlowFish::CBlowFish>(keys[best].cipher);
    m_Report.keyName = keys[best].name;
}

bool EntryCursor::NextUnit(Entry& entry)
{
    while (m_Pos < m_Bytes.size() && !m_Report.framingLost) {
        const std::size_t pos = m_Pos;
        const long framed = FrameUnit(pos, true);
        if (framed < 0) break;
        const auto length = static_cast<std::size_t>(framed);
        m_Pos += kLengthBytes + length + 1;
        ++m_Report.units;
        LineHead head;
        std::string_view lines;
        if (!Decipher(*m_Cipher, pos, length, head, lines)) {
            if (m_Report.badUnits++ == 0) m_Report.firstBadOffset = pos;
            continue;
        }
        entry.source = *m_Source;
        entry.timeStamp = m_Time.Micros(head);
        entry.type = head.type;
        entry.thread = head.thread;
        entry.indent = head.indent;
        entry.lines = lines;
        entry.text = lines.substr(head.textStart, lines.size() - 1 - head.textStart);
        entry.offset = pos;
        ++m_Report.entries;
        return true;
    }
    return false;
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
