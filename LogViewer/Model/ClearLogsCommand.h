#pragma once

#include <QString>

#include <functional>

namespace HVX::LogViewer::Model {

class LogSources;
class LoggingTableView;

// Empties the main, remote and utility logs of sources. The logs stay held (no writer starts
// a new entry) and open until the given refresh has read them again, so that what is shown
// is the emptied logs. Main thread only.
class ClearLogsCommand {
public:
    // Shown when a clear gave up because a writer never left the log.
    static constexpr const char* kBusyText = "The log is busy: a writer did not finish; it was not cleared.";

    // view shows the alert (may be null); both must outlive the command.
    ClearLogsCommand(LogSources& sources, LoggingTableView* view) : m_Sources(sources), m_View(view) {}

    // False, after the alert kBusyText, when a log kept its entries because a writer never
    // left it; a log that is not there is skipped. refresh runs in either case.
    bool Run(const std::function<void()>& refresh);

private:
    LogSources& m_Sources;
    LoggingTableView* m_View;
};

} // namespace HVX::LogViewer::Model
