#pragma once

// A ConsoleView that only remembers what it was told, for controller tests without widgets.

#include "TavrinConsole/ConsoleView.h"

#include <QThread>

#include <map>
#include <set>
#include <vector>

namespace consoletest {

class FakeConsoleView : public HVX::TavrinConsole::ConsoleView {
public:
    void SetButtonEnabled(HVX::TavrinConsole::StateButton button, bool enabled) override
    {
        if (enabled) m_Enabled.insert(button);
        else m_Enabled.erase(button);
    }
    void SetStateText(const QString& text) override
    {
        m_StateText = text;
        m_StateThread = QThread::currentThread();
        ++m_StateUpdates;
    }
    void SetMicrText(const QString& text) override { m_Micr = text; }
    void SetOcrText(const QString& text) override { m_Ocr = text; }
    QString EndorseText() const override { return m_Endorse; }
    QString FeedCountText() const override { return m_FeedCount; }
    void SetFeedCountText(const QString& text) override { m_FeedCount = text; }
    bool IsRadioOn(HVX::TavrinConsole::FeedRadio radio) const override { return m_Radios.count(radio) != 0; }
    void ShowImage(HVX::TavrinConsole::ImageSlot slot, const QImage& image) override { m_Images[slot] = image; }
    void ShowAlert(const QString& text) override { m_Alerts.push_back(text); }
    void SetFailureText(const QString& text) override { m_Failure = text; }

    std::set<HVX::TavrinConsole::StateButton> m_Enabled;
    QString m_StateText, m_Micr, m_Ocr, m_Endorse, m_FeedCount, m_Failure;
    QThread* m_StateThread = nullptr;
    int m_StateUpdates = 0;
    std::set<HVX::TavrinConsole::FeedRadio> m_Radios;
    std::map<HVX::TavrinConsole::ImageSlot, QImage> m_Images;
    std::vector<QString> m_Alerts;
};

} // namespace consoletest
