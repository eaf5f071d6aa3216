#include "Tools/hvx-log-cat/CatRun.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/EntryMerger.h"
#include "Logging/LogFiles/RepeatedHourResolver.h"
#include "Logging/LogFiles/LogLine.h"
#include "Logging/LogFiles/UnitDecoder.h"
#include "Logging/LogFiles/ZipMembers.h"
#include "StringFormat/Common/TerminalSafeText.h"
#include "Tools/hvx-log-cat/CatOptions.h"
#include "Tools/hvx-log-cat/EntryPrinter.h"
#include "Tools/hvx-log-cat/InputBytes.h"
#include "Tools/hvx-log-cat/PrefetchedEntries.h"
#include "Tools/hvx-log-cat/StreamedEntries.h"
#include "Util/ToolShell.h"

#ifndef HVX_VERSION
#define HVX_VERSION "unknown"
#endif

namespace HVX::LogCat {

namespace {

using namespace HVX::Logging::LogFiles;

constexpr std::size_t kNotLogMessages = 10;
// Units are deciphered a piece at a time, read in steps that stay in the cache to be framed.
constexpr std::size_t kUnitPiece = std::size_t{4} << 20;
constexpr std::size_t kUnitReadStep = std::size_t{256} << 10;
struct Input {
    std::string label;  // for messages: the path, or path:member
    std::string source; // the log's name
    FileKind kind = FileKind::Unknown;
    InputBytes file;                    // a whole input file
    std::vector<unsigned char> member;  // or an archive member
    bool fromMember = false;
    std::unique_ptr<EntrySource> entries; // when merging
    std::unique_ptr<RepeatedHourResolver> resolved; // over entries
    std::span<const unsigned char> Bytes() const
    {
        return fromMember ? std::span<const unsigned char>(member) : file.Bytes();
    }
};

class Runner {
public:
    Runner(const Options& options, std::vector<KeyCandidate> keys, OutputWriter& out, EntryPrinter& printer,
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
    void Message(const std::string& label, const std::string& text) { m_Err << "hvx-log-cat: " << label << ": " << text << '\n'; }
    void ReadArchive(Input& archive);
    void Take(std::unique_ptr<Input> input);
    void Stream(Input& input);
    void PassThrough(Input& input);
    void PassUnitsThrough(Input& input);
    void ReportStreamed(const Input& input, const PrefetchedEntries& entries);
    void Print(Input& input);
    void Report(const Input& input, const ReadReport& report);
    void CheckOutput()
    {
        if (m_Out.Failed() && !m_OutputReported) {
            m_Err << "hvx-log-cat: cannot write standard output: " << m_Out.Error() << '\n';
            m_OutputReported = true;
        }
    }

    const Options& m_Options;
    std::vector<KeyCandidate> m_Keys;
    OutputWriter& m_Out;
    EntryPrinter& m_Printer;
    std::ostream& m_Err;
    std::vector<std::unique_ptr<Input>> m_Merging;
    bool m_ReadError = false;
    bool m_Damaged = false;
    bool m_OutputReported = false;
};

void Runner::ReadFile(const std::string& path)
{
    if (m_Out.Failed()) return;
    auto input = std::make_unique<Input>();
    input->label = path == "-" ? "standard input" : path;
    input->source = SourceNameFor(path);
    std::string error;
    if (!input->file.Open(path, error) || !input->file.Fill(StreamedEntries::PieceSize, error)) {
        Message(input->label, "cannot read: " + error);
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
        Message(input->label, "not a log file (neither formatted log lines, enciphered output units nor a zip archive)");
        m_ReadError = true;
        return;
    }
    if (input->kind != FileKind::Zip) {
        if (m_Options.merge) Take(std::move(input));
        else Stream(*input);
        return;
    }
    if (!input->file.FillAll(error)) {
        Message(input->label, "cannot read: " + error);
        m_ReadError = true;
        return;
    }
    ReadArchive(*input);
}

// A plain file printed whole and as it stands: after its first entry's head every line belongs to
// an entry (its head or a further line of its text), so from there on the bytes pass through
// unparsed; only the lines before are looked at (and reported when they are no log lines).
void Runner::PassThrough(Input& input)
{
    InputBytes& file = input.file;
    ReadReport report;
    bool inEntries = false;
    std::string error;
    for (;;) {
        const auto bytes = file.Bytes();
        const auto* chars = reinterpret_cast<const char*>(bytes.data());
        std::size_t from = 0;
        while (!inEntries && from < bytes.size()) {
            const void* lf = std::memchr(chars + from, '\n', bytes.size() - from);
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
        if (!file.Fill(used == 0 ? std::max(file.Size() * 2, StreamedEntries::PieceSize) : file.Size() + StreamedEntries::PieceSize, error)) {
            Message(input.label, "cannot read: " + error);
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
        Message(input.label, "cannot read: " + readError);
        m_ReadError = true;
    }
    Report(input, report);
}

// Prints a file piece by piece, so that memory stays small whatever its size.
void Runner::Stream(Input& input)
{
    if (input.kind == FileKind::Plain && m_Printer.PassesBytesThrough()) {
        PassThrough(input);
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
    if (!entries.Failure().empty()) {
        Message(input.label, "cannot read: " + entries.Failure());
        m_ReadError = true;
    }
    const auto& streamed = static_cast<const StreamedEntries&>(entries.Inner());
    if (!streamed.ReadError().empty()) {
        Message(input.label, "cannot read: " + streamed.ReadError());
        m_ReadError = true;
    }
    Report(input, streamed.Report());
}

void Runner::ReadArchive(Input& archive)
{
    const ZipMembers zip(archive.file.Bytes());
    if (!zip.IsOpen()) {
        Message(archive.label, "not a readable zip archive: " + zip.Error());
        m_ReadError = true;
        return;
    }
    std::size_t notLogs = 0;
    for (std::uint64_t i = 0; i < zip.Count() && !m_Out.Failed(); ++i) {
        const ZipMembers::Member member = zip.Stat(i);
        if (ZipMembers::IsMarkerOrDirectory(member)) continue;
        auto input = std::make_unique<Input>();
        // The name comes from the archive: shown with its control characters made visible.
        input->label = archive.label + ":" + HVX::StringFormat::TerminalSafeText(member.name);
        input->source = SourceNameFor(member.name);
        input->fromMember = true;
        std::string error;
        if (!zip.Read(i, input->member, error)) {
            Message(input->label, "cannot read member: " + error);
            m_ReadError = true;
            continue;
        }
        if (input->member.empty()) continue; // an empty log
        input->kind = RecogniseKind(input->member);
        if (input->kind == FileKind::Unknown || input->kind == FileKind::Zip) {
            if (notLogs++ < kNotLogMessages) Message(input->label, "not a log, skipped");
            m_ReadError = true;
            continue;
        }
        Take(std::move(input));
    }
    if (notLogs > kNotLogMessages)
        Message(archive.label, std::to_string(notLogs - kNotLogMessages) + " more members are not logs, skipped");
}

void Runner::Take(std::unique_ptr<Input> input)
{
    if (m_Options.merge) {
        m_Merging.push_back(std::move(input));
        return;
    }
    Print(*input);
}

void Runner::Print(Input& input)
{
    EntryCursor cursor(input.Bytes(), input.kind, input.source, m_Keys);
    const bool stable = input.kind == FileKind::Plain;
    RepeatedHourResolver resolved(cursor);
    Entry entry;
    while (resolved.Next(entry) && !m_Out.Failed())
        if (m_Printer.Selected(entry)) m_Printer.Print(entry, stable && !resolved.LastWasCopy());
    m_Out.Flush(); // before the input's bytes go
    CheckOutput();
    Report(input, cursor.Report());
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
}

void Runner::FinishMerge()
{
    if (m_Merging.empty()) return;
    std::size_t width = 0;
    for (const auto& input : m_Merging) width = std::max(width, input->source.size());
    m_Printer.SetSourceWidth(std::max<std::size_t>(width, 1));
    std::vector<EntrySource*> sources;
    const auto fields = m_Printer.NeedsTimeOnly() ? EntryCursor::Fields::TimeOnly : EntryCursor::Fields::All;
    for (const auto& input : m_Merging) {
        if (input->fromMember) {
            auto cursor = std::make_unique<EntryCursor>(input->Bytes(), input->kind, input->source, m_Keys);
            cursor->SetFields(fields);
            input->entries = std::move(cursor);
        } else {
            input->entries = std::make_unique<PrefetchedEntries>(
                std::make_unique<StreamedEntries>(input->file, input->kind, input->source, m_Keys, fields), input->source);
        }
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
    for (const auto& input : m_Merging) {
        if (input->fromMember) {
            Report(*input, static_cast<const EntryCursor&>(*input->entries).Report());
            continue;
        }
        ReportStreamed(*input, static_cast<const PrefetchedEntries&>(*input->entries));
    }
}

} // namespace

std::string SourceNameFor(const std::string& path)
{
    if (path == "-") return "stdin";
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const char* known : {"Tavrin", "TavrinRemote", "Utility"})
        if (name == std::string(known) + ".log") return known;
    return name;
}

int Run(std::span<const std::string_view> args, int outFd, std::ostream& err)
{
    const ParseResult parsed = ParseOptions(args);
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
    const Options& options = *parsed.options;
    OutputWriter out(outFd);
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
    for (const auto& file : options.files) runner.ReadFile(file);
    runner.FinishMerge();
    return runner.Status();
}

} // namespace HVX::LogCat
