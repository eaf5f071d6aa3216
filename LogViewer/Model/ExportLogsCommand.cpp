/*
 * Leaves the saving to a LogArchiveExport made for this one run and turns its failure into an
 * alert where there is a view.
 */
#include "LogViewer/Model/ExportLogsCommand.h"

#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LoggingTableView.h"

namespace HVX::LogViewer::Model {

bool ExportLogsCommand::Run(const QString& path)
{
    LogArchiveExport archive(m_Sources);
    if (archive.Save(path)) return true;
    if (m_View != nullptr) m_View->ShowAlert(QString::fromLatin1(kFailedText), archive.LastError());
    return false;
}

} // namespace HVX::LogViewer::Model
