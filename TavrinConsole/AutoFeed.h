#pragma once

// Drives the console unattended (--auto-feed N): presses, each when its button is enabled,
// start-up, enable options, start feeding with N items from the selected source, shut down
// once feeding has ended, and finally closes the window.
//
// Every step runs from the event loop after the event that made it possible has been handled,
// so the library's thread is never waiting while a step calls into the library.
// A run that sees no event for kIdleTimeout ms ends with a message and exit code 2; a console
// without a library, or with one that lacks an entry point the run needs, ends at once with
// exit code 1.

#include "TavrinConsole/ZeraWindowController.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace HVX::TavrinConsole {

class AutoFeed : public QObject {
    Q_OBJECT

public:
    static constexpr int kIdleTimeout = 60000;

    // closeWindow asks the window to close, as the user would.
    AutoFeed(ZeraWindowController& controller, ConsoleView& view, int items, std::function<void()> closeWindow,
             QObject* parent = nullptr);

    void Start();
    int ItemsHandled() const { return m_ItemsHandled; }

signals:
    // The run has ended; 0 when every step was done.
    void Finished(int exitCode);

private:
    enum class Phase { StartUp,
                       EnableOptions,
                       StartFeeding,
                       Feeding,
                       ShutDown,
                       Close,
                       Done };

    void Step();
    void ScheduleStep();
    void Finish(int exitCode);

    ZeraWindowController& m_Controller;
    ConsoleView& m_View;
    int m_Items;
    std::function<void()> m_CloseWindow;
    Phase m_Phase = Phase::StartUp;
    bool m_FeedingSeen = false;
    int m_ItemsHandled = 0;
    QTimer m_Idle;
};

} // namespace HVX::TavrinConsole
