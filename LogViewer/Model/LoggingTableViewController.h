#pragma once

#include "LogViewer/FileIndex/FileLineIndex.h"
#include "LogViewer/Model/ClearLogsCommand.h"
#include "LogViewer/Model/ExportLogsCommand.h"
#include "LogViewer/Model/HighlightRules.h"
#include "LogViewer/Model/LineOfLogging.h"
#include "LogViewer/Model/LogRows.h"
#include "LogViewer/Model/LogSources.h"
#include "LogViewer/Model/SearchQuery.h"
#include "LogViewer/Triage/EntryFilter.h"
#include "LogViewer/Triage/EntryMarks.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace HVX::Logging {
class RingFollower;
}

namespace HVX::LogViewer::Model {

class LoggingTableView;

// The table's model and controller: one row per text line of the chosen log, oldest entry
// first; columns named by LineOfLogging property names (and "source" for the log a row
// comes from). By default it shows the main log; the remote and utility logs, all three
// merged by time stamp, or logs read from files can be chosen instead. It colours rows by
// type and search text, finds the next or previous row whose message matches the search
// (plain text or a regular expression), filters rows by search, type and thread, clears the
// three logs and saves them as an archive. Every read opens the logs anew and closes them
// before it returns, except while following (SetFollowing), when the logs shown stay open.
// Large logs are read, filtered and searched in parts on several threads, each call
// returning only when all are done. Main thread only.
class LoggingTableViewController : public QAbstractTableModel {
    Q_OBJECT

public:
    // The colours of a row, by name; the widget layer turns them into the platform's colours.
    enum class NamedColour { Black,
                             Gray,
                             LightGray,
                             Yellow,
                             Red };
    Q_ENUM(NamedColour)

    struct RowColours {
        std::optional<NamedColour> background; // none: not drawn
        NamedColour text = NamedColour::Gray;
    };

    // Which log the table shows.
    enum class LogChoice { Main,
                           Remote,
                           Utility,
                           All,
                           Files };
    // Terms: plain phrases joined by AND, OR and NOT (see FilterTerms), each held by any
    // line of an entry.
    using SearchMode = SearchQuery::Mode;
    // Bits of the type filter.
    enum TypeBits : unsigned {
        kType0 = Triage::kType0,
        kType1 = Triage::kType1,
        kType2 = Triage::kType2,
        kTypeOther = Triage::kTypeOther,
        kAllTypes = Triage::kAllTypes
    };

    static constexpr const char* kSourceColumn = "source";
    // The station a row was collected from (logs of a collector's files or of the store).
    static constexpr const char* kStationColumn = "station";
    // Shown when a clear gave up because a writer never left the log.
    static constexpr const char* kClearBusyText = ClearLogsCommand::kBusyText;
    static constexpr const char* kExportFailedText = ExportLogsCommand::kFailedText;

    // sources is used for every later call and must outlive this object. Fills the rows
    // once (RefreshLogging) unless readNow is false (the table then starts empty).
    explicit LoggingTableViewController(LogSources& sources, QObject* parent = nullptr, bool readNow = true);
    ~LoggingTableViewController() override;

    // The table that shows the rows (not owned; may be null, and may be set later).
    void SetTableView(LoggingTableView* view) { m_TableView = view; }
    LoggingTableView* TableView() const { return m_TableView; }
    // Where the live logs are opened (for the clear and the export).
    LogSources& Sources() const { return m_Sources; }
    // Which property each column shows; default time, typeOfLogging, threadId, logging.
    void SetColumnIdentifiers(const QStringList& identifiers);
    const QStringList& ColumnIdentifiers() const { return m_Columns; }

    // Chooses the live log shown, and reads it.
    void SetLogChoice(LogChoice choice);
    LogChoice CurrentLogChoice() const { return m_Choice; }
    // Shows logs already read (a file's, or an archive's members), named by names, the first
    // of them; SetFileLog chooses among them (FileLogNames().size(): all of them merged by
    // time, each row's source named) and SetLogChoice goes back to a live log (the files stay
    // for SetFileLog).
    // stations: each log's station, "" (or missing at the end) for a station's own files.
    // groups: further merged views of some of the logs (an archive's members), chosen with
    // SetFileLog(FileLogNames().size() + 1 + the group's number).
    struct FileGroup {
        QString name;          // what the logs are of: an archive's file name
        std::vector<int> logs; // indices into the logs, in the order they merge on equal stamps
    };
    void ShowFileLogs(std::vector<LogRows> logs, QStringList names, QStringList stations = {},
                      std::vector<FileGroup> groups = {});
    void SetFileLog(int index);
    const QStringList& FileLogNames() const { return m_FileNames; }
    const std::vector<FileGroup>& FileGroups() const { return m_FileGroups; }
    int CurrentFileLog() const { return m_FileIndex; }
    bool ShowsAllFiles() const { return m_Choice == LogChoice::Files && m_FileIndex == m_FileNames.size(); }
    // All files or a group: several file logs merged by time, each row's source named.
    bool ShowsMergedFiles() const { return m_Choice == LogChoice::Files && m_FileIndex >= m_FileNames.size(); }
    // A merged view takes at most this many logs; LogsLeftOut says how many it had to leave.
    static constexpr int kMostMergedLogs = 16;
    int LogsLeftOut() const;
    // Whether any of the file logs was collected from a station (see kStationColumn).
    bool FilesHaveStations() const;

    // Re-reads the chosen live log into the rows, keeping the selected entry selected and the
    // first row shown (unless the view was at the bottom). Always true.
    bool RefreshLogging();
    // Empties the main, remote and utility logs, then refreshes (ClearLogsCommand). False,
    // after an alert with kClearBusyText, when a log could not be cleared because a writer
    // never left it; false without doing anything while files are shown.
    bool ClearLogging();
    // The text the rows are marked with (from 4 characters on in plain mode) and find next
    // looks for.
    void SetSearchString(const QString& text);
    void SetSearchMode(SearchMode mode);
    void SetMatchCase(bool matchCase);
    SearchMode CurrentSearchMode() const { return m_Mode; }
    // False with a regular expression that does not compile or terms that do not parse;
    // SearchError tells why.
    bool SearchIsValid() const;
    QString SearchError() const;
    // Selects the next row after the selection whose message holds the search text, wrapping
    // around to the top; the alert "Search Error:" when there is none. Nothing at all with a
    // regular expression that does not compile.
    void SelectNextMatchingSearch();
    // As find next, backwards, wrapping around to the bottom.
    void SelectPreviousMatchingSearch();
    // The entries with a line whose message matches the search (search, marks and the filter
    // all judge whole entries), and the status text for them given the selected row (any
    // line of its entry): "match 12 of 340", "340 matches", "no match" (empty without a
    // search); a plain search of 1 to 3 characters adds that rows are marked from 4 on.
    int MatchCount();
    QString MatchCountText(int selectedRow);

    // Shows only the rows that match the search (when on and the search is not empty).
    void SetFilterToSearch(bool on);
    bool FilterToSearch() const { return m_FilterToSearch; }
    // With the filter on, shows all but the entries that match the search instead.
    void SetFilterExcludes(bool on);
    bool FilterExcludes() const { return m_FilterExcludes; }
    // Shows only entries of the types whose bits are set.
    void SetTypeFilter(unsigned types);
    unsigned TypeFilter() const { return m_Types; }
    // Shows only entries of that thread id text ("0x..."); an empty text shows all.
    void SetThreadFilter(const QString& threadId);
    const QString& ThreadFilter() const { return m_Thread; }
    // The thread id text of the entry the row belongs to (a further line of an entry has none
    // of its own).
    QString EntryThreadOfRow(int row) const;
    // Rows of the log the filters hide.
    int HiddenRowCount() const;

    // Marks on entries (all lines of a marked entry show it, kMarkedRole). The marks are
    // the log's, kept across refreshes; whoever shows another log sets its marks.
    void SetMarks(const QStringList& marks);
    QStringList Marks() const;
    bool HasMarks() const { return !m_Marks.Empty(); }
    // Marks the entry of row or takes its mark off; true when it is marked now.
    bool ToggleMark(int row);
    bool IsMarked(int row) const;
    // The first row of the next marked entry after the entry of row (direction 1) or
    // before it (-1), wrapping around; -1 when no entry shown is marked.
    int NextMarkedRow(int row, int direction) const;
    // data() of this role: true on every row of a marked entry.
    static constexpr int kMarkedRole = Qt::UserRole + 1;

    // The user's highlight rules, the first that an entry's lines hold giving all its rows
    // their colour (kHighlightRole: the "#rrggbb" text; none where no rule holds).
    void SetHighlightRules(std::vector<HighlightRule> rules);
    const std::vector<HighlightRule>& HighlightRules() const { return m_Highlights; }
    QString HighlightOfRow(int row) const;
    static constexpr int kHighlightRole = Qt::UserRole + 2;

    // The first row at or after a time stamp (microseconds since 1970), -1 when none.
    int FirstRowAtOrAfter(std::int64_t time) const;
    std::int64_t TimeOfRow(int row) const;
    // Whether the rows shown are read from their file whenever asked for (see IndexStep), so
    // that a pass over all of them reads the whole file.
    bool RowsReadFromFile() const;
    // Whether row is the first line of its entry (the first row shown always counts as one).
    bool RowStartsEntry(int row) const;
    int TypeOfRow(int row) const;
    // The rows as text, in row order, one line each: whole formatted lines (in All led by the
    // name of their log), or the messages.
    QString CopyText(std::vector<int> rows, bool messageOnly) const;

    // Follow: the live logs shown stay open and each FollowStep reads only the entries written
    // since the last read (a lap or a clear reads them all again). Starting reads them all.
    void SetFollowing(bool on);
    bool IsFollowing() const { return !m_Followers.empty(); }
    // The number of rows the step added (after a full read: all rows).
    int FollowStep();
    // While following, each log keeps at most rings times the rows its ring holds (the ring
    // itself and rings - 1 more), so that following for days stays bounded: a step that goes
    // past that drops the oldest rows, down to seven eighths of it. At least 1; default 2.
    void SetFollowRings(int rings);
    int FollowRings() const { return m_FollowRings; }
    // The rows dropped so far since following started.
    std::uint64_t FollowDroppedRows() const { return m_FollowDropped; }

    // Files read through a line index (see ReadLogFile) grow while it runs and while the file
    // grows: each step takes the lines found since the last into the rows (the filters judge
    // the new ones; All merges again). The number of rows added to the table.
    int IndexStep();
    // Where the indexing of each such file stands.
    std::vector<FileLineIndex::Progress> IndexProgress() const;
    // The paths of such files that shrank or were replaced since they were opened: they are
    // to be read again.
    QStringList ChangedFiles() const;

    // Saves the three logs as a zip archive at path (ExportLogsCommand). True on success;
    // otherwise the alert kExportFailedText, with what failed (file and cause) as its detail.
    bool SaveLoggingToURL(const QString& path);

    // The row as the line model, built on demand.
    LineOfLogging Line(int row) const;
    RowColours ColoursOfRow(int row) const;
    // Every pair of colours a row can have.
    static std::vector<RowColours> AllRowColours();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the column's property; BackgroundRole and ForegroundRole: a NamedColour
    // (no background value where none is drawn).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // As data, role by role; a painted cell asks for both colour roles at once, and the row's
    // colours (a search over its text) are worked out once for the two.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows shown changed (a read, a filter).
    void rowsChanged();

private:
    struct Ref {
        const LogRows* rows;
        std::size_t row;
        int log;
    };
    // What identifies an entry across a refresh.
    struct RowKey {
        std::int64_t time = 0;
        int log = 0;
        QString thread;
        QString message;
    };

    struct Follower;
    struct ShownEntryRows;
    void FillFrom(MainLogger& logger);
    void OpenFollowers();
    // Reads what each follower has new into the logs; true when a log must be read again whole.
    bool ReadFollowed(std::vector<std::size_t>& added);
    static bool NewestSeenIsGone(const Follower& follower);
    void AppendShown(std::size_t fromBase);
    // One log shown: the rows up to newBase come after those the table has.
    void AppendNewRows(std::size_t newBase);
    void RebuildShown();
    Triage::EntryFilter CurrentFilter() const;
    void ShownInRange(std::size_t from, std::size_t to, bool& entryShown, std::vector<std::uint32_t>& out) const;
    // Runs part(index, from, to) over [0, count) in parts, one for each core, at once.
    template <typename Part>
    void InParts(std::size_t count, Part part) const;
    void ReadLiveLogs();
    // Reads the live logs chosen (through the followers while following) and filters them.
    void ReadChosen();
    void Merge();
    void ApplyFilters();
    // Runs change inside a model reset, keeping the selection and the first row shown.
    template <typename Change>
    void ResetKeepingView(Change change);
    std::optional<RowKey> KeyOf(int row) const;
    int FindRow(const RowKey& key) const;

    int LogCount() const;
    // The file log that log number log of a merged view is.
    int FileOf(int log) const;
    // The file logs the chosen merged view merges (all of them, or a group's).
    std::vector<int> ChosenMergedFiles() const;
    const LogRows& LogAt(int log) const;
    Ref RefOf(int row) const;
    std::size_t BaseCount() const;
    Ref BaseRef(std::size_t base) const;
    bool SearchActive() const;
    // Whether any line of the entry whose first row head is matches the search.
    bool EntryMatches(const Ref& head, QString& buffer) const;
    static std::size_t EntryHead(const LogRows& rows, std::size_t row);
    // The first row shown of the entry of row (row itself when out of range).
    int EntryHeadRow(int row) const;
    const std::vector<int>& MatchRows();
    QString SourceName(int log) const;
    QString StationName(int log) const;
    void FindMatch(int direction);

    LogSources& m_Sources;
    LoggingTableView* m_TableView = nullptr;
    QStringList m_Columns;
    LogChoice m_Choice = LogChoice::Main;
    std::vector<LogRows> m_Logs;  // the live logs read (one, or three for All), or the files'
    std::vector<LogRows> m_Files; // logs read from files
    QStringList m_FileNames;
    QStringList m_FileStations;
    std::vector<FileGroup> m_FileGroups;
    int m_FileIndex = -1;
    std::vector<int> m_MergedFiles;      // the file logs of a merged view, in their order
    unsigned m_LogBits = 30;             // where a merged position's log number begins
    std::vector<std::uint32_t> m_Merged; // All: log (2 bits) and row of each position
    std::vector<std::uint32_t> m_Shown;  // with a filter: the positions shown
    std::size_t m_BaseCount = 0;         // the positions the model has announced
    bool m_Filtered = false;

    QString m_SearchText; // null until the search field first changed
    SearchMode m_Mode = SearchMode::PlainText;
    bool m_MatchCase = false;
    SearchQuery m_Query; // the search text, mode and match case above, compiled
    bool m_FilterToSearch = false;
    bool m_FilterExcludes = false;
    Triage::EntryMarks m_Marks;
    std::vector<HighlightRule> m_Highlights;
    unsigned m_Types = kAllTypes;
    QString m_Thread;
    std::vector<int> m_Matches;
    bool m_MatchesValid = false;
    // For a plain search on a file read through its index: the entries whose raw bytes hold
    // the search text (a superset of those that match), found in the file's blocks at once,
    // so that only those are read and judged line by line.
    struct RawCandidates {
        const FileLineIndex* index = nullptr;
        QString text;
        bool matchCase = false;
        std::uint64_t lines = 0; // the lines looked at
        std::vector<std::uint32_t> heads;
    };
    std::vector<RawCandidates> m_Candidates;
    QElapsedTimer m_LastMerge; // of the files' rows grown by IndexStep
    bool m_MergePending = false;
    // Brings the candidates of every indexed log shown up to its rows (main thread, before
    // the rows are judged on several threads).
    void PrepareCandidates();
    // Null where there are none to rely on (the search is not plain ASCII text, say).
    const RawCandidates* CandidatesOf(const LogRows& rows) const;
    std::vector<std::unique_ptr<Follower>> m_Followers; // one per live log shown, while following
    bool m_EntryShown = true;                           // the filters' verdict on the last entry shown
    int m_FollowRings = 2;
    std::uint64_t m_FollowDropped = 0;
    // Drops the oldest rows of each followed log past its bound; true when any went.
    bool DropPastFollowBound();
    bool PastFollowBound() const;
};

} // namespace HVX::LogViewer::Model
