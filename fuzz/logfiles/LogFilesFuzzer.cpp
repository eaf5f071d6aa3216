// Feeds arbitrary bytes to the log file readers: the recognition of the kind, the plain and the
// unit reader (whole and in pieces), the zip member reader and the merge. ASan catches any read
// outside the input; the checks below are what must hold for any input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/EntryMerger.h"
#include "Logging/LogFiles/FileKind.h"
#include "Logging/LogFiles/UnitDecoder.h"
#include "Logging/LogFiles/ZipMembers.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"

using namespace HVX::Logging::LogFiles;
using HVX::Logging::Sources::KeyCandidate;
using HVX::Logging::Sources::MakeKeyCandidate;

namespace {

// The one key list for the cursors, the key choice and the decoder. ChooseUnitKey's result is an
// index into it, and the comparison of the cursor's lines with the decoder's holds only while both
// work from the same keys.
const std::vector<KeyCandidate>& Keys()
{
    static const std::vector<KeyCandidate> keys{
        MakeKeyCandidate("source", "", "", ""),
        KeyCandidate{"snapshot", HVX::Logging::EncryptedMemoryLogger::DefaultEncrypter()}};
    return keys;
}

// An empty part passes wherever its pointer lies, since it covers no byte. Otherwise both ends are
// compared as addresses, and a part may end exactly where the whole ends.
bool Inside(std::string_view part, std::span<const unsigned char> whole)
{
    const auto* begin = reinterpret_cast<const char*>(whole.data());
    return part.empty() || (part.data() >= begin && part.data() + part.size() <= begin + whole.size());
}

// Reads bytes as kind whole, checks every entry, and returns the lines.
std::vector<std::string> ReadWhole(std::span<const unsigned char> bytes, FileKind kind, ReadReport* report = nullptr)
{
    std::vector<std::string> lines;
    EntryCursor cursor(bytes, kind, "f", Keys(), 1);
    Entry e;
    while (cursor.Next(e)) {
        // Checked for plain reads only: a unit's line is deciphered text, not a stretch of the
        // input.
        if (kind == FileKind::Plain && !Inside(e.lines, bytes)) std::abort();
        if (e.lines.empty() || e.offset >= bytes.size()) std::abort();
        // A non-empty text must be a view into the entry's own lines, for either kind.
        if (!e.text.empty() && (e.text.data() < e.lines.data() || e.text.data() + e.text.size() > e.lines.data() + e.lines.size()))
            std::abort();
        // Copied into a string, as the cursor behind the view ends with this function.
        lines.emplace_back(e.lines);
    }
    const ReadReport& r = cursor.Report();
    if (r.entries != lines.size()) std::abort();
    // Each unit counts once, as an entry or as bad: 5 units with 2 bad must have given 3 entries.
    if (kind == FileKind::Units && r.entries + r.badUnits != r.units) std::abort();
    if (report != nullptr) *report = r;
    return lines;
}

// The same read in pieces cut where WholeEntriesPrefix says: the same lines.
std::vector<std::string> ReadInPieces(std::span<const unsigned char> bytes, FileKind kind, std::size_t piece)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    std::size_t held = std::min(piece, bytes.size());
    while (at < bytes.size()) {
        const bool atEnd = at + held >= bytes.size();
        const auto window = bytes.subspan(at, atEnd ? bytes.size() - at : held);
        const std::size_t whole = WholeEntriesPrefix(window, kind, atEnd);
        if (whole > window.size()) std::abort();
        // No entry ends inside the window, so it doubles from the same place: a piece of 5 grows
        // to 10, then 20, until an entry fits or the window reaches the end of the input.
        if (whole == 0 && !atEnd) {
            held *= 2;
            continue;
        }
        EntryCursor cursor(window.first(whole), kind, "f", Keys(), 1);
        Entry e;
        while (cursor.Next(e)) lines.emplace_back(e.lines);
        // The empty result tells the caller to skip the comparison for units.
        if (cursor.Report().framingLost) return {}; // compared only when framing holds
        at += whole;
        held = piece;
        // At the end of the input a prefix of 0 leaves the position where it is, so without this
        // break the loop would never finish.
        if (whole == 0) break;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> bytes(size == 0 ? nullptr : data, size);
    const FileKind kind = RecogniseKind(bytes);
    if (size == 0 && kind != FileKind::Unknown) std::abort();

    // Both readers run whatever kind was recognised, so each also meets bytes that are not its
    // own.
    for (FileKind k : {FileKind::Plain, FileKind::Units}) {
        ReadReport report;
        const auto whole = ReadWhole(bytes, k, &report);
        if (k == FileKind::Units) {
            // Deciphered many at a time: the same lines, counts and framing.
            UnitDecoder decoder(Keys()[ChooseUnitKey(bytes, Keys())].cipher, 1);
            const std::size_t framed = decoder.Frame(bytes, true);
            if (framed > bytes.size()) std::abort();
            decoder.Start(bytes.first(framed));
            const DecodedUnits& decoded = decoder.Wait();
            // Compared as joined text, so it does not matter how the decoder divides its lines
            // into parts.
            std::string lines, expected;
            for (const auto part : decoded.lines) lines += part;
            for (const auto& line : whole) expected += line;
            const ReadReport& r = decoded.report;
            if (lines != expected || r.units != report.units || r.badUnits != report.badUnits ||
                r.firstBadOffset != report.firstBadOffset || r.framingLost != report.framingLost ||
                r.framingOffset != report.framingOffset || r.framingError != report.framingError)
                std::abort();
        }
        // The first byte picks a piece of 1 to 97 bytes: 200 gives 1 + 200 % 97 = 7. It is never
        // 0, which doubling could not enlarge.
        const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 97;
        const auto pieces = ReadInPieces(bytes, k, piece);
        // Plain pieces always agree; units do when no unit's framing broke (pieces then empty).
        if (k == FileKind::Plain && pieces != whole) std::abort();
        if (k == FileKind::Units && !pieces.empty() && pieces != whole) std::abort();
    }

    EntryCursor a(bytes, FileKind::Plain, "a", Keys(), 1), b(bytes, FileKind::Units, "b", Keys(), 1);
    // The merger is given pointers, so both cursors are declared before it and outlive it.
    EntryMerger merger({&a, &b});
    Entry e;
    std::size_t input = 0;
    while (merger.Next(e, input))
        if (input > 1) std::abort();

    if (kind == FileKind::Zip) {
        const ZipMembers zip(bytes, std::uint64_t{1} << 20);
        // At most 64 members are read, which bounds the work one input can cause.
        for (std::uint64_t i = 0; zip.IsOpen() && i < zip.Count() && i < 64; ++i) {
            const auto member = zip.Stat(i);
            std::vector<unsigned char> content;
            std::string error;
            if (zip.Read(i, content, error)) {
                // The limit given to ZipMembers, 1 MiB, must hold for the unpacked content too.
                if (content.size() > (std::uint64_t{1} << 20)) std::abort();
                (void)ReadWhole(content, RecogniseKind(content) == FileKind::Units ? FileKind::Units : FileKind::Plain);
            } else if (error.empty()) {
                // A member that cannot be read must come with a reason.
                std::abort();
            }
            (void)member;
        }
    }
    return 0;
}
