// LoggingDisplayWindowController: File > Open with Keys.
#include "LogViewer/App/LoggingDisplayWindowController.h"

#include "LogViewer/App/OpenWithKeysDialog.h"

#include <QStatusBar>

namespace HVX::LogViewer::App {

void LoggingDisplayWindowController::ShowOpenWithKeysDialog()
{
    // The file shown, with the keys it was opened with, as a start.
    const QString file = m_OpenFiles.size() == 1 && m_OpenFiles[0] != QLatin1StringView("store") ? m_OpenFiles[0] : QString();
    auto* dialog = new OpenWithKeysDialog(file, m_FileKeys.For(file).value_or(Model::GivenKeys{}), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { OpenFilesWithKeys({dialog->File()}, dialog->Keys()); });
    dialog->open();
}

bool LoggingDisplayWindowController::OpenFilesWithKeys(const QStringList& paths, const Model::GivenKeys& keys)
{
    if (!OpenFilesWith(paths, &keys)) return false;
    // Remembered for the files that could be read (m_OpenFiles: their absolute paths).
    bool saved = true;
    for (const QString& path : m_OpenFiles) saved = m_FileKeys.Remember(path, keys) && saved;
    if (!saved) ReportSettingsNotSaved(tr("The keys used"));
    else statusBar()->showMessage(keys.settingsFile.isEmpty() ? tr("The key typed in is kept for this run only")
                                                              : tr("Opened with the keys of %1").arg(keys.settingsFile),
                                  8000);
    return true;
}

} // namespace HVX::LogViewer::App
