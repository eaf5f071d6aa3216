#pragma once

#include <QLocale>
#include <QTranslator>

namespace HVX::LogViewer {

// The window's texts in a language: Qt's own translations (its dialogs and buttons) and the
// viewer's, installed into the application for as long as this object lives. Texts that other
// programs or people read as they stand (alerts named so, messages written to the system log)
// are not translated. Needs the application object.
class Translations {
public:
    explicit Translations(const QLocale& locale = QLocale());
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether a translation of the viewer's own was found for the language.
    bool HaveOwn() const { return m_HaveOwn; }

private:
    QTranslator m_Qt;
    QTranslator m_Own;
    bool m_HaveQt = false;
    bool m_HaveOwn = false;
};

} // namespace HVX::LogViewer
