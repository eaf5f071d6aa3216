/*
 * Loads up to two translators for a locale, installs those that loaded and takes them out again on
 * destruction.
 */
#include "QtSupport/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace HVX::QtSupport {

Translations::Translations(const QString& stem, const QLocale& locale)
{
    // English is the source language: nothing to load for it.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) return;
    m_HaveQt = m_Qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_HaveQt) QCoreApplication::installTranslator(&m_Qt);
    // Installed after Qt's, so it is searched first: Qt asks the latest installed translator
    // before older ones.
    m_HaveOwn = m_Own.load(locale, stem, QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (m_HaveOwn) QCoreApplication::installTranslator(&m_Own);
}

Translations::~Translations()
{
    // Both flags stay false for English, so nothing is removed then.
    if (m_HaveOwn) QCoreApplication::removeTranslator(&m_Own);
    if (m_HaveQt) QCoreApplication::removeTranslator(&m_Qt);
}

} // namespace HVX::QtSupport
