#pragma once

#include <QString>

namespace HVX::LogViewer::Model {

class LogSources;
class LoggingTableView;

// Saves the main, remote and utility logs of sources as one zip archive (see
// LogArchiveExport), saying at the view what failed. Main thread only.
class ExportLogsCommand {
public:
    static constexpr const char* kFailedText = "The logs could not be exported.";

    // view shows the alert (may be null); both must outlive the command.
    ExportLogsCommand(LogSources& sources, LoggingTableView* view) : m_Sources(sources), m_View(view) {}

    // True on success; otherwise the alert kFailedText, with what failed (file and cause)
    // as its detail.
    bool Run(const QString& path);

private:
    LogSources& m_Sources;
    LoggingTableView* m_View;
};

} // namespace HVX::LogViewer::Model
