// LoggingDisplayWindowController: File > Open from Store, read off the window's thread.
#include "LogViewer/App/LoggingDisplayWindowController.h"

#include "LogViewer/App/StoreOpenDialog.h"
#include "ui_LoggingDisplayWindowController.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace HVX::LogViewer::App {

// Has to run once before OpenFromStore, which uses the label and button without a null check. Both
// stay hidden until a read starts, and the connections made here serve every later read.
void LoggingDisplayWindowController::BuildStoreProgress()
{
    m_StoreProgress = new QLabel(this);
    m_StoreProgress->setObjectName(QStringLiteral("storeProgress"));
    m_StoreCancel = new QPushButton(tr("Cancel"), this);
    m_StoreCancel->setObjectName(QStringLiteral("storeCancel"));
    m_StoreCancel->setAccessibleName(tr("Cancel reading the store"));
    m_StoreCancel->setToolTip(tr("Stop reading the store; what the window shows stays"));
    for (QWidget* w : {static_cast<QWidget*>(m_StoreProgress), static_cast<QWidget*>(m_StoreCancel)}) {
        statusBar()->addPermanentWidget(w);
        w->hide();
    }
    connect(m_StoreCancel, &QPushButton::clicked, this, &LoggingDisplayWindowController::CancelStoreRead);
    // The reader's count is polled five times a second while a read runs, so the text's update
    // rate does not depend on how fast entries arrive.
    m_StoreProgressTimer.setInterval(200);
    connect(&m_StoreProgressTimer, &QTimer::timeout, this, &LoggingDisplayWindowController::UpdateStoreProgress);
    connect(&m_StoreReader, &Model::StoreLogReader::finished, this, &LoggingDisplayWindowController::StoreReadFinished);
}

void LoggingDisplayWindowController::ShowStoreDialog()
{
    auto* dialog = new StoreOpenDialog(m_Settings, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { OpenFromStore(dialog->Request()); });
    dialog->open();
    // Stations are listed at once only when the dialog comes up with a connection already filled
    // in.
    if (!dialog->ConnectionField()->text().isEmpty()) dialog->ListStations();
}

bool LoggingDisplayWindowController::OpenFromStore(const Model::StoreRequest& request)
{
    // A refused start returns before any widget is touched, so the progress of the read already
    // running stays as it is.
    if (!m_StoreReader.Start(request)) {
        statusBar()->showMessage(tr("The store is being read already; cancel that first"), 5000);
        return false;
    }
    if (QAction* open = findChild<QAction*>(QStringLiteral("actionOpenFromStore"))) open->setEnabled(false);
    // CancelStoreRead disables the button, so a read that follows a cancelled one has to enable it
    // again.
    m_StoreCancel->setEnabled(true);
    // Sets the text before the label is shown; otherwise the last text of an earlier read would
    // appear until the first timer tick.
    UpdateStoreProgress();
    m_StoreProgress->show();
    m_StoreCancel->show();
    m_StoreProgressTimer.start();
    return true;
}

QString LoggingDisplayWindowController::StoreProgressText() const
{
    return m_StoreReader.IsRunning() ? m_StoreProgress->text() : QString();
}

void LoggingDisplayWindowController::UpdateStoreProgress()
{
    // tr() takes its %n count as an int, so the 64-bit count is capped first: 3,000,000,000
    // entries show as 2147483647 instead of wrapping to a negative number.
    const auto entries = static_cast<int>(std::min<std::uint64_t>(m_StoreReader.EntriesRead(), INT32_MAX));
    const QString station = m_StoreReader.Request().station;
    // Without a loaded translation Qt fills in %n but does not choose a plural form, hence the
    // separate text for 1.
    m_StoreProgress->setText(entries == 1 ? tr("Reading %1 from the store: %n entry", nullptr, entries).arg(station)
                                          : tr("Reading %1 from the store: %n entries", nullptr, entries).arg(station));
}

void LoggingDisplayWindowController::CancelStoreRead()
{
    if (!m_StoreReader.IsRunning()) return;
    m_StoreCancel->setEnabled(false);
    m_StoreProgress->setText(tr("Cancelling the read of the store…"));
    m_StoreReader.Cancel();
}

// Puts the progress widgets away for every outcome. cancelled is tested before ok, so a cancelled
// read gets the status note and not the error message, whatever ok says.
void LoggingDisplayWindowController::StoreReadFinished(bool ok, bool cancelled, const QString& error)
{
    m_StoreProgressTimer.stop();
    m_StoreProgress->hide();
    m_StoreCancel->hide();
    if (QAction* open = findChild<QAction*>(QStringLiteral("actionOpenFromStore"))) open->setEnabled(true);
    if (cancelled) {
        statusBar()->showMessage(tr("Reading the store was cancelled; the window shows what it showed before"), 8000);
        return;
    }
    if (!ok) {
        ShowFileMessage(error);
        return;
    }
    ShowStoreLogs(m_StoreReader.Request(), m_StoreReader.TakeLogs());
}

void LoggingDisplayWindowController::ShowStoreLogs(const Model::StoreRequest& request, Model::FileLogs logs)
{
    m_Follow->setChecked(false);
    const bool source = m_Controller.ColumnIdentifiers().contains(QLatin1StringView(Model::LoggingTableViewController::kSourceColumn));
    if (source) {
        // The header's state is saved while the source column is still there; after the column
        // change it would describe the other layout.
        SaveHeaderState();
        m_Controller.SetColumnIdentifiers(m_Ui->tableView->property("columnIdentifiers").toStringList());
        RestoreHeaderState();
    }
    // Taken before the move below, after which the container's size can no longer be relied on.
    const auto count = logs.logs.size();
    m_Controller.ShowFileLogs(std::move(logs.logs), logs.names, logs.stations);
    // A station's logs keep their marks by station, whatever the range read.
    m_OpenFiles = QStringList{QStringLiteral("store"), request.connection, request.station};
    m_MarkKeeping.Show(LogIdentity());
    RebuildLogSelector();
    // A station's logs show merged by time, each row named with its station and log.
    if (count > 1) {
        // The merged view is the selector's last entry, so the selector must be rebuilt before
        // this: with 4 entries, index 3 is chosen.
        ChooseLog(m_LogSelector->count() - 1);
        RebuildLogSelector();
    }
    ShowFileMessage(logs.problems.join(u'\n'));
    UpdateTitle();
    // Comes last because ChooseLog above can change which rows the table holds.
    m_Ui->tableView->scrollToBottom();
}

} // namespace HVX::LogViewer::App
