#pragma once

#include <QLocale>
#include <QTranslator>

namespace HVX::TavrinConsole {

// The window's texts in a language: Qt's own translations (its dialogs and buttons) and the
// viewer's, installed into the application for as long as this object lives. Texts that other
// programs or people read as they stand (the alert named so, the call log on standard output)
// are not translated. Needs the application object.
class ConsoleTranslations {
public:
    explicit ConsoleTranslations(const QLocale& locale = QLocale());
    ~ConsoleTranslations();
    ConsoleTranslations(const ConsoleTranslations&) = delete;
    ConsoleTranslations& operator=(const ConsoleTranslations&) = delete;

    // Whether a translation of the console's own was found for the language.
    bool HaveOwn() const { return m_HaveOwn; }

private:
    QTranslator m_Qt;
    QTranslator m_Own;
    bool m_HaveQt = false;
    bool m_HaveOwn = false;
};

} // namespace HVX::TavrinConsole
