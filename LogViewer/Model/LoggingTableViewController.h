#pragma once

#include "LogViewer/Model/LineOfLogging.h"
#include "LogViewer/Model/LogSources.h"
#include "LogViewer/Model/LogRows.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace HVX::LogViewer {

class LoggingTableView;

// The table's model and controller: one row per text line of the main log, oldest entry
// first, never sorted or merged; columns named by LineOfLogging property names. It colours
// rows by type and search text, finds the next row whose message holds the search text,
// clears the three logs and saves them as an archive. Every operation opens the logs anew
// and closes them before it returns. Main thread only.
class LoggingTableViewController : public QAbstractTableModel {
    Q_OBJECT

public:
    // The colours of a row, by name; the widget layer turns them into the platform's colours.
    enum class NamedColour { Black, Gray, LightGray, Yellow, Red };
    Q_ENUM(NamedColour)

    struct RowColours {
        std::optional<NamedColour> background; // none: not drawn
        NamedColour text = NamedColour::Gray;
    };

    // Shown when a clear gave up because a writer never left the log.
    static constexpr const char* kClearBusyText = "The log is busy: a writer did not finish; it was not cleared.";

    // sources is used for every later call and must outlive this object. Fills the rows
    // once (RefreshLogging).
    explicit LoggingTableViewController(LogSources& sources, QObject* parent = nullptr);
    ~LoggingTableViewController() override;

    // The table that shows the rows (not owned; may be null, and may be set later).
    void SetTableView(LoggingTableView* view) { m_TableView = view; }
    // Which property each column shows; default time, typeOfLogging, threadId, logging.
    void SetColumnIdentifiers(const QStringList& identifiers);
    const QStringList& ColumnIdentifiers() const { return m_Columns; }

    // Re-reads the main log into the rows. Always true.
    bool RefreshLogging();
    // Empties the main, remote and utility logs, then refreshes. False, after an alert with
    // kClearBusyText, when a log could not be cleared because a writer never left it.
    bool ClearLogging();
    // The text the rows are marked with (from 4 characters on) and find next looks for.
    void SetSearchString(const QString& text);
    // Selects the next row after the selection whose message holds the search text, wrapping
    // around to the top; the alert "Search Error:" when there is none.
    void SelectNextMatchingSearch();
    // Saves the three logs as a zip archive at path; see LogArchiveExport. True on success.
    bool SaveLoggingToURL(const QString& path);

    // The row as the line model, built on demand.
    LineOfLogging Line(int row) const { return m_Rows.Line(static_cast<std::size_t>(row)); }
    const LogRows& Rows() const { return m_Rows; }
    RowColours ColoursOfRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the column's property; BackgroundRole and ForegroundRole: a NamedColour
    // (no background value where none is drawn).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void FillFrom(MainLogger& logger);

    LogSources& m_Sources;
    LoggingTableView* m_TableView = nullptr;
    QStringList m_Columns;
    QString m_SearchText; // null until the search field first changed
    LogRows m_Rows;
};

} // namespace HVX::LogViewer
