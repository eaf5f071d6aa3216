// LoggingDisplayWindowController: File > Open from Store.
#include "LogViewer/App/LoggingDisplayWindowController.h"

#include "LogViewer/App/StoreOpenDialog.h"
#include "ui_LoggingDisplayWindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>

namespace HVX::LogViewer {

void LoggingDisplayWindowController::ShowStoreDialog()
{
    auto* dialog = new StoreOpenDialog(m_Settings, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { OpenFromStore(dialog->Request()); });
    dialog->open();
    if (!dialog->ConnectionField()->text().isEmpty()) dialog->ListStations();
}

bool LoggingDisplayWindowController::OpenFromStore(const StoreRequest& request)
{
    FileLogs logs;
    QString error;
    bool read = false;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        read = ReadStoreLogs(request, logs, error);
        QGuiApplication::restoreOverrideCursor();
    }
    if (!read) {
        ShowFileMessage(error);
        return false;
    }
    m_Follow->setChecked(false);
    const bool source = m_Controller.ColumnIdentifiers().contains(QLatin1StringView(LoggingTableViewController::kSourceColumn));
    if (source) {
        SaveHeaderState();
        m_Controller.SetColumnIdentifiers(m_Ui->tableView->property("columnIdentifiers").toStringList());
        RestoreHeaderState();
    }
    const auto count = logs.logs.size();
    m_Controller.ShowFileLogs(std::move(logs.logs), logs.names, logs.stations);
    // A station's logs keep their marks by station, whatever the range read.
    m_OpenFiles = QStringList{QStringLiteral("store"), request.connection, request.station};
    m_MarkKeeping.Show(LogIdentity());
    RebuildLogSelector();
    // A station's logs show merged by time, each row named with its station and log.
    if (count > 1) {
        ChooseLog(m_LogSelector->count() - 1);
        RebuildLogSelector();
    }
    ShowFileMessage(logs.problems.join(u'\n'));
    UpdateTitle();
    m_Ui->tableView->scrollToBottom();
    return true;
}

} // namespace HVX::LogViewer
