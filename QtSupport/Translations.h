#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace HVX::QtSupport {

// A program's window texts in a language: Qt's own translations (its dialogs and buttons) and
// the program's, the resource ":/i18n/" + stem + "_" + language + ".qm", installed into the
// application for as long as this object lives. Texts that other programs or people read as
// they stand (alerts named so, messages to the system log, call logs) are not translated.
// Needs the application object.
class Translations {
public:
    explicit Translations(const QString& stem, const QLocale& locale = QLocale());
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether a translation of the program's own was found for the language.
    bool HaveOwn() const { return m_HaveOwn; }

private:
    QTranslator m_Qt;
    QTranslator m_Own;
    bool m_HaveQt = false;
    bool m_HaveOwn = false;
};

} // namespace HVX::QtSupport
