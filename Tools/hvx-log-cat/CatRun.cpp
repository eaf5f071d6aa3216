#include "Tools/hvx-log-cat/CatRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Logging/LogFiles/CollectorLine.h"
#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/EntryMerger.h"
#include "Logging/LogFiles/LogLine.h"
#include "Logging/LogFiles/RepeatedHourResolver.h"
#include "Logging/LogFiles/UnitDecoder.h"
#include "Logging/LogFiles/ZipMemberStream.h"
#include "Logging/LogFiles/ZipMembers.h"
#include "Logging/LogSearch/EntryBounds.h"
#include "StringFormat/Common/TerminalSafeText.h"
#include "Tools/hvx-log-cat/BackgroundWriter.h"
#include "Tools/hvx-log-cat/CatOptions.h"
#include "Tools/hvx-log-cat/EntryPrinter.h"
#include "Tools/hvx-log-cat/InputBytes.h"
#include "Tools/hvx-log-cat/ParallelEntryFormatter.h"
#include "Tools/hvx-log-cat/PrefetchedEntries.h"
#include "Tools/hvx-log-cat/Spooling.h"
#include "Tools/hvx-log-cat/StoreRun.h"
#include "Tools/hvx-log-cat/StreamedEntries.h"
#include "Util/ToolShell.h"

#ifndef HVX_VERSION
#define HVX_VERSION "unknown"
#endif

namespace HVX::Tools::LogCat {

namespace {

using namespace HVX::Logging::LogFiles;
using namespace HVX::Logging::Sources;
using HVX::Logging::LogSearch::EntrySpan;

constexpr std::size_t kNotLogMessages = 10;

// The station of a collector file's first entry (its files are one per station), to size the
// station column by.
std::string_view FirstStation(std::span<const unsigned char> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t pos = 0, line = 0; pos < text.size() && line < 64; ++line) {
        const std::size_t lf = text.find('\n', pos);
        const std::string_view first = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        CollectorMessage message;
        if (ParseCollectorLine(first, message) == CollectorLineKind::Entry) return message.host;
        if (lf == std::string_view::npos) break;
        pos = lf + 1;
    }
    return {};
}
// Units are deciphered a piece at a time, read in steps that stay in the cache to be framed.
constexpr std::size_t kUnitPiece = std::size_t{4} << 20;
constexpr std::size_t kUnitReadStep = std::size_t{256} << 10;
// Merged inputs are read in small pieces and batches: they are all held at once.
constexpr std::size_t kMergePiece = std::size_t{128} << 10;
constexpr std::size_t kMergeBatch = std::size_t{64} << 10;
constexpr std::size_t kMergeInputsMax = 1000;
// No input holds more than this at a time; a plain entry longer than that is cut to its first
// kEntryLimit bytes (the rest is dropped and reported).
constexpr std::uint64_t kHeldLimit = std::uint64_t{64} << 20;
constexpr std::size_t kEntryLimit = std::size_t{63} << 20;
// Plain files are searched in pieces large enough to be cut among all cores.
constexpr std::size_t kSearchPiece = std::size_t{8} << 20;
struct Input {
    std::string label;  // for messages: the path, or path:member
    std::string source; // the log's name
    FileKind kind = FileKind::Unknown;
    std::unique_ptr<ZipMemberStream> member;        // an archive member's stream, read through file
    InputBytes file;                                // the input's bytes, a piece at a time
    std::unique_ptr<EntrySource> entries;           // when merging
    std::unique_ptr<RepeatedHourResolver> resolved; // over entries
};

class Runner {
public:
    Runner(Options& options, std::vector<KeyCandidate> keys, OutputWriter& out, EntryPrinter& printer,
           std::ostream& err)
        : m_Options(options), m_Keys(std::move(keys)), m_Out(out), m_Printer(printer), m_Err(err)
    {
    }

    void ReadFile(const std::string& path);
    void FinishMerge();
    int Status() const
    {
        if (m_ReadError || m_Out.Failed()) return 1;
        return m_Damaged ? 3 : 0;
    }

private:
    // A read that failed; running out of memory is told as such.
    void ReadFailed(const std::string& label, const char* what, const std::string& error)
    {
        if (error == InputBytes::kNoMemory) NoMemory(label);
        else Message(label, what + error);
        m_ReadError = true;
    }
    void Message(const std::string& label, const std::string& text) { m_Err << "hvx-log-cat: " << label << ": " << text << '\n'; }

public:
    void NoMemory(const std::string& label)
    {
        m_Err << "hvx-log-cat: not enough memory to read " << label << '\n';
        m_ReadError = true;
    }

private:
    void ReadArchive(Input& archive, const std::string& path);
    // Before the first input is printed: --since and --until given as a time of day alone are
    // placed on the day of its first entry.
    void PlaceTimesOfDay(const Input& input);
    // The archive of input (path): opened in place when it is a regular file, else spooled to an
    // unnamed temporary file first. Null, reported, when it cannot be.
    std::unique_ptr<ZipMembers> OpenArchive(Input& input, const std::string& path);
    void Take(std::unique_ptr<Input> input);
    void Stream(Input& input);
    void PassThrough(Input& input);
    void BlocksThrough(Input& input);
    void PrintEntriesOf(std::string_view lines, ReadReport& report);
    void PassUnitsThrough(Input& input);
    void ReportStreamed(const Input& input, const PrefetchedEntries& entries);
    void Report(const Input& input, const ReadReport& report);
    void CheckOutput()
    {
        if (m_Out.Failed() && !m_OutputReported) {
            m_Err << "hvx-log-cat: cannot write standard output: " << m_Out.Error() << '\n';
            m_OutputReported = true;
        }
    }

    Options& m_Options;
    bool m_TimesPlaced = false;
    std::vector<KeyCandidate> m_Keys;
    OutputWriter& m_Out;
    EntryPrinter& m_Printer;
    std::ostream& m_Err;
    std::vector<std::unique_ptr<ZipMembers>> m_Archives; // their members are merged; outlive them
    std::vector<std::unique_ptr<Input>> m_Merging;
    std::string m_SearchSource;                          // the source named in the entries BlocksThrough takes apart
    std::unique_ptr<ParallelEntryFormatter> m_Formatter; // made for the first plain file that needs it
    std::unique_ptr<BackgroundWriter> m_Writer;          // writes what it formats
    bool m_ReadError = false;
    bool m_Damaged = false;
    bool m_OutputReported = false;
    bool m_MergeCapReported = false;
};

void Runner::ReadFile(const std::string& path)
{
    if (m_Out.Failed()) return;
    auto input = std::make_unique<Input>();
    input->label = path == "-" ? "standard input" : path;
    input->source = SourceNameFor(path);
    std::string error;
    const std::size_t first = m_Options.merge ? kMergePiece : StreamedEntries::PieceSize;
    if (!input->file.Open(path, error, kHeldLimit) || !input->file.Fill(first, error, true)) {
        ReadFailed(input->label, "cannot read: ", error);
        m_ReadError = true;
        return;
    }
    const auto bytes = input->file.Bytes();
    if (bytes.empty()) {
        Message(input->label, "empty file, no entries");
        return;
    }
    input->kind = m_Options.format ? *m_Options.format : RecogniseKind(bytes);
    if (input->kind == FileKind::Unknown) {
        Message(input->label, "not a log file (neither formatted log lines, enciphered output units, a zip archive nor a "
                              "collector's file of forwarded entries)");
        m_ReadError = true;
        return;
    }
    if (input->kind != FileKind::Zip) {
        PlaceTimesOfDay(*input);
        if (m_Options.merge) Take(std::move(input));
        else Stream(*input);
        return;
    }
    ReadArchive(*input, path);
}

std::unique_ptr<ZipMembers> Runner::OpenArchive(Input& input, const std::string& path)
{
    struct stat st {};
    if (path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        auto zip = std::make_unique<ZipMembers>(-1, path);
        if (zip->IsOpen()) return zip;
        Message(input.label, "not a readable zip archive: " + zip->Error());
        m_ReadError = true;
        return nullptr;
    }
    // A stream: its directory is at its end, so it is kept on disk (not in memory) first.
    std::string error;
    const int fd = SpoolToTemporaryFile(input.file, error);
    if (fd < 0) {
        Message(input.label, error);
        m_ReadError = true;
        return nullptr;
    }
    auto zip = std::make_unique<ZipMembers>(fd, "");
    if (zip->IsOpen()) return zip;
    Message(input.label, "not a readable zip archive: " + zip->Error());
    m_ReadError = true;
    return nullptr;
}

// A plain file printed whole and as it stands: after its first entry's head every line belongs to
// an entry (its head or a further line of its text), so from there on the bytes pass through
// unparsed; only the lines before are looked at (and reported when they are no log lines).
void Runner::PassThrough(Input& input)
{
    InputBytes& file = input.file;
    ReadReport report;
    bool inEntries = false;
    bool inLongLine = false; // dropping the rest of a line before the first entry too long to hold
    std::string error;
    for (;;) {
        const auto bytes = file.Bytes();
        const auto* chars = reinterpret_cast<const char*>(bytes.data());
        std::size_t from = 0;
        if (inLongLine) {
            const void* lf = std::memchr(chars, '\n', bytes.size());
            from = lf == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - chars) + 1;
            inLongLine = lf == nullptr;
        }
        while (!inEntries && !inLongLine && from < bytes.size()) {
            const void* lf = std::memchr(chars + from, '\n', bytes.size() - from);
            if (lf == nullptr && !file.AtEnd() && bytes.size() - from >= kEntryLimit) {
                // A line too long to hold: judged by its start.
                if (IsLineHead(std::string_view(chars + from, bytes.size() - from))) {
                    inEntries = true;
                    break;
                }
                if (report.strayLines++ == 0) report.firstStrayOffset = file.Consumed() + from;
                from = bytes.size();
                inLongLine = true;
                break;
            }
            if (lf == nullptr && !file.AtEnd()) break; // the line goes on in the next piece
            const std::size_t end = lf == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - chars) + 1;
            if (IsLineHead(std::string_view(chars + from, end - from))) {
                inEntries = true;
                break;
            }
            if (report.strayLines++ == 0) report.firstStrayOffset = file.Consumed() + from;
            from = end;
        }
        const std::size_t used = inEntries ? bytes.size() : from;
        if (inEntries) m_Out.PutStable(std::string_view(chars + from, bytes.size() - from));
        m_Out.Flush(); // before the piece's bytes go
        CheckOutput();
        if (m_Out.Failed()) break;
        file.Consume(used);
        if (file.AtEnd() && file.Size() == 0) break;
        if (file.AtEnd() && used == 0) break; // nothing more will come
        const std::size_t want = used == 0 ? std::min<std::size_t>(std::max(file.Size() * 2, StreamedEntries::PieceSize), kHeldLimit)
                                           : file.Size() + StreamedEntries::PieceSize;
        if (!file.Fill(want, error)) {
            ReadFailed(input.label, "cannot read: ", error);
            m_ReadError = true;
            break;
        }
    }
    Report(input, report);
}

// A unit file printed whole and as it stands: its lines are the good units' texts one after the
// other, so the units go to the decoder a piece at a time, bypassing entries. Two pieces are
// deciphered while the next is read and framed and the one before is written. Reads, messages
// and statuses are those of the entry by entry reading (StreamedEntries).
void Runner::PassUnitsThrough(Input& input)
{
    InputBytes& file = input.file;
    ReadReport report;
    std::string readError;
    std::unique_ptr<UnitDecoder> decoder;
    std::deque<std::uint64_t> bases; // input offsets of the pieces with the decoder
    bool last = false;               // nothing after them is to be read
    for (;;) {
        // The next piece's whole units framed, while the decoder works on the ones before.
        std::size_t whole = 0;
        bool next = false;
        if (!last && !(file.AtEnd() && file.Size() == 0)) {
            if (!decoder) {
                // The trial stops by itself at the first unit not yet whole.
                const std::size_t key = ChooseUnitKey(file.Bytes(), m_Keys);
                report.keyName = m_Keys[key].name;
                decoder = std::make_unique<UnitDecoder>(m_Keys[key].cipher);
            }
            for (;;) {
                whole = decoder->Frame(file.Bytes(), file.AtEnd());
                if (whole >= kUnitPiece || file.AtEnd() || decoder->FramingLost()) {
                    next = true;
                    break;
                }
                // Read on in small steps, each framed while it is in the cache.
                if (!file.Fill(file.Size() + kUnitReadStep, readError, true)) break;
            }
        }
        // The oldest piece is written once two are with the decoder, or when no other comes.
        const DecodedUnits* done = nullptr;
        std::uint64_t doneBase = 0;
        if (!bases.empty() && (bases.size() == 2 || !next)) {
            done = &decoder->Wait();
            doneBase = bases.front();
            bases.pop_front();
        }
        if (next) {
            const std::uint64_t base = file.Consumed();
            last = decoder->FramingLost(); // where the next unit starts is unknown
            std::span<const unsigned char> piece;
            if (file.TakeFront(whole, piece, readError)) { // the piece two before is done with
                decoder->Start(piece);
                bases.push_back(base);
            }
        }
        if (done != nullptr) {
            if (!done->failure.empty()) {
                readError = done->failure;
                break; // the pieces under way are waited for with the decoder
            }
            for (const std::string_view lines : done->lines) m_Out.PutStable(lines);
            m_Out.Flush(); // before the decoder reuses the buffers
            CheckOutput();
            if (m_Out.Failed()) return; // the reading stops with the output
            AddReport(report, done->report, doneBase);
        }
        if (bases.empty()) break;
        if (!readError.empty()) last = true;
    }
    if (!readError.empty()) {
        ReadFailed(input.label, "cannot read: ", readError);
        m_ReadError = true;
    }
    Report(input, report);
}

// A plain file read as raw pieces: the pattern's search, if any, finds the entries it selects (or
// with -v, those it does not) before any is taken apart; those are printed as they stand, or
// taken apart on all cores for the other selections and forms (serially on a terminal, whose
// escaping is the printer's). Lines before the first entry are reported as in PassThrough.
void Runner::BlocksThrough(Input& input)
{
    InputBytes& file = input.file;
    ReadReport report;
    bool inEntries = false;
    std::string error;
    std::vector<EntrySpan> spans;
    const bool raw = m_Printer.PrintsFoundBytes();
    const bool formatted = !raw && m_Formatter; // written by m_Writer from the formatter's copy
    // Dropping the rest of an entry (or of a line before the first) too long to hold.
    bool cutting = false;
    bool cutAtLineStart = false;
    std::uint64_t cutEntries = 0, firstCut = 0;
    for (;;) {
        const auto bytes = file.Bytes();
        const auto* chars = reinterpret_cast<const char*>(bytes.data());
        std::size_t from = 0;
        bool skip = false; // nothing in this piece to print
        if (cutting) {
            bool found = false;
            from = HVX::Logging::LogSearch::RestOfCutEntry(std::string_view(chars, bytes.size()), cutAtLineStart, file.AtEnd(), found);
            if (found) {
                cutting = false;
            } else {
                if (from > 0) cutAtLineStart = chars[from - 1] == '\n';
                skip = true;
            }
        }
        while (!skip && !inEntries && from < bytes.size()) {
            const void* lf = std::memchr(chars + from, '\n', bytes.size() - from);
            if (lf == nullptr && !file.AtEnd()) {
                // The line goes on in the next piece; one too long to hold is judged as it stands.
                if (bytes.size() - from < kEntryLimit) break;
                if (IsLineHead(std::string_view(chars + from, bytes.size() - from))) {
                    inEntries = true;
                    break;
                }
                if (report.strayLines++ == 0) report.firstStrayOffset = file.Consumed() + from;
                from = bytes.size();
                cutting = true;
                cutAtLineStart = false;
                skip = true;
                break;
            }
            const std::size_t end = lf == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - chars) + 1;
            if (IsLineHead(std::string_view(chars + from, end - from))) {
                inEntries = true;
                break;
            }
            if (report.strayLines++ == 0) report.firstStrayOffset = file.Consumed() + from;
            from = end;
        }
        std::size_t used = from;
        bool started = false; // the formatter works on the piece (until Finish)
        bool cutHere = false; // the piece ends in an entry cut short
        if (!skip && inEntries) {
            used += WholeEntriesPrefix(bytes.subspan(from), FileKind::Plain, file.AtEnd());
            if (used == from && !file.AtEnd() && bytes.size() - from >= kEntryLimit) {
                // One entry longer than may be held: its first part stands for it.
                used = from + kEntryLimit;
                if (cutEntries++ == 0) firstCut = file.Consumed() + from;
                cutting = true;
                cutAtLineStart = chars[used - 1] == '\n';
                cutHere = true;
            }
            const std::string_view block(chars + from, used - from);
            try {
                if (m_Printer.Search() != nullptr) m_Printer.Search()->FindEntries(block, m_Options.invert, spans);
                else spans.assign(1, EntrySpan{0, block.size()});
                if (raw) {
                    for (const EntrySpan& span : spans) m_Out.PutStable(block.substr(span.begin, span.end - span.begin));
                    if (cutHere && !spans.empty() && block.back() != '\n') m_Out.Put("\n");
                } else if (formatted) {
                    // Formatted while the next piece is read (TakeFront keeps this one in place).
                    m_Formatter->Start(block, spans, input.source);
                    started = true;
                } else {
                    for (const EntrySpan& span : spans) PrintEntriesOf(block.substr(span.begin, span.end - span.begin), report);
                }
            } catch (const std::bad_alloc&) {
                NoMemory(input.label);
                m_ReadError = true;
                break;
            } catch (const std::exception& e) {
                Message(input.label, std::string("cannot search: ") + e.what());
                m_ReadError = true;
                break;
            }
        }
        bool more = true;
        if (formatted) {
            std::span<const unsigned char> taken;
            if (!file.TakeFront(used, taken, error)) {
                NoMemory(input.label);
                m_ReadError = true;
                more = false;
            }
        } else {
            m_Out.Flush(); // before the piece's bytes go
            CheckOutput();
            if (m_Out.Failed()) more = false;
            file.Consume(used);
        }
        if (more && file.AtEnd() && (file.Size() == 0 || used == 0)) more = false; // nothing more will come
        const std::size_t want = used == 0 ? std::min<std::size_t>(std::max(file.Size() * 2, kSearchPiece), kHeldLimit)
                                           : file.Size() + kSearchPiece;
        if (more && !file.Fill(want, error, used != 0)) {
            ReadFailed(input.label, "cannot read: ", error);
            m_ReadError = true;
            more = false;
        }
        if (started) {
            try {
                std::vector<TextBuffer>& out = m_Formatter->Finish();
                if (cutHere) {
                    // The entry cut short ends its line all the same.
                    const auto last = std::find_if(out.rbegin(), out.rend(), [](const TextBuffer& s) { return !s.Empty(); });
                    if (last != out.rend() && last->Back() != '\n') last->Append("\n");
                }
                // Written while the next piece is searched and formatted.
                m_Writer->Write(out);
            } catch (const std::bad_alloc&) {
                NoMemory(input.label);
                m_ReadError = true;
                more = false;
            }
            if (m_Writer->Failed()) more = false;
        }
        if (!more) break;
    }
    if (formatted) {
        m_Writer->Wait();
        CheckOutput();
    }
    if (cutEntries > 0) {
        Message(input.label, std::to_string(cutEntries) + (cutEntries == 1 ? " entry is" : " entries are") + " longer than " +
                                 std::to_string(kEntryLimit >> 20) + " MiB, the first at byte offset " + std::to_string(firstCut) +
                                 ": only the first " + std::to_string(kEntryLimit >> 20) + " MiB of each are read");
        m_Damaged = true;
    }
    Report(input, report);
}

// Entries the search selected, taken apart for the other selections and the output form.
void Runner::PrintEntriesOf(std::string_view lines, ReadReport& report)
{
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(lines.data()), lines.size());
    EntryCursor cursor(bytes, FileKind::Plain, m_SearchSource);
    Entry entry;
    while (cursor.Next(entry) && !m_Out.Failed())
        if (m_Printer.SelectedApartFromPattern(entry)) m_Printer.Print(entry, true);
    report.entries += cursor.Report().entries;
}

// Prints a file piece by piece, so that memory stays small whatever its size.
void Runner::Stream(Input& input)
{
    if (input.kind == FileKind::Plain && m_Printer.PassesBytesThrough()) {
        PassThrough(input);
        return;
    }
    // The blocks are taken apart in parallel parts, which cannot tell the repeated hour's times
    // apart by their order: where the zone has such hours and times are shown or selected by,
    // the entries go through one by one.
    const bool timesByOrder =
        (m_Options.json || m_Options.since || m_Options.until) && RepeatedHourResolver::ZoneRepeatsHours();
    if (input.kind == FileKind::Plain && !timesByOrder && (m_Printer.Search() != nullptr || !m_Printer.ToTerminal())) {
        m_SearchSource = input.source;
        if (!m_Printer.ToTerminal() && !m_Formatter) {
            m_Formatter = std::make_unique<ParallelEntryFormatter>(m_Printer, m_Options.json);
            m_Writer = std::make_unique<BackgroundWriter>(m_Out);
        }
        BlocksThrough(input);
        return;
    }
    if (input.kind == FileKind::Units && m_Printer.PassesBytesThrough() && !m_Keys.empty()) {
        PassUnitsThrough(input);
        return;
    }
    const auto fields = m_Printer.NeedsLinesOnly() ? EntryCursor::Fields::LinesOnly : EntryCursor::Fields::All;
    PrefetchedEntries entries(std::make_unique<StreamedEntries>(input.file, input.kind, input.source, m_Keys, fields),
                              input.source);
    RepeatedHourResolver resolved(entries);
    Entry entry;
    while (!m_Out.Failed() && resolved.Next(entry))
        if (m_Printer.Selected(entry)) m_Printer.Print(entry, false);
    m_Out.Flush();
    CheckOutput();
    if (m_Out.Failed()) return; // the reading stops with the output
    ReportStreamed(input, entries);
}

void Runner::ReportStreamed(const Input& input, const PrefetchedEntries& entries)
{
    if (!entries.Failure().empty()) ReadFailed(input.label, "cannot read: ", entries.Failure());
    const auto& streamed = static_cast<const StreamedEntries&>(entries.Inner());
    if (!streamed.ReadError().empty()) ReadFailed(input.label, "cannot read: ", streamed.ReadError());
    Report(input, streamed.Report());
}

void Runner::ReadArchive(Input& archive, const std::string& path)
{
    std::unique_ptr<ZipMembers> zip = OpenArchive(archive, path);
    if (!zip) return;
    std::size_t notLogs = 0;
    for (std::uint64_t i = 0; i < zip->Count() && !m_Out.Failed(); ++i) {
        const ZipMembers::Member member = zip->Stat(i);
        if (ZipMembers::IsMarkerOrDirectory(member)) continue;
        auto input = std::make_unique<Input>();
        // The name comes from the archive: shown with its control characters made visible.
        input->label = archive.label + ":" + HVX::StringFormat::TerminalSafeText(member.name);
        input->source = SourceNameFor(member.name);
        std::string error;
        input->member = zip->OpenStream(i, error);
        if (!input->member) {
            ReadFailed(input->label, "cannot read member: ", error);
            m_ReadError = true;
            continue;
        }
        // Streamed: only what is worked on is held, whatever the member's size.
        input->file.OpenReader([stream = input->member.get()](unsigned char* into, std::size_t size, std::string& failure) {
            return stream->Read(into, size, failure);
        },
                               kHeldLimit);
        const std::size_t first = m_Options.merge ? kMergePiece : StreamedEntries::PieceSize;
        if (!input->file.Fill(first, error, true)) {
            ReadFailed(input->label, "cannot read member: ", error);
            m_ReadError = true;
            continue;
        }
        if (input->file.Size() == 0) continue; // an empty log
        input->kind = RecogniseKind(input->file.Bytes());
        if (input->kind == FileKind::Unknown || input->kind == FileKind::Zip) {
            if (notLogs++ < kNotLogMessages) Message(input->label, "not a log, skipped");
            m_ReadError = true;
            continue;
        }
        PlaceTimesOfDay(*input);
        Take(std::move(input));
    }
    if (notLogs > kNotLogMessages)
        Message(archive.label, std::to_string(notLogs - kNotLogMessages) + " more members are not logs, skipped");
    if (m_Options.merge) m_Archives.push_back(std::move(zip));
}

void Runner::PlaceTimesOfDay(const Input& input)
{
    if (m_TimesPlaced) return;
    m_TimesPlaced = true;
    if (m_Options.sinceTimeOfDay.empty() && m_Options.untilTimeOfDay.empty()) return;
    EntryCursor cursor(input.file.Bytes(), input.kind, input.source, m_Keys, 1);
    Entry first;
    if (cursor.Next(first)) ResolveTimesOfDay(m_Options, first.timeStamp);
}

void Runner::Take(std::unique_ptr<Input> input)
{
    if (!m_Options.merge) {
        Stream(*input);
        return;
    }
    if (m_Merging.size() == kMergeInputsMax) {
        // Each input merged holds its window at once; beyond this many that is too much.
        if (!m_MergeCapReported)
            Message(input->label, "more than " + std::to_string(kMergeInputsMax) +
                                      " inputs to merge at once: it and the inputs after it are left out (merge fewer at a time)");
        m_MergeCapReported = true;
        m_ReadError = true;
        return;
    }
    m_Merging.push_back(std::move(input));
}

void Runner::Report(const Input& input, const ReadReport& report)
{
    if (report.ProbablyWrongKey()) {
        const std::string units = report.units == 1 ? "its one output unit did not decipher"
                                                    : "none of the " + std::to_string(report.units) + " output units deciphered";
        Message(input.label, units + " to a log line with " + report.keyName +
                                 ": the key is probably wrong (give the log's key with --keys FILE.ini or --key-a and --key-b)");
        m_Damaged = true;
    } else if (report.badUnits > 0) {
        Message(input.label, std::to_string(report.badUnits) + " of " + std::to_string(report.units) +
                                 " output units could not be deciphered, the first at byte offset " +
                                 std::to_string(report.firstBadOffset) + "; they are left out");
        m_Damaged = true;
    }
    if (report.framingLost) {
        Message(input.label, "reading stopped at byte offset " + std::to_string(report.framingOffset) + ": " +
                                 report.framingError);
        m_Damaged = true;
    }
    if (report.strayLines > 0) {
        Message(input.label, "lines before the first entry that are no log lines: " + std::to_string(report.strayLines) +
                                 ", the first at byte offset " + std::to_string(report.firstStrayOffset));
        m_Damaged = true;
    }
    if (report.foreignMessages > 0) {
        Message(input.label, std::to_string(report.foreignMessages) +
                                 " messages that are no entries of the forwarder were skipped, the first at byte offset " +
                                 std::to_string(report.firstForeignOffset));
        m_Damaged = true;
    }
    if (report.gaps > 0) {
        // Not damage of the file: the station said so itself.
        Message(input.label, "the station reported " + std::to_string(report.lostOnStation) +
                                 " entries lost before they could be forwarded (" + std::to_string(report.gaps) +
                                 (report.gaps == 1 ? " report)" : " reports)"));
    }
}

void Runner::FinishMerge()
{
    if (m_Merging.empty()) return;
    std::size_t width = 0;
    std::size_t stationWidth = 0;
    for (const auto& input : m_Merging) {
        width = std::max(width, input->source.size());
        if (input->kind == FileKind::Collected) stationWidth = std::max(stationWidth, FirstStation(input->file.Bytes()).size());
    }
    m_Printer.SetSourceWidth(std::max<std::size_t>(width, 1));
    m_Printer.SetStationWidth(stationWidth);
    std::vector<EntrySource*> sources;
    const auto fields = m_Printer.NeedsTimeOnly() ? EntryCursor::Fields::TimeOnly : EntryCursor::Fields::All;
    for (const auto& input : m_Merging) {
        input->entries = std::make_unique<PrefetchedEntries>(
            std::make_unique<StreamedEntries>(input->file, input->kind, input->source, m_Keys, fields,
                                              std::function<void()>{}, kMergePiece),
            input->source, kMergeBatch);
        input->resolved = std::make_unique<RepeatedHourResolver>(*input->entries);
        sources.push_back(input->resolved.get());
    }
    EntryMerger merger = EntryMerger::OfSources(sources);
    Entry entry;
    std::size_t which = 0;
    while (!m_Out.Failed() && merger.Next(entry, which))
        if (m_Printer.Selected(entry)) m_Printer.Print(entry, which);
    m_Out.Flush();
    CheckOutput();
    if (m_Out.Failed()) return; // the reading stops with the output
    for (const auto& input : m_Merging) ReportStreamed(*input, static_cast<const PrefetchedEntries&>(*input->entries));
}

} // namespace

std::string SourceNameFor(const std::string& path)
{
    if (path == "-") return "stdin";
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const char* known : {"Tavrin", "TavrinRemote", "Utility"})
        if (name == std::string(known) + ".log") return known;
    // A collector's files of the logs' segment names, as older collectors named them.
    if (name == "TRMemVw.log") return "TavrinRemote";
    if (name == "UMemVw.log") return "Utility";
    return name;
}

int Run(std::span<const std::string_view> args, int outFd, std::ostream& err)
{
    ParseResult parsed = ParseOptions(args);
    const bool help = parsed.options && parsed.options->help;
    const bool version = parsed.options && parsed.options->version;
    if (const auto answer = HVX::Util::AnswerBeforeRunning({"hvx-log-cat", HVX_VERSION, UsageText}, parsed.error, help, version)) {
        err << answer->err;
        OutputWriter out(outFd);
        out.Put(answer->out);
        if (!out.Flush()) {
            err << "hvx-log-cat: cannot write standard output: " << out.Error() << '\n';
            return 1;
        }
        return answer->status;
    }
    Options& options = *parsed.options; // a time of day alone is placed once the first entry is read
    OutputWriter out(outFd);
    if (options.store) {
        EntryPrinter printer(options, out, ::isatty(outFd) == 1 && !options.json);
        std::string error;
        if (!printer.Ready(error)) {
            err << "hvx-log-cat: " << error << '\n';
            return 2;
        }
        return RunStore(options, out, printer, err);
    }
    std::vector<KeyCandidate> keys;
    if (!options.keyA.empty()) {
        keys.push_back(MakeKeyCandidate("the key given", options.keyA, options.keyB, options.chain));
    } else {
        // The files' keys first: a site's key is the likelier one where it is given.
        for (const auto& file : options.keysFiles) {
            std::string error;
            std::vector<KeyCandidate> fromFile = KeyFromIniFile(file, error);
            if (fromFile.empty()) {
                err << "hvx-log-cat: " << error << '\n';
                return 1;
            }
            for (auto& key : fromFile) keys.push_back(std::move(key));
        }
        for (auto& key : DefaultKeyCandidates()) keys.push_back(std::move(key));
    }
    EntryPrinter printer(options, out, ::isatty(outFd) == 1 && !options.json);
    std::string error;
    if (!printer.Ready(error)) {
        err << "hvx-log-cat: " << error << '\n';
        return 2;
    }
    Runner runner(options, std::move(keys), out, printer, err);
    // Memory is bounded per input; what still runs out is told, not left to abort.
    for (const auto& file : options.files) {
        try {
            runner.ReadFile(file);
        } catch (const std::bad_alloc&) {
            runner.NoMemory(file == "-" ? "standard input" : file);
        }
    }
    try {
        runner.FinishMerge();
    } catch (const std::bad_alloc&) {
        runner.NoMemory("the inputs to merge");
    }
    return runner.Status();
}

} // namespace HVX::Tools::LogCat
