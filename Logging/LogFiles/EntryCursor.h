#pragma once

// Reads the entries of one log file held in memory (mapped or read), one at a time.
//
// Plain files: every line that starts with a well-formed head begins an entry; the lines that
// follow it up to the next head are the further lines of its text. Lines before the first head
// are counted as stray lines. Output-unit files: each unit is deciphered and must give a
// formatted line; one that does not (wrong key, damage) is counted and skipped, and a unit cut
// off by the end of the input or without its line feed ends the reading, as the next unit's
// start is then unknown. Collector files: every line that starts one of the forwarder's
// messages begins an entry, the lines that follow it up to the next message are the further
// lines of its text; an entry whose id was handed out before is dropped, other messages
// (another program's, a heartbeat, a malformed one) are skipped and counted. Trusts nothing it
// reads and never reads outside the input.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Logging/LogFiles/CollectedState.h"
#include "Logging/LogFiles/FileKind.h"
#include "Logging/LogFiles/LogEntry.h"
#include "Logging/LogFiles/LogLine.h"
#include "Logging/LogFiles/WorkerPool.h"
#include "Logging/SegmentHeaders/KeyRing.h"

namespace HVX::Logging::LogFiles {

struct ReadReport {
    std::uint64_t entries = 0;
    std::uint64_t units = 0;          // framed output units seen
    std::uint64_t badUnits = 0;       // framed units that gave no formatted line
    std::uint64_t firstBadOffset = 0; // byte offset of the first of them
    bool framingLost = false;         // a unit was cut off or lacked its line feed: reading ended
    std::uint64_t framingOffset = 0;
    std::string framingError;
    std::uint64_t strayLines = 0; // plain: lines before the first entry that are no log lines
    std::uint64_t firstStrayOffset = 0;
    std::string keyName;               // units: the key they were read with
    std::uint64_t duplicates = 0;      // collected: entries the collector holds twice, handed out once
    std::uint64_t foreignMessages = 0; // collected: messages that are no entries of ours, skipped
    std::uint64_t firstForeignOffset = 0;
    std::uint64_t gaps = 0;          // collected: the forwarder's reports of entries lost on the station
    std::uint64_t lostOnStation = 0; // the entries they count

    // Every framed unit failed: the file was almost certainly written with another key.
    bool ProbablyWrongKey() const { return units > 0 && badUnits == units; }
    bool Whole() const { return badUnits == 0 && !framingLost && strayLines == 0 && foreignMessages == 0; }
};

// Anything that hands out entries one at a time, oldest first (a cursor over memory, a file read
// in pieces); what EntryMerger merges.
class EntrySource {
public:
    virtual ~EntrySource() = default;
    // The next entry, false at the end; its views stay valid until the next call.
    virtual bool Next(Entry& entry) = 0;
};

class EntryCursor : public EntrySource {
public:
    // bytes must outlive the cursor. kind is Plain or Units (anything else reads nothing). For
    // units, each of keys is tried on the first units and the one that deciphers most of them is
    // kept (the first on a tie). source names the log in every entry.
    // Units are deciphered a batch ahead, on decipherThreads threads kept for the cursor's life
    // (0: as many as the cores this process may run on, started once a batch is worth them;
    // 1: this thread only, when the batch is needed).
    EntryCursor(std::span<const unsigned char> bytes, FileKind kind, std::string source,
                const std::vector<Sources::KeyCandidate>& keys = {}, unsigned decipherThreads = 0);
    EntryCursor(EntryCursor&&) = default;
    // Member by member it would free the batch the workers may still be deciphering.
    EntryCursor& operator=(EntryCursor&&) = delete;

    // The next entry, false at the end. Views of a plain file's entry point into bytes; those of
    // a unit file's entry into this cursor's buffer, valid until the next call.
    bool Next(Entry& entry) override;

    // When only the lines matter (printing them as they stand), entries carry lines, text
    // (= lines) and offset only, and the other fields stay zero; faster.
    void SetLinesOnly(bool linesOnly) { m_Fields = linesOnly ? Fields::LinesOnly : Fields::All; }
    // Which fields entries carry. TimeOnly: lines, text (= lines), offset and the time stamp
    // (enough to merge by), the others zero.
    enum class Fields { All,
                        TimeOnly,
                        LinesOnly };
    void SetFields(Fields fields) { m_Fields = fields; }

    // Collected: the state shared with the cursors over the file's other pieces (by default one
    // of the cursor's own). Set before the first Next.
    void SetCollectedState(std::shared_ptr<CollectedState> state) { m_Collected = std::move(state); }

    // Final once Next has returned false.
    const ReadReport& Report() const { return m_Report; }
    const std::string& Source() const { return *m_Source; }
    // Units: the index in keys of the key in use (0 when there were none).
    std::size_t ChosenKey() const { return m_ChosenKey; }
    FileKind Kind() const { return m_Kind; }

private:
    bool NextPlain(Entry& entry);
    bool NextUnit(Entry& entry);
    bool NextCollected(Entry& entry);
    // Past the further lines of the message before pos: where the next message starts.
    std::size_t SkipFurtherLines(std::size_t pos) const;
    // Frames the unit at pos: its ciphertext length, or -1 (framing lost, reported).
    long FrameUnit(std::size_t pos, bool report);
    void ChooseKey(const std::vector<Sources::KeyCandidate>& keys);
    bool CheckClear(std::size_t length, const unsigned char* clear, LineHead& head, std::string_view& text) const;
    // The same, taking apart only the fields m_Fields asks for.
    bool CheckClearFields(std::size_t length, const unsigned char* clear, LineHead& head, std::string_view& text) const;
    struct BatchUnit {
        std::size_t pos, length, clearOffset;
    };
    struct UnitBatch {
        std::vector<BatchUnit> units;
        std::vector<unsigned char> clear;
        std::vector<std::size_t> bounds; // the shares: units [bounds[i], bounds[i + 1])
    };
    // The batch after the current one, deciphered by the workers while the current one is served.
    struct Ahead {
        UnitBatch batch;
        bool running = false; // with the workers
    };
    // Frames the next units from m_Pos into batch (up to a batch's bytes).
    void FrameBatch(UnitBatch& batch);
    // Hands batch to the workers in shares of its units.
    void StartDecipher(UnitBatch& batch);
    bool NextBatch();

    std::span<const unsigned char> m_Bytes;
    FileKind m_Kind;
    std::unique_ptr<std::string> m_Source; // entries view it; stays put when the cursor moves
    std::size_t m_Pos = 0;
    ReadReport m_Report;
    LocalTimeConverter m_Time;
    // plain
    Fields m_Fields = Fields::All;
    bool m_HavePending = false;
    std::size_t m_PendingEnd = 0;
    LineHead m_Pending;
    // collected
    std::shared_ptr<CollectedState> m_Collected;
    std::string m_Line; // the current entry's formatted line(s)
    std::string m_Text; // its text, escapes undone
    // units
    std::unique_ptr<HVX::BlowFish::CBlowFish> m_Cipher;
    std::size_t m_ChosenKey = 0;
    UnitBatch m_Batch;
    std::size_t m_BatchNext = 0;
    std::unique_ptr<Ahead> m_Ahead; // on the heap: the workers keep at it while the cursor moves
    // Last, so that it waits for the workers before the batch and the cipher go.
    std::unique_ptr<WorkerPool> m_Pool;
};

// How much of bytes, from its start, holds only whole entries of kind (Plain or Units), so that
// a file can be read in pieces: plain, up to the start of the last line that begins an entry;
// units, up to the end of the last whole unit. atEnd: nothing follows, so all of it.
std::size_t WholeEntriesPrefix(std::span<const unsigned char> bytes, FileKind kind, bool atEnd);

// Visits every entry of bytes in order (see EntryCursor), returning the final report. Times of
// the hour repeated when the clocks go back are resolved by the entries' order
// (RepeatedHourResolver): an entry held back for that is visited from a copy, so its place in
// bytes is its offset, not where its views point.
ReadReport ForEachEntry(std::span<const unsigned char> bytes, FileKind kind, const std::string& source,
                        const std::vector<Sources::KeyCandidate>& keys, const std::function<void(const Entry&)>& visit);

} // namespace HVX::Logging::LogFiles
