#include "LogViewer/Model/LoggingTableViewController.h"

#include "LogViewer/Model/LineSplittingStreamBuf.h"
#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LoggingTableView.h"

#include <algorithm>
#include <ostream>

namespace HVX::LogViewer {
namespace {

constexpr qsizetype kMinimumMarkLength = 4;

QString TitleOf(const QString& identifier)
{
    if (identifier == QLatin1StringView(LineOfLogging::kTime)) return QStringLiteral("Time");
    if (identifier == QLatin1StringView(LineOfLogging::kTypeOfLogging)) return QStringLiteral("Type");
    if (identifier == QLatin1StringView(LineOfLogging::kThreadId)) return QStringLiteral("Thread");
    if (identifier == QLatin1StringView(LineOfLogging::kLogging)) return QStringLiteral("Message");
    if (identifier == QLatin1StringView(LineOfLogging::kRaw)) return QStringLiteral("Line");
    return identifier;
}

} // namespace

LoggingTableViewController::LoggingTableViewController(LogSources& sources, QObject* parent)
    : QAbstractTableModel(parent),
      m_Sources(sources),
      m_Columns{QString::fromLatin1(LineOfLogging::kTime), QString::fromLatin1(LineOfLogging::kTypeOfLogging),
                QString::fromLatin1(LineOfLogging::kThreadId), QString::fromLatin1(LineOfLogging::kLogging)}
{
    RefreshLogging();
}

LoggingTableViewController::~LoggingTableViewController() = default;

void LoggingTableViewController::SetColumnIdentifiers(const QStringList& identifiers)
{
    beginResetModel();
    m_Columns = identifiers;
    endResetModel();
}

void LoggingTableViewController::FillFrom(MainLogger& logger) { m_Rows.FillFrom(logger.m_Logger, false); }

bool LoggingTableViewController::RefreshLogging()
{
    beginResetModel();
    // The text blocks keep their memory for the next fill, which is mostly as large; what it
    // does not use is given back afterwards.
    m_Rows.Clear();
    {
        MainLogger logger;
        m_Sources.OpenMain(logger);
        FillFrom(logger);
    }
    m_Rows.Shrink();
    endResetModel();
    return true;
}

bool LoggingTableViewController::ClearLogging()
{
    bool busy = false;
    {
        const std::shared_ptr<void> hold = m_Sources.HoldForClearing();
        // A log that is not attached is skipped; one whose clear gave up kept its entries.
        const auto clear = [&busy](HVX::Logging::MemoryLogger& log) {
            if (log.IsAttached() && !log.ClearLogging()) busy = true;
        };
        MainLogger main;
        m_Sources.OpenMain(main);
        clear(main.m_Logger);
        EncryptedLogger remote;
        m_Sources.OpenRemote(remote);
        clear(remote.m_Logger);
        EncryptedLogger utility;
        m_Sources.OpenUtility(utility);
        clear(utility.m_Logger);
        RefreshLogging();
        // utility, remote and main are closed here in that order, then the hold is released.
    }
    if (busy && m_TableView != nullptr)
        m_TableView->ShowAlert(QString::fromLatin1(kClearBusyText), QString());
    return !busy;
}

void LoggingTableViewController::SetSearchString(const QString& text)
{
    m_SearchText = text;
    if (!m_Rows.Empty() && !m_Columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

void LoggingTableViewController::SelectNextMatchingSearch()
{
    const int rows = rowCount();
    const int selected = m_TableView != nullptr ? m_TableView->SelectedRow() : -1;
    const auto matches = [this](int row) {
        return !m_SearchText.isEmpty() && m_Rows.MessageContains(static_cast<std::size_t>(row), m_SearchText);
    };
    int found = -1;
    for (int r = selected + 1; r < rows && found < 0; ++r)
        if (matches(r)) found = r;
    for (int r = 0; r <= selected && r < rows && found < 0; ++r)
        if (matches(r)) found = r;
    if (m_TableView == nullptr) return;
    if (found >= 0)
        m_TableView->ScrollToAndSelectRow(found);
    else
        m_TableView->ShowAlert(QStringLiteral("Search Error:"), m_SearchText + QStringLiteral(" not found"));
}

bool LoggingTableViewController::SaveLoggingToURL(const QString& path)
{
    return LogArchiveExport(m_Sources).Save(path);
}

LoggingTableViewController::RowColours LoggingTableViewController::ColoursOfRow(int row) const
{
    const auto r = static_cast<std::size_t>(row);
    RowColours colours;
    const int type = m_Rows.TypeOfLogging(r);
    if (type == 1) colours.background = NamedColour::Yellow;
    colours.text = type == 1 || type == 2 ? NamedColour::Black : NamedColour::Gray;
    if (m_SearchText.size() >= kMinimumMarkLength) {
        if (m_Rows.MessageContains(r, m_SearchText)) {
            colours.background = NamedColour::Red;
            if (colours.text == NamedColour::Gray) colours.text = NamedColour::LightGray;
        } else if (m_Rows.ThreadIdContains(r, m_SearchText)) {
            colours.text = NamedColour::Red;
        }
    }
    return colours;
}

int LoggingTableViewController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_Rows.Size());
}

int LoggingTableViewController::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_Columns.size());
}

QVariant LoggingTableViewController::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_Rows.Value(static_cast<std::size_t>(index.row()), m_Columns[index.column()]);
    case Qt::BackgroundRole: {
        const auto background = ColoursOfRow(index.row()).background;
        return background ? QVariant::fromValue(*background) : QVariant();
    }
    case Qt::ForegroundRole:
        return QVariant::fromValue(ColoursOfRow(index.row()).text);
    default:
        return {};
    }
}

QVariant LoggingTableViewController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= m_Columns.size()) return {};
    return TitleOf(m_Columns[section]);
}

} // namespace HVX::LogViewer
