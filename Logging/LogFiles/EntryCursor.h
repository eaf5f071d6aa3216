#pragma once

// Reads the entries of one log file held in memory (mapped or read), one at a time.
//
// Plain files: every line that starts with a well-formed head begins an entry; the lines that
// follow it up to the next head are the further lines of its text. Lines before the first head
// are counted as stray lines. Output-unit files: each unit is deciphered and must give a
// formatted line; one that does not (wrong key, damage) is counted and skipped, and a unit cut
// off by the end of the input or without its line feed ends the reading, as the next unit's
// start is then unknown. Trusts nothing it reads and never reads outside the input.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Logging/LogFiles/FileKind.h"
#include "Logging/LogFiles/KeyCandidates.h"
#include "Logging/LogFiles/LogEntry.h"
#include "Logging/LogFiles/LogLine.h"

namespace HVX::Logging::LogFiles {

struct ReadReport {
    std::uint64_t entries = 0;
    std::uint64_t units = 0;          // framed output units seen
    std::uint64_t badUnits = 0;       // framed units that gave no formatted line
    std::uint64_t firstBadOffset = 0; // byte offset of the first of them
    bool framingLost = false;         // a unit was cut off or lacked its line feed: reading ended
    std::uint64_t framingOffset = 0;
    std::string framingError;
    std::uint64_t strayLines = 0;     // plain: lines before the first entry that are no log lines
    std::uint64_t firstStrayOffset = 0;
    std::string keyName;              // units: the key they were read with

    // Every framed unit failed: the file was almost certainly written with another key.
    bool ProbablyWrongKey() const { return units > 0 && badUnits == units; }
    bool Whole() const { return badUnits == 0 && !framingLost && strayLines == 0; }
};

class EntryCursor {
public:
    // bytes must outlive the cursor. kind is Plain or Units (anything else reads nothing). For
    // units, each of keys is tried on the first units and the one that deciphers most of them is
    // kept (the first on a tie). source names the log in every entry.
    EntryCursor(std::span<const unsigned char> bytes, FileKind kind, std::string source,
                const std::vector<KeyCandidate>& keys = {});

    // The next entry, false at the end. Views of a plain file's entry point into bytes; those of
    // a unit file's entry into this cursor's buffer, valid until the next call.
    bool Next(Entry& entry);

    // Final once Next has returned false.
    const ReadReport& Report() const { return m_Report; }
    const std::string& Source() const { return *m_Source; }
    FileKind Kind() const { return m_Kind; }

private:
    bool NextPlain(Entry& entry);
    bool NextUnit(Entry& entry);
    // Frames the unit at pos: its ciphertext length, or -1 (framing lost, reported).
    long FrameUnit(std::size_t pos, bool report);
    bool Decipher(const HVX::BlowFish::CBlowFish& cipher, std::size_t pos, std::size_t length, LineHead& head,
                  std::string_view& text);
    void ChooseKey(const std::vector<KeyCandidate>& keys);

    std::span<const unsigned char> m_Bytes;
    FileKind m_Kind;
    std::unique_ptr<std::string> m_Source; // entries view it; stays put when the cursor moves
    std::size_t m_Pos = 0;
    ReadReport m_Report;
    LocalTimeConverter m_Time;
    // plain
    bool m_HavePending = false;
    LineHead m_Pending;
    // units
    std::unique_ptr<HVX::BlowFish::CBlowFish> m_Cipher;
    std::vector<unsigned char> m_Clear;
};

// Visits every entry of bytes in order (see EntryCursor), returning the final report.
ReadReport ForEachEntry(std::span<const unsigned char> bytes, FileKind kind, const std::string& source,
                        const std::vector<KeyCandidate>& keys, const std::function<void(const Entry&)>& visit);

} // namespace HVX::Logging::LogFiles
