#pragma once

#include "LogViewer/App/LoggingDisplayWindowController.h"
#include "LogViewer/Model/LoggingTableViewController.h"

class QSettings;

namespace HVX::LogViewer::Model {
class LogSources;
}

namespace HVX::LogViewer::App {

// The application's objects: the table controller (which reads the main log once when made,
// unless files are to be shown instead: readLiveLog false) and the one window. Closing that
// window ends the application. sources and settings are not owned and must outlive this object.
class AppDelegate {
public:
    AppDelegate(Model::LogSources& sources, QSettings& settings, bool readLiveLog = true);

    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    LoggingDisplayWindowController& window() { return m_Window; }

private:
    Model::LoggingTableViewController m_Controller;
    LoggingDisplayWindowController m_Window;
};

} // namespace HVX::LogViewer::App
