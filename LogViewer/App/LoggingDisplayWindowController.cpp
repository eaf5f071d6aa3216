#include "LogViewer/App/LoggingDisplayWindowController.h"

#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "ui_LoggingDisplayWindowController.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>

#include <chrono>

namespace HVX::LogViewer {
namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");

// A wait cursor for as long as a command blocks the window.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

LoggingDisplayWindowController::LoggingDisplayWindowController(LoggingTableViewController& controller,
                                                               QSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_Controller(controller), m_Settings(settings), m_Ui(std::make_unique<Ui::LoggingDisplayWindow>())
{
    m_Ui->setupUi(this);
    QTableView* table = m_Ui->tableView;

    const QStringList columns = table->property("columnIdentifiers").toStringList();
    if (!columns.isEmpty()) m_Controller.SetColumnIdentifiers(columns);
    m_Proxy.setSourceModel(&m_Controller);
    table->setModel(&m_Proxy);

    // Smooth on a million rows: one fixed row height and fixed column widths, so the view
    // never measures rows or contents.
    QHeaderView* rows = table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(table->fontMetrics().height() + 4);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics metrics = table->fontMetrics();
    for (int c = 0; c < m_Controller.columnCount(); ++c) {
        const QString id = m_Controller.ColumnIdentifiers()[c];
        const char* sample = id == QLatin1StringView(LineOfLogging::kTime)            ? "0000/00/00 00:00:00.000  "
                             : id == QLatin1StringView(LineOfLogging::kTypeOfLogging) ? "0000000000"
                             : id == QLatin1StringView(LineOfLogging::kThreadId)      ? "0x0000000000000000  "
                                                                                       : nullptr;
        if (sample != nullptr) header->resizeSection(c, metrics.horizontalAdvance(QLatin1StringView(sample)) + 12);
    }

    m_TableAdapter = std::make_unique<QtLoggingTableView>(*table, *this);
    m_Controller.SetTableView(m_TableAdapter.get());

    m_RowCount = new QLabel(this);
    statusBar()->addWidget(m_RowCount);
    connect(&m_Controller, &QAbstractItemModel::modelReset, this, &LoggingDisplayWindowController::UpdateRowCount);
    connect(&m_Controller, &QAbstractItemModel::rowsInserted, this, &LoggingDisplayWindowController::UpdateRowCount);
    connect(&m_Controller, &QAbstractItemModel::rowsRemoved, this, &LoggingDisplayWindowController::UpdateRowCount);
    UpdateRowCount();

    const QByteArray geometry = m_Settings.value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
}

LoggingDisplayWindowController::~LoggingDisplayWindowController()
{
    m_Controller.SetTableView(nullptr);
}

QLineEdit* LoggingDisplayWindowController::SearchTextField() const { return m_Ui->SearchTextField; }

QTableView* LoggingDisplayWindowController::TableView() const { return m_Ui->tableView; }

QString LoggingDisplayWindowController::RowCountText() const { return m_RowCount->text(); }

void LoggingDisplayWindowController::UpdateRowCount()
{
    const int rows = m_Controller.rowCount();
    m_RowCount->setText(rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows));
}

void LoggingDisplayWindowController::RefreshLogging()
{
    BusyCursor busy;
    m_Controller.RefreshLogging();
}

void LoggingDisplayWindowController::ClearLogging()
{
    BusyCursor busy;
    m_Controller.ClearLogging();
}

void LoggingDisplayWindowController::SaveLogToFile()
{
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    auto* panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->selectFile(LogArchiveExport::ProposedFileName(now));
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        BusyCursor busy;
        m_Controller.SaveLoggingToURL(path);
    });
    panel->open();
}

void LoggingDisplayWindowController::SearchBtn() { m_Controller.SelectNextMatchingSearch(); }

void LoggingDisplayWindowController::controlTextDidChange(const QString&)
{
    // The field's current text, whichever control sent the notice.
    m_Controller.SetSearchString(m_Ui->SearchTextField->text());
}

void LoggingDisplayWindowController::FocusSearchField()
{
    m_Ui->SearchTextField->setFocus(Qt::ShortcutFocusReason);
    m_Ui->SearchTextField->selectAll();
}

void LoggingDisplayWindowController::closeEvent(QCloseEvent* event)
{
    m_Settings.setValue(kGeometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
}

} // namespace HVX::LogViewer
