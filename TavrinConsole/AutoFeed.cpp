#include "TavrinConsole/AutoFeed.h"

#include <iostream>
#include <string>

namespace HVX::TavrinConsole {
namespace {

// Without these the run could only wait for events that never come.
constexpr TavrinDllClass::EntryPoint kNeededEntryPoints[] = {
    TavrinDllClass::kSetMsgHandler,
    TavrinDllClass::kGetState,
    TavrinDllClass::kStartUp,
    TavrinDllClass::kEnableOptions,
    TavrinDllClass::kStartFeeding,
    TavrinDllClass::kShutDown,
};

// Joins the names of all absent functions with commas, so one message reports them together; empty
// means nothing is missing.
std::string MissingEntryPoints(const TavrinDllClass& tavrin)
{
    std::string missing;
    for (const auto entryPoint : kNeededEntryPoints)
        if (!tavrin.HasEntryPoint(entryPoint))
            missing += (missing.empty() ? "" : ", ") + std::string(TavrinDllClass::EntryPointName(entryPoint));
    return missing;
}

} // namespace

AutoFeed::AutoFeed(ZeraWindowController& controller, ConsoleView& view, int items, std::function<void()> closeWindow,
                   QObject* parent)
    : QObject(parent), m_Controller(controller), m_View(view), m_Items(items), m_CloseWindow(std::move(closeWindow))
{
    m_Idle.setSingleShot(true);
    m_Idle.setInterval(kIdleTimeout);
    connect(&m_Idle, &QTimer::timeout, this, [this] {
        std::cerr << "TavrinConsole: no scanner event for " << kIdleTimeout / 1000 << " s; auto-feed gives up" << std::endl;
        Finish(2);
    });
    connect(&m_Controller, &ZeraWindowController::NewStateHandled, this, [this](long state) {
        // Remembered because the Feeding phase may not move on to shutdown until this state has
        // been seen.
        if (state == 5) m_FeedingSeen = true;
        m_Idle.start();
        ScheduleStep();
    });
    connect(&m_Controller, &ZeraWindowController::ItemHandled, this, [this](int) {
        // Items feed the closing report and keep the timer from firing; they do not advance the
        // phase.
        ++m_ItemsHandled;
        m_Idle.start();
    });
}

void AutoFeed::Start()
{
    if (m_Controller.Tavrin() == nullptr || !m_Controller.Tavrin()->ApiLoaded()) {
        const std::string reason = m_Controller.Tavrin() != nullptr ? m_Controller.Tavrin()->LoadError() : std::string();
        std::cerr << "TavrinConsole: the scanner library could not be loaded" << (reason.empty() ? "" : " (" + reason + ")")
                  << "; auto-feed cannot run" << std::endl;
        // Start may run before the event loop, where an exit asked for now would be lost.
        QTimer::singleShot(0, this, [this] { Finish(1); });
        return;
    }
    if (const std::string missing = MissingEntryPoints(*m_Controller.Tavrin()); !missing.empty()) {
        std::cerr << "TavrinConsole: the scanner library lacks " << missing << "; auto-feed cannot run" << std::endl;
        QTimer::singleShot(0, this, [this] { Finish(1); });
        return;
    }
    m_Idle.start();
    ScheduleStep();
}

void AutoFeed::ScheduleStep()
{
    QTimer::singleShot(0, this, [this] { Step(); });
}

void AutoFeed::Step()
{
    switch (m_Phase) {
    case Phase::StartUp:
        if (m_Controller.IsButtonEnabled(StateButton::StartUp)) {
            // The phase moves on before the command is issued, so a later step cannot issue it
            // twice. If the button is still disabled, nothing changes and the next state tries
            // again.
            m_Phase = Phase::EnableOptions;
            m_Controller.StartUpTavrin();
        }
        break;
    case Phase::EnableOptions:
        if (m_Controller.IsButtonEnabled(StateButton::EnableOptions)) {
            m_Phase = Phase::StartFeeding;
            m_Controller.EnableOptionsTavrin();
        }
        break;
    case Phase::StartFeeding:
        if (m_Controller.IsButtonEnabled(StateButton::StartFeeding)) {
            m_Phase = Phase::Feeding;
            m_View.SetFeedCountText(QString::number(m_Items));
            m_Controller.StartFeedingTavrin();
        }
        break;
    case Phase::Feeding:
        // An enabled button alone is not enough: without the flag, a step arriving before feeding
        // was seen could shut the run down too early.
        if (m_FeedingSeen && m_Controller.IsButtonEnabled(StateButton::ShutDown)) {
            m_Phase = Phase::ShutDown;
            m_Controller.ShutDownTavrin();
        }
        break;
    case Phase::ShutDown:
        // Start-up being available again is taken as the sign that the shutdown has completed.
        if (m_Controller.IsButtonEnabled(StateButton::StartUp)) {
            m_Phase = Phase::Close;
            m_Idle.stop();
            std::cout << "Auto-feed: " << m_ItemsHandled << (m_ItemsHandled == 1 ? " item" : " items") << " handled"
                      << std::endl;
            Finish(0);
        }
        break;
    case Phase::Close:
    case Phase::Done: break;
    }
}

void AutoFeed::Finish(int exitCode)
{
    // The first result wins; a timeout or queued call arriving later is ignored, and steps still
    // queued do nothing in Done.
    if (m_Phase == Phase::Done) return;
    m_Phase = Phase::Done;
    m_Idle.stop();
    if (exitCode == 0 && m_CloseWindow) m_CloseWindow();
    emit Finished(exitCode);
}

} // namespace HVX::TavrinConsole
