#pragma once

// The console window's logic: owns the scanner library binding, drives the scanner with the
// button actions, follows its events and has each item's images shown and saved.
//
// Ownership: the controller owns the binding from construction until WindowWillClose (or its
// own destruction); the view must outlive the controller. Construction makes the controller
// the process's globalMainWindow and registers globalTavrinCallBack with the library.
//
// Threads: every member runs on the main thread, the thread the controller was created on.
// Library events reach it through Hop(), from whatever thread the library raises them on.

#include "TavrinConsole/ConsoleView.h"
#include "TavrinConsole/EventHop.h"
#include "TavrinConsole/ScannerButtons.h"
#include "TavrinConsole/TavrinDllClass.h"

#include <QObject>

#include <memory>
#include <set>
#include <string>

namespace HVX::TavrinConsole {

class ZeraWindowController : public QObject {
    Q_OBJECT

public:
    // tavrin may hold no library; the console then offers start-up, which only logs an error
    // and shows it in the window's status line (as it shows every failed library call).
    ZeraWindowController(HVX::TavrinConsole::ConsoleView& view, std::unique_ptr<TavrinDllClass> tavrin,
                         QObject* parent = nullptr);
    ~ZeraWindowController() override;

    // The folder whose "ZeraImages" subfolder receives the saved images (HOME by default).
    void SetHomeDirectory(const std::string& home) { m_HomeDirectory = home; }
    std::string ImageDirectory() const { return m_HomeDirectory + "/ZeraImages/"; }

    TavrinDllClass* Tavrin() const { return m_Tavrin.get(); }
    HVX::TavrinConsole::EventHop& Hop() { return m_Hop; }
    int FeedTypeValue() const { return m_FeedType; }
    bool IsButtonEnabled(HVX::TavrinConsole::StateButton button) const { return m_Enabled.count(button) != 0; }

    void AwakeFromNib();
    void DisableAllBtns();
    void UpdateStateForAllBtns();

    // Button actions.
    void StartUpTavrin();
    void ShutDownTavrin();
    void EnableOptionsTavrin();
    void StartFeedingTavrin();
    void StopFeedingTavrin();
    void PrepareToChangeOptions();
    void FeedType();

    // Event dispatch: codes 0, 6, 13, 14 and 19; every other code is ignored.
    void TavrinCallBack(long long code, unsigned long long data);
    void CBTavrinNewState(unsigned long long data);
    void CBTavrinInExceptionState();
    void CBTavrinSetItemOutput(unsigned long long data);
    void CBTavrinItemInPocket(unsigned long long data);
    void CBTavrinReadyToSetEndorsement(unsigned long long data);

    // Shows one image; false (view unchanged) when the library has none.
    bool SetImageDisplay(HVX::TavrinConsole::ImageSlot slot, int side, int colour);
    // Has the library save one image under a name from side, colour, item and format. Always true.
    bool SaveImageID(int item, int side, int colour, const std::string& directory);

    // True when the window may close (state 0, or -1 without a library); otherwise shows the
    // alert naming the state and returns false.
    bool WindowShouldClose();
    // Destroys the binding: shut-down entry point, then unload.
    void WindowWillClose();

    static QString CloseRefusalText(const std::string& stateText);

signals:
    // After a new-state event has updated the buttons, with the state they were set for.
    void NewStateHandled(long state);
    void ItemHandled(int item);

private:
    void Enable(HVX::TavrinConsole::StateButton button);
    void ReleaseTavrin();
    // Shows what failed in the window's status line, with why the library call made just
    // before did not succeed.
    void ReportFailure(const QString& what, TavrinDllClass::EntryPoint entryPoint);
    QString WhyNotLoaded() const;
    QString WhyCallFailed(TavrinDllClass::EntryPoint entryPoint);

    HVX::TavrinConsole::ConsoleView& m_View;
    std::unique_ptr<TavrinDllClass> m_Tavrin;
    int m_FeedType = 0;
    long m_LastState = -1;
    std::set<HVX::TavrinConsole::StateButton> m_Enabled;
    std::string m_HomeDirectory;
    // Why the current item's image folder could not be made; empty when it is there.
    QString m_ImageFolderProblem;
    HVX::TavrinConsole::EventHop m_Hop;
};

} // namespace HVX::TavrinConsole
