/*
 * Reads the entries of one log file held in memory, one per call of Next, from plain lines,
 * enciphered units or collected lines. m_Pos moves forward through the bytes, and m_Report counts
 * the stray lines and bad units passed over. Units are worked in batches: FrameBatch finds them,
 * StartDecipher hands them to the pool, and NextBatch makes a finished batch current while the
 * next one is deciphered; NextUnit then checks them one by one. WholeEntriesPrefix tells how much
 * of a growing file can be read without cutting an entry, and ForEachEntry runs a whole file
 * through a cursor.
 */
#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/RepeatedHourResolver.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Logging/LogFiles/CollectorLine.h"
#include "Logging/LogFiles/UnitDecoder.h"

namespace HVX::Logging::LogFiles {

namespace {

constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kBytesPerShare = std::size_t{64} << 10; // below this a thread does not pay

// The line at pos with its line feed, if it has one; end is the offset behind it. end is greater
// than pos whenever pos is inside bytes, which keeps the callers' loops moving.
std::string_view LineAt(std::span<const unsigned char> bytes, std::size_t pos, std::size_t& end)
{
    const auto* base = reinterpret_cast<const char*>(bytes.data());
    const void* lf = std::memchr(base + pos, '\n', bytes.size() - pos);
    end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1 : bytes.size();
    return std::string_view(base + pos, end - pos);
}

} // namespace

EntryCursor::EntryCursor(std::span<const unsigned char> bytes, FileKind kind, std::string source,
                         const std::vector<Sources::KeyCandidate>& keys, unsigned decipherThreads)
    : m_Bytes(bytes), m_Kind(kind), m_Source(std::make_unique<std::string>(std::move(source)))
{
    if (m_Kind == FileKind::Units) {
        m_Pool = std::make_unique<WorkerPool>(decipherThreads);
        m_Ahead = std::make_unique<Ahead>();
        ChooseKey(keys);
    }
    if (m_Kind == FileKind::Collected) m_Collected = std::make_shared<CollectedState>();
}

bool EntryCursor::Next(Entry& entry)
{
    if (m_Kind == FileKind::Plain) return NextPlain(entry);
    // m_Cipher is null when ChooseKey was given no keys; such a file yields no entries.
    if (m_Kind == FileKind::Units && m_Cipher) return NextUnit(entry);
    if (m_Kind == FileKind::Collected) return NextCollected(entry);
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
            // Reached only before the first entry: once one has begun, the loop below takes a line
            // that starts none as its continuation.
            if (m_Report.strayLines++ == 0) m_Report.firstStrayOffset = m_Pos;
            m_Pos = end;
            continue;
        }
        const std::size_t start = m_Pos;
        m_Pos = end;
        while (m_Pos < size) {
            const std::string_view next = LineAt(m_Bytes, m_Pos, end);
            // This line belongs to the next entry, so its parsed head and its end are kept for the
            // next call. With heads at 0 and 60 and a further line at 40, the entry is bytes 0 to
            // 60 and m_Pos stays at 60.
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
            entry.laterBy = m_Fields == Fields::TimeOnly ? m_Time.LaterBy() : 0;
            entry.type = 0;
            entry.thread = 0;
            entry.indent = 0;
            entry.text = entry.lines;
            return true;
        }
        entry.timeStamp = m_Time.Micros(head);
        entry.laterBy = m_Time.LaterBy();
        entry.type = head.type;
        entry.thread = head.thread;
        entry.indent = head.indent;
        std::size_t textEnd = m_Pos;
        // Only the last line feed goes; those between the lines of an entry stay. The comparison
        // keeps textEnd from falling before the start of the text.
        if (textEnd > start + head.textStart && base[textEnd - 1] == '\n') --textEnd;
        entry.text = std::string_view(base + start + head.textStart, textEnd - start - head.textStart);
        return true;
    }
    return false;
}

long EntryCursor::FrameUnit(std::size_t pos, bool report)
{
    const long length = FrameUnitAt(m_Bytes, pos);
    if (length < 0 && report) {
        // Once set, this stops FrameBatch for good, since without a length the start of the next
        // unit is unknown.
        m_Report.framingLost = true;
        m_Report.framingOffset = pos;
        m_Report.framingError = UnitFramingError(m_Bytes, pos);
    }
    return length;
}

bool EntryCursor::CheckClear(std::size_t length, const unsigned char* clear, LineHead& head, std::string_view& text) const
{
    text = UnitText(clear, length);
    return !text.empty() && ParseLineHead(text, head);
}

bool EntryCursor::CheckClearFields(std::size_t length, const unsigned char* clear, LineHead& head,
                                   std::string_view& text) const
{
    if (m_Fields == Fields::LinesOnly) return UnitLine(clear, length, text);
    text = UnitText(clear, length);
    return !text.empty() && ParseLineTime(text, head);
}

void EntryCursor::FrameBatch(UnitBatch& batch)
{
    batch.units.clear();
    std::size_t bytes = 0;
    while (m_Pos < m_Bytes.size() && !m_Report.framingLost && bytes < kBatchBytes) {
        const long framed = FrameUnit(m_Pos, true);
        if (framed < 0) break;
        const auto length = static_cast<std::size_t>(framed);
        // clearOffset is the sum of the lengths before: units of 24 and 40 bytes get 0 and 24, and
        // clear becomes 64 bytes.
        batch.units.push_back({m_Pos, length, bytes});
        bytes += length;
        m_Pos += UnitSize(length);
    }
    batch.clear.resize(bytes);
}

void EntryCursor::StartDecipher(UnitBatch& batch)
{
    // Shares of about equal bytes, more than there are threads: a slow thread holds up little.
    const std::size_t bytes = batch.clear.size();
    // 1 MiB gives 16 shares. The upper limit keeps a few long units from making many empty shares,
    // and its + 1 keeps it at least 1 for an empty batch, as clamp requires.
    const std::size_t shares = std::clamp<std::size_t>(bytes / kBytesPerShare, 1, batch.units.size() + 1);
    batch.bounds.assign(1, 0);
    // Share t takes the units from bounds[t] up to bounds[t + 1]. A long unit can leave a share
    // empty: 196608 bytes with units at 0 and 150000 make 3 shares with targets 65536 and 131072,
    // and bounds 0, 1, 1, 2.
    for (std::size_t t = 1; t < shares; ++t) {
        const std::size_t target = bytes * t / shares;
        std::size_t i = batch.bounds.back();
        while (i < batch.units.size() && batch.units[i].clearOffset < target) ++i;
        batch.bounds.push_back(i);
    }
    batch.bounds.push_back(batch.units.size());
    // The workers hold batch by reference, so it must not be moved, resized or freed until Wait
    // returns. The shares write to separate stretches of clear and need no lock for it.
    m_Pool->Start(shares, [&batch, input = m_Bytes, cipher = m_Cipher.get()](std::size_t share) {
        for (std::size_t i = batch.bounds[share]; i < batch.bounds[share + 1]; ++i) {
            const BatchUnit& u = batch.units[i];
            if (!UnitDecipherable(u.length)) continue;
            cipher->Decrypt(input.data() + u.pos + kUnitLengthBytes, batch.clear.data() + u.clearOffset, u.length,
                            HVX::BlowFish::CBlowFish::ECB);
        }
    });
}

// Makes the next batch current, and hands the one after it to the workers. False at the end.
bool EntryCursor::NextBatch()
{
    Ahead& ahead = *m_Ahead;
    if (!ahead.running) {
        FrameBatch(ahead.batch);
        StartDecipher(ahead.batch);
    }
    m_Pool->Wait();
    ahead.running = false;
    if (ahead.batch.units.empty()) return false;
    // Only after Wait may the batches change places. The used-up batch becomes the buffer for the
    // next framing, so text viewed in it is gone after this.
    std::swap(m_Batch, ahead.batch);
    m_BatchNext = 0;

    FrameBatch(ahead.batch);
    if (ahead.batch.units.empty()) return true;
    StartDecipher(ahead.batch);
    ahead.running = true;
    return true;
}

void EntryCursor::ChooseKey(const std::vector<Sources::KeyCandidate>& keys)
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
        const bool ok = UnitDecipherable(u.length) &&
                        (m_Fields == Fields::All ? CheckClear(u.length, m_Batch.clear.data() + u.clearOffset, head, lines)
                                                 : CheckClearFields(u.length, m_Batch.clear.data() + u.clearOffset, head, lines));
        // A unit that fails is skipped alone: lengths are read from the raw bytes, so the next
        // unit's place is known whatever this one deciphered to.
        if (!ok) {
            if (m_Report.badUnits++ == 0) m_Report.firstBadOffset = u.pos;
            continue;
        }
        entry.source = *m_Source;
        if (m_Fields != Fields::All) {
            entry.timeStamp = m_Fields == Fields::TimeOnly ? m_Time.Micros(head) : 0;
            entry.laterBy = m_Fields == Fields::TimeOnly ? m_Time.LaterBy() : 0;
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
        entry.laterBy = m_Time.LaterBy();
        entry.type = head.type;
        entry.thread = head.thread;
        entry.indent = head.indent;
        entry.lines = lines;
        // Leaves out the last character of lines: with 50 characters and textStart 30 the text has
        // 19. It relies on CheckClear passing only lines with at least one character behind the
        // head.
        entry.text = lines.substr(head.textStart, lines.size() - 1 - head.textStart);
        entry.offset = u.pos;
        ++m_Report.entries;
        return true;
    }
}

// How many leading bytes can be read now without cutting an entry whose rest may still be written.
// With atEnd nothing more is waited for, so all of them count.
std::size_t WholeEntriesPrefix(std::span<const unsigned char> bytes, FileKind kind, bool atEnd)
{
    if (atEnd) return bytes.size();
    if (kind == FileKind::Units) {
        // Ends only on a negative result; a cut-off unit is left for later from its first byte on.
        for (std::size_t pos = 0;;) {
            const long framed = FrameUnitAt(bytes, pos);
            if (framed == kUnitCutOff) return pos;
            if (framed < 0) return bytes.size(); // the reader reports the lost framing, and reads no further
            pos += UnitSize(static_cast<std::size_t>(framed));
        }
    }
    const auto* base = reinterpret_cast<const char*>(bytes.data());
    const auto starts = [kind](std::string_view line) {
        LineHead head;
        return kind == FileKind::Collected ? StartsCollectorMessage(line) : ParseLineHead(line.substr(0, 200), head);
    };
    std::size_t lastLineFeed = std::string_view::npos;
    // Looks backwards for the last line that starts an entry and stops before it, as further lines
    // may still join it. With an entry at 0, its further line at 6 and the next entry at 11, the
    // result is 11.
    for (std::size_t end = bytes.size(); end > 0;) {
        const void* lf = ::memrchr(base, '\n', end);
        if (lf == nullptr) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
        if (lastLineFeed == std::string_view::npos) lastLineFeed = at;
        const std::string_view line(base + at + 1, bytes.size() - at - 1);
        if (starts(line)) return at + 1;
        end = at;
    }
    // No entry begins after the first line: one entry still going on, or stray lines only.
    if (starts(std::string_view(base, bytes.size()))) return 0;
    // Of stray lines the whole ones may go, and an unfinished last one waits: "abc", a line feed
    // and "def" give 4.
    return lastLineFeed == std::string_view::npos ? 0 : lastLineFeed + 1;
}

ReadReport ForEachEntry(std::span<const unsigned char> bytes, FileKind kind, const std::string& source,
                        const std::vector<Sources::KeyCandidate>& keys, const std::function<void(const Entry&)>& visit)
{
    EntryCursor cursor(bytes, kind, source, keys);
    RepeatedHourResolver resolved(cursor);
    // One Entry is filled again for each round, so visit must copy what it wants to keep.
    Entry entry;
    while (resolved.Next(entry)) visit(entry);
    return cursor.Report();
}

} // namespace HVX::Logging::LogFiles
