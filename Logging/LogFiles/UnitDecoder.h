#pragma once

// Output units deciphered many at a time, for readers that print the lines as they stand: a run
// of units is cut by their framing into shares, and each share is deciphered on a worker
// straight into a buffer of its own that then holds its good units' lines one after the other.
// Each unit is checked as EntryCursor checks it, so the same units come out and the same are
// counted bad. The checks themselves are here too, for both; the framing is the log store's
// (OutputUnit.h).

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/WorkerPool.h"
#include "Logging/MemoryLogger/OutputUnit.h"
#include "Logging/SegmentHeaders/KeyRing.h"

namespace HVX::Logging::LogFiles {

// The text of the deciphered unit clear (length bytes): up to its first NUL, and empty unless it
// ends in a line feed.
inline std::string_view UnitText(const unsigned char* clear, std::size_t length)
{
    const std::string_view text = HVX::Logging::UnitClearText(clear, length);
    return !text.empty() && text.back() == '\n' ? text : std::string_view();
}

// Whether the deciphered unit clear (length bytes) gives a formatted line: its text (UnitText)
// with a well-formed head. line is set to that text.
[[nodiscard]] bool UnitLine(const unsigned char* clear, std::size_t length, std::string_view& line);

// Of keys (not empty), the index of the one that deciphers most of the first units of bytes
// (the first on a tie).
std::size_t ChooseUnitKey(std::span<const unsigned char> bytes, const std::vector<Sources::KeyCandidate>& keys);

struct DecodedUnits {
    // units, badUnits, firstBadOffset and the framing fields, offsets from the start of the
    // units given; entries counts the good units.
    ReadReport report;
    // The good units' lines in order, a view per share, into the decoder's buffers.
    std::vector<std::string_view> lines;
    std::string failure; // a share could not be deciphered (out of memory): nothing else holds
};

class UnitDecoder {
public:
    // threads: see WorkerPool (1: no workers, the calling thread deciphers).
    explicit UnitDecoder(const HVX::BlowFish::CBlowFish& cipher, unsigned threads = 0);
    ~UnitDecoder(); // waits for the runs under way
    UnitDecoder(const UnitDecoder&) = delete;
    UnitDecoder& operator=(const UnitDecoder&) = delete;

    // Frames the whole units at the start of bytes (all of bytes when atEnd, where a unit cut
    // off by the end is one whose framing is lost) as the next run, cut into shares, and returns
    // their length: 0 when no unit is whole yet (unless the framing was lost at once). Reading
    // ends where the framing is lost. Called again before Start, it goes on from where it
    // stopped: bytes then holds what it held before (perhaps moved) and what has come since, so
    // a piece can be framed as it is read, while it is still in the cache. May be called while
    // the run before is being deciphered.
    std::size_t Frame(std::span<const unsigned char> bytes, bool atEnd);
    // Whether the framing of the run being framed was lost: nothing after it is to be read.
    bool FramingLost() const;
    // Starts deciphering the run framed, whose bytes (as last given to Frame, at where they are
    // now) must stay in place until it is waited for. Two runs may be under way at a time, so
    // that the workers go from one to the next without a pause: the caller frames a third.
    void Start(std::span<const unsigned char> bytes);
    // Runs started and not yet waited for.
    std::size_t Running() const { return m_Started - m_Waited; }
    // Waits for the oldest run not yet waited for. The result, and the buffers its lines view,
    // stay valid until the next Frame: a run can be written out while the next are deciphered.
    const DecodedUnits& Wait();

private:
    struct Share {
        std::size_t from = 0, to = 0; // byte range of whole units in the run
        std::size_t cipherBytes = 0;  // of the units whose length can be deciphered
        std::unique_ptr<unsigned char[]> buffer;
        std::size_t capacity = 0;
        std::size_t lineBytes = 0;
        std::uint64_t units = 0, badUnits = 0, firstBadOffset = 0;
        std::string failure;
    };
    struct Run {
        std::span<const unsigned char> bytes;
        std::vector<Share> shares;
        std::size_t count = 0; // shares in use
        DecodedUnits result;
    };
    void Decipher(const unsigned char* bytes, Share& share) const;
    void CloseShare(Run& run, std::size_t to);

    HVX::BlowFish::CBlowFish m_Cipher;
    WorkerPool m_Pool;
    // Run n is in slot n % 3: two under way and one being framed.
    static constexpr std::size_t kRuns = 3;
    Run m_Runs[kRuns];
    std::size_t m_Started = 0, m_Waited = 0; // runs so far
    bool m_Framing = false;                  // run m_Started is being framed
    bool m_FrameEnded = false;
    std::size_t m_FramePos = 0, m_ShareFrom = 0, m_ShareCipherBytes = 0;
};

} // namespace HVX::Logging::LogFiles
