#pragma once

// The application's start and end: builds the window, its controller with the scanner library
// binding, and (with --auto-feed N) the unattended driver; quits when the window has closed.

#include <QObject>
#include <QStringList>

#include <memory>

namespace HVX::TavrinConsole {

class ZeraWindow;
class ZeraWindowController;
class AutoFeed;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate();
    ~AppDelegate() override;

    // Parses the arguments, shows the window and runs the event loop; returns the exit code.
    int Run(const QStringList& arguments);

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

private:
    std::unique_ptr<ZeraWindow> _window;
    std::unique_ptr<ZeraWindowController> m_Controller;
    std::unique_ptr<HVX::TavrinConsole::AutoFeed> m_AutoFeed;
};

} // namespace HVX::TavrinConsole
