#pragma once

// The console's window, laid out by ZeraWindow.ui: the widgets behind ConsoleView. Buttons are
// wired to the controller's actions once it is attached; closing asks the controller first.

#include "TavrinConsole/ConsoleView.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class ZeraWindow;
}
class QAbstractButton;
class QLabel;

namespace HVX::TavrinConsole {

class ZeraWindowController;

class ZeraWindow : public QMainWindow, public HVX::TavrinConsole::ConsoleView {
    Q_OBJECT

public:
    explicit ZeraWindow(QWidget* parent = nullptr);
    ~ZeraWindow() override;

    // The controller must outlive the window's last close; it is not owned.
    void Attach(ZeraWindowController* controller);

    void SetButtonEnabled(HVX::TavrinConsole::StateButton button, bool enabled) override;
    void SetStateText(const QString& text) override;
    void SetMicrText(const QString& text) override;
    void SetOcrText(const QString& text) override;
    QString EndorseText() const override;
    QString FeedCountText() const override;
    void SetFeedCountText(const QString& text) override;
    bool IsRadioOn(HVX::TavrinConsole::FeedRadio radio) const override;
    void ShowImage(HVX::TavrinConsole::ImageSlot slot, const QImage& image) override;
    void ShowAlert(const QString& text) override;
    void SetFailureText(const QString& text) override;

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAbstractButton* Button(HVX::TavrinConsole::StateButton button) const;
    // After a state update: focus that was on a state button goes to the next one offered.
    void KeepFocusUseful();

    std::unique_ptr<Ui::ZeraWindow> m_Ui;
    ZeraWindowController* m_Controller = nullptr;
    QLabel* m_Failure = nullptr; // owned by the window
    bool m_FocusCheckPending = false;
    bool m_FocusWithButtons = false; // a state button had the focus when it was disabled
};

} // namespace HVX::TavrinConsole
