/*
 * Looks up and stores keys by absolute file path, trying this run's map before the stored lines.
 * Remember clears a file's entry in one place when it writes the other, so the latest choice wins.
 */
#include "LogViewer/App/FileKeyMemory.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace HVX::LogViewer::App {

namespace {

// One "file<TAB>settings file" line per file, the latest first.
const QString kKeysKey = QStringLiteral("files/keys");
constexpr qsizetype kMostFiles = 64;
constexpr QChar kSeparator = u'\t';

QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

FileKeyMemory::FileKeyMemory(QSettings& settings) : m_Settings(settings) {}

std::optional<Model::GivenKeys> FileKeyMemory::For(const QString& path) const
{
    const QString file = Absolute(path);
    if (const auto typed = m_ThisRun.find(file); typed != m_ThisRun.end()) return typed->second;
    for (const QString& line : m_Settings.value(kKeysKey).toStringList()) {
        const qsizetype tab = line.indexOf(kSeparator);
        // For "/a/x.log<TAB>/k.ini" tab is 8: the first 8 characters are the file, the rest from 9
        // its settings file. Lines without a tab are skipped.
        if (tab > 0 && line.left(tab) == file) {
            Model::GivenKeys keys;
            keys.settingsFile = line.mid(tab + 1);
            return keys;
        }
    }
    return std::nullopt;
}

bool FileKeyMemory::Remember(const QString& path, const Model::GivenKeys& keys)
{
    const QString file = Absolute(path);
    QStringList lines = m_Settings.value(kKeysKey).toStringList();
    // The separator in the prefix keeps "/a/x" from removing the line of "/a/x.log".
    lines.removeIf([&](const QString& line) { return line.startsWith(file + kSeparator); });
    if (keys.settingsFile.isEmpty()) {
        // Typed halves are kept for this run only; a settings file remembered before gives way.
        m_ThisRun[file] = keys;
    } else {
        m_ThisRun.erase(file);
        lines.prepend(file + kSeparator + Absolute(keys.settingsFile));
        while (lines.size() > kMostFiles) lines.removeLast();
    }
    m_Settings.setValue(kKeysKey, lines);
    // Writes now, so that status reflects this save.
    m_Settings.sync();
    return m_Settings.status() == QSettings::NoError;
}

} // namespace HVX::LogViewer::App
