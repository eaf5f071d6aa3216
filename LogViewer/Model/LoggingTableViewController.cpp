/*
 * Serves the lines of one log, or of several merged by time, as a Qt table model with filters,
 * search, marks, highlights and following of live logs. A table row reaches its text in steps:
 * m_Shown turns it into a base position while filters are on, and m_Merged turns that into a log
 * and a row when there are two logs or more. Changes therefore run in a fixed order, first the
 * rows of the logs, then Merge(), then ApplyFilters(), inside ResetKeepingView(), which finds the
 * selection again by content. New lines of a single log skip the reset and go in at the end
 * through AppendNewRows(). Filters, search, marks and colours judge an entry as a whole, starting
 * from its first line.
 */
#include "LogViewer/Model/LoggingTableViewController.h"

#include "LogViewer/FileIndex/EntriesHolding.h"

#include <QCoreApplication>

#include "LogViewer/Model/ClearLogsCommand.h"
#include "LogViewer/Model/ExportLogsCommand.h"
#include "LogViewer/Model/LoggingTableView.h"
#include "LogViewer/Model/MergeByTime.h"
#include "LogViewer/Model/RunOnThreads.h"
#include "LogViewer/Triage/EntryFilter.h"
#include "LogViewer/Triage/MarkNavigation.h"
#include "LogViewer/Triage/MatchNavigation.h"
#include "Logging/RingFollower/RingFollower.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace HVX::LogViewer::Model {
namespace {

// Holds for the colouring of plain text searches: shorter texts are still counted, found and
// filtered by.
constexpr qsizetype kMinimumMarkLength = 4;
// Up to four logs (the live three) keep 30 bits of a merged position for the row; more logs
// take more bits for their number.
unsigned LogBitsFor(std::size_t logs)
{
    unsigned bits = 2;
    while ((std::size_t{1} << bits) < logs) ++bits;
    // The result is the width of the row part, not of the log number: 3 logs leave 32 - 2 = 30
    // bits for the row, 5 logs need 3 bits for their number and leave 29.
    return 32 - bits;
}
// Beyond this many selected rows a refresh keeps only the first selected.
constexpr std::size_t kMostRowsKept = 1000;

// An identifier not listed here comes back unchanged, so a column of the caller's own still has a
// heading. The context is spelled out for translate() because a free function has no tr() of the
// class.
QString TitleOf(const QString& identifier)
{
    if (identifier == QLatin1StringView(LineOfLogging::kTime)) return QCoreApplication::translate("HVX::LogViewer::Model::LoggingTableViewController", "Time");
    if (identifier == QLatin1StringView(LineOfLogging::kTypeOfLogging)) return QCoreApplication::translate("HVX::LogViewer::Model::LoggingTableViewController", "Type");
    if (identifier == QLatin1StringView(LineOfLogging::kThreadId)) return QCoreApplication::translate("HVX::LogViewer::Model::LoggingTableViewController", "Thread");
    if (identifier == QLatin1StringView(LineOfLogging::kLogging)) return QCoreApplication::translate("HVX::LogViewer::Model::LoggingTableViewController", "Message");
    if (identifier == QLatin1StringView(LineOfLogging::kRaw)) return QCoreApplication::translate("HVX::LogViewer::Model::LoggingTableViewController", "Line");
    if (identifier == QLatin1StringView(LoggingTableViewController::kSourceColumn)) return QCoreApplication::translate("HVX::LogViewer::Model::LoggingTableViewController", "Source");
    if (identifier == QLatin1StringView(LoggingTableViewController::kStationColumn)) return QCoreApplication::translate("HVX::LogViewer::Model::LoggingTableViewController", "Station");
    return identifier;
}

} // namespace

// sources is held by reference and opened anew for live reads, so it must outlive the controller.
// With readNow false the live logs are not read until a refresh or a choice of log asks for it.
LoggingTableViewController::LoggingTableViewController(LogSources& sources, QObject* parent, bool readNow)
    : QAbstractTableModel(parent),
      m_Sources(sources),
      m_Columns{QString::fromLatin1(LineOfLogging::kTime), QString::fromLatin1(LineOfLogging::kTypeOfLogging),
                QString::fromLatin1(LineOfLogging::kThreadId), QString::fromLatin1(LineOfLogging::kLogging)}
{
    if (readNow) RefreshLogging();
}

// A live log kept open while it is followed, and where its reading stands.
struct LoggingTableViewController::Follower {
    // OpenFollowers() sets either main or encrypted, depending on the log, and leaves the other
    // null.
    std::unique_ptr<MainLogger> main;
    std::unique_ptr<EncryptedLogger> encrypted;
    // Made from Logger(), so it is declared after the loggers: members are destroyed in reverse
    // order, and the ring goes before the log it reads.
    std::unique_ptr<HVX::Logging::RingFollower> ring;
    const HVX::Logging::MemoryLogger& Logger() const
    {
        // With main null, encrypted is dereferenced unchecked, so one of the two must be set
        // before the first call.
        return main ? static_cast<const HVX::Logging::MemoryLogger&>(main->m_Logger) : encrypted->m_Logger;
    }
};

// Defined here because the list of followers owns them through unique_ptr, whose deletion needs
// the complete Follower type.
LoggingTableViewController::~LoggingTableViewController() = default;

// The number of columns may change, hence a full reset. Selection and scroll position are not
// carried over as they are in ResetKeepingView().
void LoggingTableViewController::SetColumnIdentifiers(const QStringList& identifiers)
{
    beginResetModel();
    m_Columns = identifiers;
    endResetModel();
}

// Counts the logs behind the rows, which decides how base positions are read. For merged files it
// relies on m_MergedFiles, so after a change of files it is right once Merge() has set that list.
int LoggingTableViewController::LogCount() const
{
    if (ShowsMergedFiles()) return static_cast<int>(m_MergedFiles.size());
    if (m_Choice == LogChoice::Files) return m_FileIndex >= 0 ? 1 : 0;
    return static_cast<int>(m_Logs.size());
}

// Turns a log number of the merge into an index into m_Files, or -1 when it is out of range. With
// a single file shown, log is ignored.
int LoggingTableViewController::FileOf(int log) const
{
    return ShowsMergedFiles() ? (log >= 0 && log < static_cast<int>(m_MergedFiles.size()) ? m_MergedFiles[static_cast<std::size_t>(log)] : -1)
                              : m_FileIndex;
}

std::vector<int> LoggingTableViewController::ChosenMergedFiles() const
{
    std::vector<int> files;
    if (!ShowsMergedFiles()) return files;
    // m_FileIndex numbers the files, then "all files", then the groups. With 3 files, 4 is the
    // first group (4 - 3 - 1 = 0), while 3 gives -1 and falls through to the branch that takes the
    // whole list.
    const int groups = m_FileIndex - static_cast<int>(m_FileNames.size()) - 1;
    if (groups >= 0 && groups < static_cast<int>(m_FileGroups.size())) {
        for (int f : m_FileGroups[static_cast<std::size_t>(groups)].logs)
            if (f >= 0 && f < static_cast<int>(m_Files.size())) files.push_back(f);
    } else {
        for (int f = 0; f < static_cast<int>(m_Files.size()); ++f) files.push_back(f);
    }
    return files;
}

// Counts from the choice itself, because Merge() has already cut m_MergedFiles to the limit and no
// longer shows what was left out.
int LoggingTableViewController::LogsLeftOut() const
{
    const auto chosen = ChosenMergedFiles().size();
    return chosen > static_cast<std::size_t>(kMostMergedLogs) ? static_cast<int>(chosen) - kMostMergedLogs : 0;
}

// log must be below LogCount(): the index is used without a check, and a -1 from FileOf() would
// become a huge one.
const LogRows& LoggingTableViewController::LogAt(int log) const
{
    if (ShowsMergedFiles()) return m_Files[static_cast<std::size_t>(FileOf(log))];
    if (m_Choice == LogChoice::Files) return m_Files[static_cast<std::size_t>(m_FileIndex)];
    return m_Logs[static_cast<std::size_t>(log)];
}

// A stored count rather than the size of the logs. A log can gain rows in ReadFollowed() or
// IndexStep() before the view has been told, and until then the model must go on reporting the old
// number.
std::size_t LoggingTableViewController::BaseCount() const { return m_BaseCount; }

// Unpacks a merged position: with m_LogBits at 30, 0x40000005 is log 1, row 5. For a single log
// the base position is the row itself, and m_Merged is empty and must not be read.
LoggingTableViewController::Ref LoggingTableViewController::BaseRef(std::size_t base) const
{
    if (LogCount() == 1) return {&LogAt(0), base, 0};
    const std::uint32_t packed = m_Merged[base];
    const int log = static_cast<int>(packed >> m_LogBits);
    return {&LogAt(log), packed & ((std::uint32_t{1} << m_LogBits) - 1), log};
}

// row must lie in 0 to rowCount() - 1. The public methods that accept a row from outside and may
// get -1 check it before they come here.
LoggingTableViewController::Ref LoggingTableViewController::RefOf(int row) const
{
    const auto r = static_cast<std::size_t>(row);
    return BaseRef(m_Filtered ? m_Shown[r] : r);
}

LineOfLogging LoggingTableViewController::Line(int row) const
{
    const Ref ref = RefOf(row);
    return ref.rows->Line(ref.row);
}

// Adds to the rows the first log already holds and merges. It sends no model signals and leaves
// m_Shown as it is, so both are up to the caller.
void LoggingTableViewController::FillFrom(MainLogger& logger)
{
    m_Logs.resize(1);
    m_Logs[0].FillFrom(logger.m_Logger);
    Merge();
}

void LoggingTableViewController::ReadLiveLogs()
{
    // The text blocks keep their memory for the next fill, which is mostly as large; what it
    // does not use is given back afterwards.
    const bool all = m_Choice == LogChoice::All;
    // The places are fixed: 0 main, 1 remote, 2 utility. SourceName() casts the log number to
    // LogChoice, and OpenFollowers() adds its followers in the same order.
    m_Logs.resize(all ? 3 : 1);
    // FillFrom() and FillAll() read in after the rows already held, so without this a refresh
    // would show the old rows twice.
    for (LogRows& log : m_Logs) log.Clear();
    // The loggers live for this call alone, so the logs are closed again once they are read. Those
    // not opened below read as empty logs.
    MainLogger main;
    EncryptedLogger remote;
    EncryptedLogger utility;
    if (m_Choice == LogChoice::Main || all) m_Sources.OpenMain(main);
    if (m_Choice == LogChoice::Remote || all) m_Sources.OpenRemote(remote);
    if (m_Choice == LogChoice::Utility || all) m_Sources.OpenUtility(utility);
    if (all) {
        const LogRows::Source sources[] = {
            {&m_Logs[0], &main.m_Logger}, {&m_Logs[1], &remote.m_Logger}, {&m_Logs[2], &utility.m_Logger}};
        LogRows::FillAll(sources);
    } else if (m_Choice == LogChoice::Main) {
        m_Logs[0].FillFrom(main.m_Logger);
    } else {
        m_Logs[0].FillFrom((m_Choice == LogChoice::Remote ? remote : utility).m_Logger);
    }
    for (LogRows& log : m_Logs) log.Shrink();
    Merge();
}

// All three logs by time stamp, entry by entry so that the lines of an entry stay together;
// on equal stamps the main log comes first, then remote, then utility.
void LoggingTableViewController::Merge()
{
    // Comes first because LogCount() and LogAt() below depend on it. If more files are chosen than
    // can be merged, the first kMostMergedLogs stay and LogsLeftOut() tells the rest.
    m_MergedFiles = ChosenMergedFiles();
    if (m_MergedFiles.size() > static_cast<std::size_t>(kMostMergedLogs)) m_MergedFiles.resize(kMostMergedLogs);
    m_BaseCount = LogCount() == 1 ? LogAt(0).Size() : 0;
    // One log needs no table of positions, as BaseRef() takes the base position for the row. The
    // memory, four bytes a row, is given back.
    if (LogCount() < 2) {
        m_Merged.clear();
        m_Merged.shrink_to_fit();
        return;
    }
    std::vector<const LogRows*> logs;
    logs.reserve(static_cast<std::size_t>(LogCount()));
    for (int l = 0; l < LogCount(); ++l) logs.push_back(&LogAt(l));
    m_LogBits = LogBitsFor(logs.size());
    // The limit passed is the largest row number that fits beside the log number: 2^30 - 1 =
    // 1,073,741,823 for up to four logs. BaseRef() masks with the same m_LogBits, so the two must
    // change together.
    MergeByTime(logs, (std::size_t{1} << m_LogBits) - 1, m_LogBits, m_Merged);
    m_BaseCount = m_Merged.size();
}

// Works on the base positions, so Merge() must have run before. It sends no signals itself; the
// callers wrap it in a model reset.
void LoggingTableViewController::ApplyFilters()
{
    // The cached matches are numbers of rows shown, which shift as soon as the filters let other
    // rows through.
    m_MatchesValid = false;
    m_Filtered = CurrentFilter().Active();
    m_Shown.clear();
    m_EntryShown = true;
    if (!m_Filtered) {
        m_Shown.shrink_to_fit();
        return;
    }
    RebuildShown();
    m_Shown.shrink_to_fit();
}

// Adds base positions from fromBase to the end of the base to m_Shown, so m_BaseCount must already
// include the new rows.
void LoggingTableViewController::AppendShown(std::size_t fromBase)
{
    ShownInRange(fromBase, BaseCount(), m_EntryShown, m_Shown);
}

Triage::EntryFilter LoggingTableViewController::CurrentFilter() const
{
    // The search takes part in filtering when it has a text and a pattern that compiles. A pattern
    // that is still half typed thus hides nothing.
    return {m_Types, !m_Thread.isEmpty(), m_FilterToSearch && SearchActive() && SearchIsValid(), m_FilterExcludes};
}

// Writes to entryShown and out but to no member, so several threads can run it over different
// ranges. PrepareCandidates() must have finished before, as EntryMatches() reads its lists without
// a lock.
void LoggingTableViewController::ShownInRange(std::size_t from, std::size_t to, bool& entryShown,
                                              std::vector<std::uint32_t>& out) const
{
    const Triage::EntryFilter filter = CurrentFilter();
    QString buffer;
    // Filters judge whole entries: the further lines of an entry go with its first, and a
    // search that matches any line of an entry shows all of them.
    for (std::size_t b = from; b < to; ++b) {
        const Ref ref = BaseRef(b);
        // A range may begin in the middle of an entry. Its first row is then judged by the entry's
        // head, which EntryHead() finds in the log's own rows even where it lies before the range.
        if (ref.rows->StartsEntry(ref.row) || b == from) {
            const Ref head{ref.rows, EntryHead(*ref.rows, ref.row), ref.log};
            // Nothing is read that the filters do not ask for (a file view reads it from the file).
            entryShown = filter.Shows([&] { return head.rows->TypeOfLogging(head.row); },
                                      [&] { return head.rows->ThreadIdText(head.row) == m_Thread; },
                                      [&] { return EntryMatches(head, buffer); });
        }
        if (entryShown) out.push_back(static_cast<std::uint32_t>(b));
    }
}

// Splits 0 to count into one part per core and calls part(number, from, to), possibly on several
// threads at once. The number stays below CoreCount(), or is 0 when the work is not split, so
// callers can keep a result slot per part and need no lock.
template <typename Part>
void LoggingTableViewController::InParts(std::size_t count, Part part) const
{
    constexpr std::size_t kPartRows = std::size_t{1} << 16;
    const unsigned threads = CoreCount();
    // Below 131,072 rows (twice 65,536) the calling thread does the work alone as part 0.
    if (count < 2 * kPartRows || threads < 2) {
        part(0, 0, count);
        return;
    }
    // Rounded up so that no rows are left over: 200,001 rows on 8 threads make steps of 25,001,
    // and the last part runs from 175,007 to 200,001. The std::min calls keep both ends within
    // count.
    const std::size_t step = (count + threads - 1) / threads;
    std::atomic<unsigned> next{0};
    // A thread takes the next free number until none is left, so one that starts late costs no
    // part. Relaxed order is enough to hand out each number once.
    RunOnThreads(threads, [&] {
        for (unsigned t; (t = next.fetch_add(1, std::memory_order_relaxed)) < threads;)
            part(t, std::min(t * step, count), std::min((t + 1) * step, count));
    });
}

void LoggingTableViewController::RebuildShown()
{
    // Must come before the threads start: it changes m_Candidates, which they then read together.
    PrepareCandidates();
    // Large logs are filtered in parts at once; each part starts with the verdict on the
    // entry its first row belongs to.
    const std::size_t count = BaseCount();
    std::vector<std::vector<std::uint32_t>> parts(CoreCount());
    InParts(count, [&](unsigned t, std::size_t from, std::size_t to) {
        bool entryShown = true; // judged again at the part's first row
        ShownInRange(from, to, entryShown, parts[t]);
    });
    std::size_t total = 0;
    for (const auto& p : parts) total += p.size();
    m_Shown.reserve(total);
    // Joined in the order of the part numbers, not in the order they finished, which keeps m_Shown
    // rising and the table in log order.
    for (const auto& p : parts) m_Shown.insert(m_Shown.end(), p.begin(), p.end());
}

// Counts in rows of the log, unlike EntryHeadRow(), which counts in rows of the table. Row 0 is
// taken as a head even if it is marked as a continuation.
std::size_t LoggingTableViewController::EntryHead(const LogRows& rows, std::size_t row)
{
    while (row > 0 && !rows.StartsEntry(row)) --row;
    return row;
}

// Keeps, for each indexed file now shown, the first rows of the entries whose bytes hold the plain
// search text. The list stays valid for one text, one choice of case and one number of lines; when
// the file has grown, the new end is searched and the rest is kept.
void LoggingTableViewController::PrepareCandidates()
{
    bool plain = m_Mode == SearchMode::PlainText && SearchActive();
    for (QChar c : m_SearchText) plain = plain && c.unicode() < 0x80; // ASCII folding is the finder's
    if (!plain) {
        m_Candidates.clear();
        return;
    }
    const QByteArray text = m_SearchText.toLatin1();
    for (int log = 0; log < LogCount(); ++log) {
        const LogRows& rows = LogAt(log);
        const FileLineIndex* index = rows.IndexedFile();
        // Rows held in memory have no index and are judged one by one by the query.
        if (index == nullptr) continue;
        auto found = std::find_if(m_Candidates.begin(), m_Candidates.end(),
                                  [&](const RawCandidates& c) { return c.index == index; });
        if (found == m_Candidates.end()) {
            RawCandidates fresh;
            fresh.index = index;
            found = m_Candidates.insert(m_Candidates.end(), std::move(fresh));
        }
        RawCandidates& c = *found;
        if (c.text != m_SearchText || c.matchCase != m_MatchCase) {
            c.text = m_SearchText;
            c.matchCase = m_MatchCase;
            c.lines = 0;
            c.heads.clear();
        }
        if (c.lines == rows.Size()) continue;
        // The last entry looked at may have grown: it is looked at again.
        const std::uint64_t from = c.lines == 0 ? 0 : EntryHead(rows, static_cast<std::size_t>(c.lines - 1));
        c.heads.erase(std::lower_bound(c.heads.begin(), c.heads.end(), from), c.heads.end());
        std::string error;
        // The snapshot holds the search to the lines the rows have taken, though the index may
        // have found more by now. c.lines below would otherwise not describe what was searched.
        const std::vector<std::uint32_t> more =
            FileIndex::EntriesHolding(*index, rows.IndexedSnapshot(), from, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                      !m_MatchCase, error);
        if (!error.empty()) {
            // Not to be relied on: the rows are judged one by one instead.
            m_Candidates.erase(found);
            continue;
        }
        // The list must stay sorted, for lower_bound() above and the binary search in
        // EntryMatches(). Appending keeps it so, since what remained lies before from.
        c.heads.insert(c.heads.end(), more.begin(), more.end());
        c.lines = rows.Size();
    }
}

// Hands out a list when text, case and number of lines all agree with the present state. A stale
// list gives null, which costs time but hides no match.
const LoggingTableViewController::RawCandidates* LoggingTableViewController::CandidatesOf(const LogRows& rows) const
{
    const FileLineIndex* index = rows.IndexedFile();
    if (index == nullptr || m_Mode != SearchMode::PlainText) return nullptr;
    for (const RawCandidates& c : m_Candidates)
        if (c.index == index && c.lines == rows.Size() && c.text == m_SearchText && c.matchCase == m_MatchCase) return &c;
    return nullptr;
}

bool LoggingTableViewController::EntryMatches(const Ref& head, QString& buffer) const
{
    // The list can rule an entry out but does not decide a match: a head that is on it still goes
    // to the query. Without a list the query decides alone.
    if (const RawCandidates* candidates = CandidatesOf(*head.rows);
        candidates != nullptr && !std::binary_search(candidates->heads.begin(), candidates->heads.end(), head.row))
        return false;
    return m_Query.EntryMatches(*head.rows, head.row, buffer);
}

// Steps back through the rows shown to the first one of the same entry, stopping at table row 0. A
// row out of range comes back as it is, so the -1 of an empty selection stays -1.
int LoggingTableViewController::EntryHeadRow(int row) const
{
    if (row < 0 || row >= rowCount()) return row;
    while (row > 0 && !RefOf(row).rows->StartsEntry(RefOf(row).row)) --row;
    return row;
}

// Describes a row by content, since its number may mean another row after a refresh or a change of
// filter.
std::optional<LoggingTableViewController::RowKey> LoggingTableViewController::KeyOf(int row) const
{
    if (row < 0 || row >= rowCount()) return std::nullopt;
    const Ref ref = RefOf(row);
    return RowKey{ref.rows->Time(ref.row), ref.log, ref.rows->ThreadIdText(ref.row), ref.rows->Message(ref.row)};
}

// Returns -1 when the row is gone or filtered out. Of several rows alike in time, log, thread id
// and message, the last one is found.
int LoggingTableViewController::FindRow(const RowKey& key) const
{
    // From the end: the kept entries are mostly the newer ones.
    for (int row = rowCount() - 1; row >= 0; --row) {
        const Ref ref = RefOf(row);
        // The two numbers are compared first, so that texts are built just for rows with the right
        // time and log.
        if (ref.rows->Time(ref.row) != key.time || ref.log != key.log) continue;
        if (ref.rows->ThreadIdText(ref.row) == key.thread && ref.rows->Message(ref.row) == key.message) return row;
    }
    return -1;
}

// Runs change inside a model reset and restores the view afterwards. change must leave
// m_BaseCount, m_Merged and m_Shown fitting each other, as the view reads the model again right
// after it.
template <typename Change>
void LoggingTableViewController::ResetKeepingView(Change change)
{
    std::vector<RowKey> selected;
    std::optional<RowKey> top;
    bool atBottom = true;
    if (m_TableView != nullptr) {
        std::vector<int> rows = m_TableView->SelectedRows();
        // FindRow() walks the table once for each key, so thousands of selected rows would mean
        // thousands of walks.
        if (rows.size() > kMostRowsKept) rows.erase(rows.begin() + 1, rows.end());
        for (int row : rows)
            if (auto key = KeyOf(row)) selected.push_back(std::move(*key));
        // The keys have to be taken before the change, while the old row numbers still hold. A
        // TopRow() of -1 gives no key.
        top = KeyOf(m_TableView->TopRow());
        atBottom = m_TableView->IsAtBottom();
    }
    beginResetModel();
    change();
    endResetModel();
    // Sent after the reset has ended, so that a listener asking for counts or rows sees the new
    // state.
    emit rowsChanged();
    if (m_TableView == nullptr) return;
    std::vector<int> found;
    for (const RowKey& key : selected)
        if (const int row = FindRow(key); row >= 0) found.push_back(row);
    // Selected rows that no longer exist are dropped without notice; a top row that is gone is
    // passed as -1.
    m_TableView->RestoreView(top ? FindRow(*top) : -1, atBottom, found);
}

bool LoggingTableViewController::RefreshLogging()
{
    // Growing indexed files are taken up by IndexStep() instead.
    if (m_Choice == LogChoice::Files) return true; // files do not change
    ResetKeepingView([this] { ReadChosen(); });
    return true;
}

// Replaces rows without telling the view, so it belongs inside ResetKeepingView(), as in
// RefreshLogging() and SetLogChoice().
void LoggingTableViewController::ReadChosen()
{
    {
        if (IsFollowing()) {
            // The followers read everything anew, so that the next step goes on from there.
            m_Followers.clear();
            OpenFollowers();
            // Follows OpenFollowers(), which sets the number of logs. With no rows held,
            // ReadFollowed() does not ask for another reading: its checks for lost entries apply
            // when a log had rows before. That is why its result is not looked at here.
            for (LogRows& log : m_Logs) log.Clear();
            std::vector<std::size_t> added;
            ReadFollowed(added);
            Merge();
        } else {
            ReadLiveLogs();
        }
        ApplyFilters();
    }
}

// Adds to m_Followers without emptying it, so callers start from an empty list. Follower l reads
// into m_Logs[l], which makes the order main, remote, utility binding.
void LoggingTableViewController::OpenFollowers()
{
    const bool all = m_Choice == LogChoice::All;
    m_Logs.resize(all ? 3 : 1);
    const auto add = [this](std::unique_ptr<Follower> f) {
        // The log has been opened by now. The Follower stays at its place on the heap when the
        // pointer moves into the list, so the ring's logger does not move.
        f->ring = std::make_unique<HVX::Logging::RingFollower>(f->Logger());
        m_Followers.push_back(std::move(f));
    };
    if (m_Choice == LogChoice::Main || all) {
        auto f = std::make_unique<Follower>();
        f->main = std::make_unique<MainLogger>();
        m_Sources.OpenMain(*f->main);
        add(std::move(f));
    }
    for (const LogChoice encrypted : {LogChoice::Remote, LogChoice::Utility}) {
        if (m_Choice != encrypted && !all) continue;
        auto f = std::make_unique<Follower>();
        f->encrypted = std::make_unique<EncryptedLogger>();
        if (encrypted == LogChoice::Remote)
            m_Sources.OpenRemote(*f->encrypted);
        else
            m_Sources.OpenUtility(*f->encrypted);
        add(std::move(f));
    }
}

// A clear, or a ring that went round, took the newest entry already shown: the rows no
// longer match the log.
bool LoggingTableViewController::NewestSeenIsGone(const Follower& f)
{
    const HVX::Logging::RingPosition& position = f.ring->Position();
    const HVX::Logging::MemoryLogger& logger = f.Logger();
    const std::uint32_t count = logger.GetRecordCount();
    // With no position known, no time stamp or a slot outside the ring there is nothing to
    // compare, and the rows are taken as still fitting.
    if (!position.m_Known || position.m_TimeStamp == 0 || count == 0 || position.m_Slot >= count) return false;
    const std::uint32_t current = logger.GetCurrentIndex() % count;
    // Turns a slot into its distance from the oldest entry, the newest being at the current index.
    // With 8 slots and current at 2, slot 2 gives 15 % 8 = 7 and slot 3 gives 16 % 8 = 0. The
    // 64-bit multiple of count keeps the subtraction above zero.
    const auto fromOldest = static_cast<std::int32_t>((position.m_Slot + 2 * std::uint64_t{count} - current - 1) % count);
    const auto* record = logger.GetEntryPtrByIndexFromOldest(fromOldest);
    if (record == nullptr) return true;
    HVX::Logging::MemoryLogger::recordHeader head;
    // The header is copied out, so the comparison needs no particular alignment of the record and
    // works on one copy.
    std::memcpy(&head, record, sizeof head);
    // A slot written again holds another time stamp or thread. An entry equal in both counts as
    // the one already shown.
    return head.timeStamp != position.m_TimeStamp || head.writerThreadId != position.m_ThreadId;
}

// Appends what is new in each followed log and returns true when the rows must be read afresh.
// added counts rows, not entries: an entry of three lines adds 3. The view is not told;
// FollowStep() and ReadChosen() see to that.
bool LoggingTableViewController::ReadFollowed(std::vector<std::size_t>& added)
{
    bool again = false;
    added.assign(m_Followers.size(), 0);
    for (std::size_t l = 0; l < m_Followers.size() && l < m_Logs.size(); ++l) {
        Follower& f = *m_Followers[l];
        const std::size_t before = m_Logs[l].Size();
        if (before > 0 && NewestSeenIsGone(f)) {
            // This log is left as it is, with 0 added, since the refresh that follows replaces its
            // rows. The remaining logs are still read.
            again = true;
            continue;
        }
        for (;;) {
            const HVX::Logging::FollowBatch batch = f.ring->ReadNew();
            // Ends the reading of this log for now; rows already appended stay, and a later step
            // tries again.
            if (batch.m_Detached || batch.m_Busy) break;
            // Lost entries mean the rows no longer match the ring: read it all again.
            if (batch.m_Gap != HVX::Logging::RingGap::None && before + added[l] > 0) again = true;
            for (std::size_t i = 0; i < batch.Size(); ++i) {
                const auto head = batch.Head(i);
                // An entry without a time stamp gives no row.
                if (head.timeStamp == 0) continue;
                m_Logs[l].AppendEntry({head.timeStamp, head.typeNumber, head.writerThreadId, head.indentLevel},
                                      HVX::Logging::RecordText(f.Logger(), batch.Record(i)));
            }
            // The ring is read batch by batch until it reports nothing further.
            if (!batch.m_More) break;
        }
        added[l] = m_Logs[l].Size() - before;
    }
    return again;
}

// Files cannot be followed. Switching off closes the logs but leaves the rows shown in place.
void LoggingTableViewController::SetFollowing(bool on)
{
    if (on == IsFollowing() || (on && m_Choice == LogChoice::Files)) return;
    if (!on) {
        m_Followers.clear(); // closes the logs
        return;
    }
    m_FollowDropped = 0;
    // The followers must exist before the refresh, so that ReadChosen() takes its following path.
    // There they are opened once more and everything is read from the start.
    OpenFollowers();
    RefreshLogging();
}

void LoggingTableViewController::SetFollowRings(int rings)
{
    // At least one ring's worth, as a factor of 0 would make the bound 0, which the checks below
    // take for no bound.
    m_FollowRings = std::max(rings, 1);
}

// Tells beforehand whether rows will be dropped, because the dropping itself has to happen inside
// a model reset. The bound is in rows: 10,000 records and 3 rings allow 30,000 rows, and the
// further lines of entries count too.
bool LoggingTableViewController::PastFollowBound() const
{
    for (std::size_t l = 0; l < m_Followers.size() && l < m_Logs.size(); ++l) {
        const std::size_t bound = std::size_t{m_Followers[l]->Logger().GetRecordCount()} * static_cast<std::size_t>(m_FollowRings);
        if (bound > 0 && m_Logs[l].Size() > bound) return true;
    }
    return false;
}

bool LoggingTableViewController::DropPastFollowBound()
{
    bool dropped = false;
    for (std::size_t l = 0; l < m_Followers.size() && l < m_Logs.size(); ++l) {
        const std::size_t bound = std::size_t{m_Followers[l]->Logger().GetRecordCount()} * static_cast<std::size_t>(m_FollowRings);
        // With a bound of 8,000 and 8,100 rows, the call below asks to drop 8,100 - 8,000 + 1,000
        // = 1,100 and leaves 7,000. DropOldest() may drop a few more to finish an entry, so
        // m_FollowDropped adds its result and not the number asked for.
        if (bound == 0 || m_Logs[l].Size() <= bound) continue;
        // Down to seven eighths, so that the copying of what stays is paid once per eighth.
        m_FollowDropped += m_Logs[l].DropOldest(m_Logs[l].Size() - bound + bound / 8);
        dropped = true;
    }
    return dropped;
}

// One round of following. The result is the number of rows added to the table, with two
// exceptions: after a fresh reading it is the whole row count, and when old rows were dropped it
// is the number read, as the table may have become shorter.
int LoggingTableViewController::FollowStep()
{
    if (!IsFollowing()) return 0;
    const int before = rowCount();
    std::vector<std::size_t> added;
    if (ReadFollowed(added)) {
        RefreshLogging();
        return rowCount();
    }
    std::size_t total = 0;
    for (std::size_t n : added) total += n;
    if (total == 0) return 0;
    // Checked before the plain append: dropping the oldest rows renumbers the rest, which an
    // insertion at the end cannot express.
    if (PastFollowBound()) {
        ResetKeepingView([this] {
            DropPastFollowBound();
            Merge();
            ApplyFilters();
        });
        return static_cast<int>(total);
    }
    if (m_Logs.size() > 1) {
        // The merge places new entries by time, possibly before rows already shown.
        ResetKeepingView([this] {
            Merge();
            ApplyFilters();
        });
        return rowCount() - before;
    }
    // With one log new rows can only come last, so the view keeps its state and is told of an
    // insertion.
    AppendNewRows(m_Logs[0].Size());
    return rowCount() - before;
}

void LoggingTableViewController::AppendNewRows(std::size_t newBase)
{
    // One log: the new rows go at the end; the model counts them only once the view is told.
    const std::size_t oldBase = m_BaseCount;
    if (newBase <= oldBase) return;
    m_MatchesValid = false;
    if (!m_Filtered) {
        beginInsertRows(QModelIndex(), static_cast<int>(oldBase), static_cast<int>(newBase - 1));
        // Raised between the begin and end calls, because rowCount() comes straight from it when
        // no filter is on.
        m_BaseCount = newBase;
        endInsertRows();
    } else {
        // Can be raised at once here, since rowCount() follows m_Shown while a filter is on.
        // AppendShown() needs the new count as its end.
        m_BaseCount = newBase;
        const std::size_t saved = m_Shown.size();
        PrepareCandidates();
        AppendShown(oldBase);
        if (m_Shown.size() > saved) {
            const std::vector<std::uint32_t> tail(m_Shown.begin() + static_cast<std::ptrdiff_t>(saved), m_Shown.end());
            // The new rows are taken out again and put back between the begin and end calls, so
            // the view finds the old count when the insertion is announced. With 10 rows shown and
            // 3 new ones passing, it is told of rows 10 to 12.
            m_Shown.resize(saved);
            beginInsertRows(QModelIndex(), static_cast<int>(saved), static_cast<int>(saved + tail.size() - 1));
            m_Shown.insert(m_Shown.end(), tail.begin(), tail.end());
            endInsertRows();
        }
    }
    // Sent even if no new row passes the filter, as the number of hidden rows has changed.
    emit rowsChanged();
}

int LoggingTableViewController::IndexStep()
{
    bool shownChanged = false;
    for (std::size_t i = 0; i < m_Files.size(); ++i) {
        // Taken for files not shown as well, so that their rows are up to date when they are
        // chosen.
        if (!m_Files[i].TakeIndexedLines()) continue;
        const bool shown = m_Choice == LogChoice::Files && (ShowsAllFiles() || m_FileIndex == static_cast<int>(i));
        shownChanged = shownChanged || shown;
    }
    // A merge put off earlier is tried again even if no file has grown since.
    if (!shownChanged && !m_MergePending) return 0;
    const int before = rowCount();
    if (LogCount() > 1) {
        // Merging reads the time of every entry of every file: not while a first pass still
        // runs, and then at most every two seconds while the files grow.
        constexpr qint64 kLeastMergeGapMs = 2000;
        bool indexing = false;
        for (int log = 0; log < LogCount(); ++log)
            if (const FileLineIndex* index = LogAt(log).IndexedFile())
                indexing = indexing || index->CurrentProgress().state == FileLineIndex::State::Indexing;
        if (indexing || (m_LastMerge.isValid() && m_LastMerge.elapsed() < kLeastMergeGapMs)) {
            // The table goes on with the old merged positions. They stay right meanwhile, because
            // the files' rows gain lines at the end and keep their numbers.
            m_MergePending = true;
            return 0;
        }
        m_MergePending = false;
        m_LastMerge.start();
        ResetKeepingView([this] {
            Merge();
            ApplyFilters();
        });
        return rowCount() - before;
    }
    // The last line may have grown (a file written line by line in pieces).
    if (before > 0) emit dataChanged(index(before - 1, 0), index(before - 1, columnCount() - 1));
    // LogAt(0) needs a log. A change of a shown file, which is what leads here, means that there
    // is one.
    AppendNewRows(LogAt(0).Size());
    return rowCount() - before;
}

// Files without an index are left out, so a position in the result is not a file number.
std::vector<FileLineIndex::Progress> LoggingTableViewController::IndexProgress() const
{
    std::vector<FileLineIndex::Progress> progress;
    for (const LogRows& rows : m_Files)
        if (const FileLineIndex* index = rows.IndexedFile()) progress.push_back(index->CurrentProgress());
    return progress;
}

QStringList LoggingTableViewController::ChangedFiles() const
{
    QStringList changed;
    for (const LogRows& rows : m_Files) {
        const FileLineIndex* index = rows.IndexedFile();
        if (index == nullptr) continue;
        const FileLineIndex::State state = index->CurrentProgress().state;
        if (state == FileLineIndex::State::Shrunk || state == FileLineIndex::State::Replaced)
            changed << QString::fromStdString(index->Path());
    }
    return changed;
}

// Choosing the files returns to the file or group shown last, or to the first file if there was
// none.
void LoggingTableViewController::SetLogChoice(LogChoice choice)
{
    if (choice == LogChoice::Files) {
        SetFileLog(std::max(m_FileIndex, 0));
        return;
    }
    // Remembered first, since closing the followers of the old choice also ends following. They
    // are opened again for the new choice before ReadChosen() looks.
    const bool following = IsFollowing();
    ResetKeepingView([&] {
        m_Followers.clear();
        m_Choice = choice;
        if (following) OpenFollowers();
        ReadChosen();
    });
}

// names and stations go by the position of a file in logs, and the groups refer to files by that
// same number. Following ends and the live rows are given up.
void LoggingTableViewController::ShowFileLogs(std::vector<LogRows> logs, QStringList names, QStringList stations,
                                              std::vector<FileGroup> groups)
{
    m_FileStations = std::move(stations);
    m_FileGroups = std::move(groups);
    m_Followers.clear();
    m_Candidates.clear(); // their indexes go with the files
    ResetKeepingView([&] {
        m_Choice = LogChoice::Files;
        m_Logs.clear();
        m_Files = std::move(logs);
        m_FileNames = std::move(names);
        // -1 stands for no file: LogCount() is then 0 and the table is empty.
        m_FileIndex = m_Files.empty() ? -1 : 0;
        Merge();
        ApplyFilters();
    });
}

void LoggingTableViewController::SetFileLog(int index)
{
    // One past the last: all of them (when there are several to merge); then the groups.
    const int files = static_cast<int>(m_Files.size());
    // With 3 files and 2 groups, 0 to 5 are accepted: the files, all of them at 3, the groups at 4
    // and 5. An index that does not fit changes nothing and sends no signal.
    if (index < 0 || index > files + static_cast<int>(m_FileGroups.size()) || (index == files && files < 2)) return;
    m_Followers.clear();
    ResetKeepingView([&] {
        m_Choice = LogChoice::Files;
        m_Logs.clear();
        m_FileIndex = index;
        Merge();
        ApplyFilters();
    });
}

// Clears live logs; rows read from files are refused. The refresh is handed to the command as a
// callback.
bool LoggingTableViewController::ClearLogging()
{
    if (m_Choice == LogChoice::Files) return false;
    return ClearLogsCommand(m_Sources, m_TableView).Run([this] { RefreshLogging(); });
}

bool LoggingTableViewController::SearchActive() const { return !m_SearchText.isEmpty(); }

bool LoggingTableViewController::SearchIsValid() const { return m_Query.IsValid(); }

QString LoggingTableViewController::SearchError() const { return m_Query.Error(); }

// Also serves SetSearchMode() and SetMatchCase(), which pass the same text again to have the query
// rebuilt. If the filter goes by the search, the rows change and need a reset; otherwise the
// colours alone change.
void LoggingTableViewController::SetSearchString(const QString& text)
{
    m_SearchText = text;
    m_Query.Set(text, m_Mode, m_MatchCase);
    m_MatchesValid = false;
    if (m_FilterToSearch) {
        ResetKeepingView([this] { ApplyFilters(); });
        return;
    }
    // Without a row and a column the corner indexes would be invalid. Naming the two colour roles
    // spares the view from fetching the cell texts again.
    if (rowCount() > 0 && !m_Columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

void LoggingTableViewController::SetSearchMode(SearchMode mode)
{
    m_Mode = mode;
    SetSearchString(m_SearchText);
}

void LoggingTableViewController::SetMatchCase(bool matchCase)
{
    m_MatchCase = matchCase;
    SetSearchString(m_SearchText);
}

// The rows at which matching entries begin, rising, cached until m_MatchesValid is cleared. The
// reference shows the new contents after the next rebuild, so it should not be held across a
// change.
const std::vector<int>& LoggingTableViewController::MatchRows()
{
    if (m_MatchesValid) return m_Matches;
    m_Matches.clear();
    PrepareCandidates();
    std::vector<std::vector<int>> parts(CoreCount());
    // One match per entry, at its first row shown.
    InParts(static_cast<std::size_t>(rowCount()), [&](unsigned t, std::size_t from, std::size_t to) {
        QString buffer;
        for (std::size_t row = from; row < to; ++row) {
            const Ref ref = RefOf(static_cast<int>(row));
            // Further lines are passed over, so an entry cut by the border of two parts is counted
            // in the part holding its first row. Table row 0 counts in any case.
            if (row != 0 && !ref.rows->StartsEntry(ref.row)) continue;
            if (EntryMatches(Ref{ref.rows, EntryHead(*ref.rows, ref.row), ref.log}, buffer))
                parts[t].push_back(static_cast<int>(row));
        }
    });
    for (const auto& p : parts) m_Matches.insert(m_Matches.end(), p.begin(), p.end());
    m_MatchesValid = true;
    return m_Matches;
}

int LoggingTableViewController::MatchCount() { return static_cast<int>(MatchRows().size()); }

QString LoggingTableViewController::MatchCountText(int selectedRow)
{
    if (!SearchActive() || !SearchIsValid()) return {};
    const std::vector<int>& matches = MatchRows();
    // Short plain searches are counted and found but mark no rows; say so, or the count
    // beside an unmarked table looks wrong.
    const QString note = m_Mode == SearchMode::PlainText && m_SearchText.size() < kMinimumMarkLength
                             ? tr(" (rows are marked from %1 characters on)").arg(kMinimumMarkLength)
                             : QString();
    if (matches.empty()) return tr("no match") + note;
    // Looks up the first row of the selected entry, so selecting one of its further lines also
    // reads as "match 2 of 5".
    if (const auto at = Triage::MatchNavigation(matches).PositionOf(EntryHeadRow(selectedRow)))
        return tr("match %1 of %2").arg(*at).arg(matches.size()) + note;
    // Two source texts, right without a translation too; each a plural of its own.
    const int count = static_cast<int>(matches.size());
    return (count == 1 ? tr("%n match", nullptr, count) : tr("%n matches", nullptr, count)) + note;
}

void LoggingTableViewController::FindMatch(int direction)
{
    // A pattern that does not compile is shown at the field; there is nothing to look for.
    if (!SearchIsValid()) return;
    // Starting from the entry's first row, as the matches do, keeps a step from a further line
    // from landing on the same entry. Without a view or a selection this is -1.
    const int selected = EntryHeadRow(m_TableView != nullptr ? m_TableView->SelectedRow() : -1);
    const int found = SearchActive() ? Triage::MatchNavigation(MatchRows()).Next(selected, direction) : -1;
    if (m_TableView == nullptr) return;
    if (found >= 0)
        m_TableView->ScrollToAndSelectRow(found);
    else
        m_TableView->ShowAlert(QStringLiteral("Search Error:"), m_SearchText + QStringLiteral(" not found"));
}

void LoggingTableViewController::SelectNextMatchingSearch() { FindMatch(+1); }

void LoggingTableViewController::SelectPreviousMatchingSearch() { FindMatch(-1); }

void LoggingTableViewController::SetFilterToSearch(bool on)
{
    if (m_FilterToSearch == on) return;
    m_FilterToSearch = on;
    ResetKeepingView([this] { ApplyFilters(); });
}

// Without filtering by the search the setting is merely stored, as it has no effect on the rows.
void LoggingTableViewController::SetFilterExcludes(bool on)
{
    if (m_FilterExcludes == on) return;
    m_FilterExcludes = on;
    if (m_FilterToSearch) ResetKeepingView([this] { ApplyFilters(); });
}

void LoggingTableViewController::SetTypeFilter(unsigned types)
{
    // Bits outside the known types are dropped.
    m_Types = types & kAllTypes;
    ResetKeepingView([this] { ApplyFilters(); });
}

// An empty text removes the filter. Otherwise an entry passes when the thread id of its first line
// is equal to it, not merely containing it.
void LoggingTableViewController::SetThreadFilter(const QString& threadId)
{
    m_Thread = threadId;
    ResetKeepingView([this] { ApplyFilters(); });
}

// Gives the thread of the entry, also for a further line, which makes the result fit for
// SetThreadFilter().
QString LoggingTableViewController::EntryThreadOfRow(int row) const
{
    if (row < 0 || row >= rowCount()) return {};
    const Ref ref = RefOf(row);
    std::size_t head = ref.row;
    while (head > 0 && !ref.rows->StartsEntry(head)) --head;
    return ref.rows->ThreadIdText(head);
}

void LoggingTableViewController::SetHighlightRules(std::vector<HighlightRule> rules)
{
    // An empty text is part of any other, so a rule without a pattern would colour everything.
    rules.erase(std::remove_if(rules.begin(), rules.end(), [](const HighlightRule& r) { return r.pattern.isEmpty(); }),
                rules.end());
    m_Highlights = std::move(rules);
    if (rowCount() > 0 && !m_Columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {kHighlightRole});
}

QString LoggingTableViewController::HighlightOfRow(int row) const
{
    if (m_Highlights.empty() || row < 0 || row >= rowCount()) return {};
    const Ref ref = RefOf(row);
    const std::size_t head = EntryHead(*ref.rows, ref.row);
    // The order of the rules decides, not the order of the lines: if rule 1 matches the third line
    // of an entry and rule 2 the first, rule 1 gives the colour.
    for (const HighlightRule& rule : m_Highlights)
        for (std::size_t r = head; r < ref.rows->Size(); ++r) {
            // The next entry's first line ends the search.
            if (r != head && ref.rows->StartsEntry(r)) break;
            if (ref.rows->MessageContains(r, rule.pattern, Qt::CaseInsensitive)) return rule.colour;
        }
    return {};
}

QStringList LoggingTableViewController::Marks() const
{
    QStringList marks;
    for (const std::string& mark : m_Marks.ToStrings()) marks << QString::fromStdString(mark);
    return marks;
}

void LoggingTableViewController::SetMarks(const QStringList& marks)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(marks.size()));
    for (const QString& mark : marks) texts.push_back(mark.toStdString());
    m_Marks.FromStrings(texts);
    if (rowCount() > 0 && !m_Columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {kMarkedRole});
}

// Judged by the entry's first line, so its further lines count as marked too. Entries alike in
// time, thread id and message share one mark.
bool LoggingTableViewController::IsMarked(int row) const
{
    if (row < 0 || row >= rowCount() || m_Marks.Empty()) return false;
    const Ref ref = RefOf(row);
    const std::size_t head = EntryHead(*ref.rows, ref.row);
    const std::int64_t time = ref.rows->Time(head);
    // The test by time comes first, since it spares building two texts for rows whose time carries
    // no mark.
    return m_Marks.AnyAt(time) &&
           m_Marks.Contains(time, ref.rows->ThreadIdText(head).toStdString(), ref.rows->Message(head).toStdString());
}

bool LoggingTableViewController::ToggleMark(int row)
{
    if (row < 0 || row >= rowCount()) return false;
    const Ref ref = RefOf(row);
    const std::size_t head = EntryHead(*ref.rows, ref.row);
    // Marks are kept by content and not by row number, so they outlast a refresh or a change of
    // filter.
    const bool marked =
        m_Marks.Toggle(ref.rows->Time(head), ref.rows->ThreadIdText(head).toStdString(), ref.rows->Message(head).toStdString());
    // The entry's rows shown: its first row shown and the further lines after it.
    const int first = EntryHeadRow(row);
    int last = first;
    while (last + 1 < rowCount() && !RefOf(last + 1).rows->StartsEntry(RefOf(last + 1).row)) ++last;
    // The whole entry is announced, as IsMarked() gives the same answer for its further lines.
    if (!m_Columns.isEmpty()) emit dataChanged(index(first, 0), index(last, columnCount() - 1), {kMarkedRole});
    return marked;
}

// The rows shown, as the marks' navigation looks at them.
struct LoggingTableViewController::ShownEntryRows final : Triage::EntryRows {
    explicit ShownEntryRows(const LoggingTableViewController& c) : controller(c) {}
    int RowCount() const override { return controller.rowCount(); }
    bool StartsEntry(int row) const override { return controller.RowStartsEntry(row); }
    int EntryHeadRow(int row) const override { return controller.EntryHeadRow(row); }
    // A quick test by time alone: true means that IsMarked() has to decide. row is not checked and
    // must be a row of the table.
    bool MayBeMarked(int row) const override
    {
        const Ref ref = controller.RefOf(row);
        return controller.m_Marks.AnyAt(ref.rows->Time(LoggingTableViewController::EntryHead(*ref.rows, ref.row)));
    }
    bool IsMarked(int row) const override { return controller.IsMarked(row); }
    const LoggingTableViewController& controller;
};

int LoggingTableViewController::NextMarkedRow(int row, int direction) const
{
    if (m_Marks.Empty()) return -1;
    return Triage::NextMarkedRow(ShownEntryRows(*this), row, direction);
}

int LoggingTableViewController::HiddenRowCount() const
{
    return static_cast<int>(BaseCount()) - rowCount();
}

int LoggingTableViewController::FirstRowAtOrAfter(std::int64_t time) const
{
    // Time stamps are mostly rising but need not be: the first row at or after, in row order.
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const Ref ref = RefOf(row);
        if (ref.rows->StartsEntry(ref.row) && ref.rows->Time(ref.row) >= time) return row;
    }
    return -1;
}

bool LoggingTableViewController::RowsReadFromFile() const
{
    for (int log = 0; log < LogCount(); ++log)
        if (LogAt(log).IndexedFile() != nullptr) return true;
    return false;
}

// row is not checked here, so it must be below rowCount().
std::int64_t LoggingTableViewController::TimeOfRow(int row) const
{
    const Ref ref = RefOf(row);
    return ref.rows->Time(ref.row);
}

// Table row 0 counts as a start even if it is a further line, in agreement with EntryHeadRow() and
// MatchRows().
bool LoggingTableViewController::RowStartsEntry(int row) const
{
    if (row < 0 || row >= rowCount()) return false;
    const Ref ref = RefOf(row);
    return row == 0 || ref.rows->StartsEntry(ref.row);
}

int LoggingTableViewController::TypeOfRow(int row) const
{
    const Ref ref = RefOf(row);
    return ref.rows->TypeOfLogging(ref.row);
}

QString LoggingTableViewController::CopyText(std::vector<int> rows, bool messageOnly) const
{
    // The rows may come in the order they were clicked and more than once; the text has each of
    // them once, in table order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Merged lines keep the name of their log in front, aligned, or a report could not tell
    // them apart.
    const bool named = !messageOnly && (m_Choice == LogChoice::All || ShowsMergedFiles());
    qsizetype nameWidth = 7; // "Utility", the longest of the live logs
    if (ShowsMergedFiles())
        for (int log = 0; log < LogCount(); ++log) nameWidth = std::max(nameWidth, SourceName(log).size());
    QString text;
    for (int row : rows) {
        if (row < 0 || row >= rowCount()) continue;
        const Ref ref = RefOf(row);
        // A name is filled up to nameWidth and one space follows: "Main" is padded with three
        // spaces to 7, so the line itself begins at column 8.
        if (named) text += SourceName(ref.log).leftJustified(nameWidth) + u' ';
        text += messageOnly ? ref.rows->Message(ref.row) : ref.rows->FormattedLine(ref.row);
        text += u'\n';
    }
    return text;
}

// The command gets the sources and not this model's rows, so filters and search have no part in
// what is saved.
bool LoggingTableViewController::SaveLoggingToURL(const QString& path)
{
    return ExportLogsCommand(m_Sources, m_TableView).Run(path);
}

bool LoggingTableViewController::FilesHaveStations() const
{
    return std::any_of(m_FileStations.begin(), m_FileStations.end(), [](const QString& s) { return !s.isEmpty(); });
}

// Empty for live logs, and for a file beyond the end of the list of stations.
QString LoggingTableViewController::StationName(int log) const
{
    if (m_Choice != LogChoice::Files) return {};
    const int file = FileOf(log);
    return file >= 0 && file < m_FileStations.size() ? m_FileStations[file] : QString();
}

QString LoggingTableViewController::SourceName(int log) const
{
    if (ShowsMergedFiles()) {
        const int file = FileOf(log);
        if (file < 0 || file >= m_FileNames.size()) return {};
        // The station has a column of its own.
        const QString station = StationName(log);
        const QString& name = m_FileNames[file];
        // The station is cut off where the name begins with it and a space: "North app.log" with
        // station "North" becomes "app.log".
        return !station.isEmpty() && name.startsWith(station + u' ') ? name.mid(station.size() + 1) : name;
    }
    if (m_Choice == LogChoice::Files)
        return m_FileIndex >= 0 && m_FileIndex < m_FileNames.size() ? m_FileNames[m_FileIndex] : QString();
    // For the merged live logs the log number itself names the choice, which is why ReadLiveLogs()
    // and OpenFollowers() must keep their order.
    const LogChoice choice = m_Choice == LogChoice::All ? static_cast<LogChoice>(log) : m_Choice;
    switch (choice) {
    case LogChoice::Main: return QStringLiteral("Main");
    case LogChoice::Remote: return QStringLiteral("Remote");
    case LogChoice::Utility: return QStringLiteral("Utility");
    default: return {};
    }
}

LoggingTableViewController::RowColours LoggingTableViewController::ColoursOfRow(int row) const
{
    const Ref ref = RefOf(row);
    RowColours colours;
    // The further lines of an entry are coloured as its first: the type is the entry's.
    const Ref head{ref.rows, EntryHead(*ref.rows, ref.row), ref.log};
    const int type = head.rows->TypeOfLogging(head.row);
    if (type == 1) colours.background = NamedColour::Yellow;
    colours.text = type == 1 || type == 2 ? NamedColour::Black : NamedColour::Gray;
    // Plain texts must reach the minimum length to mark rows; in the other modes a valid,
    // non-empty pattern is enough.
    const bool marks = m_Mode == SearchMode::PlainText ? m_SearchText.size() >= kMinimumMarkLength
                                                       : SearchActive() && SearchIsValid();
    if (marks) {
        // Marks are the entry's: every line of an entry that matches anywhere, and the
        // thread id of its first line.
        QString buffer;
        // Tested before the thread id, so an entry that matches in both ways gets the red
        // background and not the red text. Gray text is lightened on that red.
        if (EntryMatches(head, buffer)) {
            colours.background = NamedColour::Red;
            if (colours.text == NamedColour::Gray) colours.text = NamedColour::LightGray;
        } else if (m_Query.ThreadMatches(*head.rows, head.row)) {
            colours.text = NamedColour::Red;
        }
    }
    return colours;
}

// Nine combinations, three for each base. The gray base gives gray on no background, light gray on
// red, and red text on no background. A new colour in ColoursOfRow() must be added here as well.
std::vector<LoggingTableViewController::RowColours> LoggingTableViewController::AllRowColours()
{
    // Base colours by type, then each with the two search marks, as ColoursOfRow makes them.
    std::vector<RowColours> all;
    for (const RowColours base : {RowColours{NamedColour::Yellow, NamedColour::Black}, RowColours{{}, NamedColour::Black},
                                  RowColours{{}, NamedColour::Gray}}) {
        all.push_back(base);
        RowColours message = base;
        message.background = NamedColour::Red;
        if (message.text == NamedColour::Gray) message.text = NamedColour::LightGray;
        all.push_back(message);
        RowColours thread = base;
        thread.text = NamedColour::Red;
        all.push_back(thread);
    }
    return all;
}

namespace {

QVariant ColourData(const LoggingTableViewController::RowColours& colours, int role)
{
    if (role == Qt::ForegroundRole) return QVariant::fromValue(colours.text);
    // An empty QVariant leaves the background to the view. Whatever is not the foreground role is
    // answered as background, so callers pass those two roles only.
    return colours.background ? QVariant::fromValue(*colours.background) : QVariant();
}

} // namespace

int LoggingTableViewController::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows beneath it.
    if (parent.isValid()) return 0;
    // Qt counts rows in int, so rows beyond 2,147,483,647 are not offered to the view.
    return static_cast<int>(std::min<std::size_t>(m_Filtered ? m_Shown.size() : BaseCount(),
                                                  std::numeric_limits<int>::max()));
}

int LoggingTableViewController::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_Columns.size());
}

QVariant LoggingTableViewController::data(const QModelIndex& index, int role) const
{
    // RefOf() below does not check its row, so an index that is out of range or of another model
    // has to stop here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    switch (role) {
    case Qt::DisplayRole: {
        const Ref ref = RefOf(index.row());
        const QString& column = m_Columns[index.column()];
        // A further line of an entry shows its text as the message alone: the time, type and
        // thread cells are its entry's, shown on the first line.
        if (!ref.rows->StartsEntry(ref.row) && column != u"logging") return {};
        // These two columns come from the log the row belongs to; the line itself holds no such
        // value.
        if (column == QLatin1StringView(kSourceColumn)) return SourceName(ref.log);
        if (column == QLatin1StringView(kStationColumn)) return StationName(ref.log);
        return ref.rows->Value(ref.row, column);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: return ColourData(ColoursOfRow(index.row()), role);
    case kMarkedRole: return IsMarked(index.row());
    case kHighlightRole: {
        const QString colour = HighlightOfRow(index.row());
        return colour.isEmpty() ? QVariant() : QVariant(colour);
    }
    default:
        return {};
    }
}

// Answers several roles of a cell in one call, so that foreground and background share one
// ColoursOfRow(), which may have to search the whole entry.
void LoggingTableViewController::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    std::optional<RowColours> colours;
    for (QModelRoleData& roleData : roleDataSpan) {
        const int role = roleData.role();
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole) {
            // data() checks the index itself; the colour roles bypass it, hence the check of their
            // own in the next branch.
            roleData.setData(data(index, role));
        } else if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
            roleData.clearData();
        } else {
            if (!colours) colours = ColoursOfRow(index.row());
            roleData.setData(ColourData(*colours, role));
        }
    }
}

QVariant LoggingTableViewController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // The number of the row in the table from 1 on, so with a filter it is not the line's number
    // in its log.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= m_Columns.size()) return {};
    return TitleOf(m_Columns[section]);
}

} // namespace HVX::LogViewer::Model
