#pragma once

// Reads a zip archive back with the unzip program.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>

namespace hvxtest {

// The entry names of a zip archive, read back with unzip; sorted.
inline QStringList ZipEntries(const std::filesystem::path& archive)
{
    QProcess unzip;
    unzip.start("unzip", {"-Z1", QString::fromStdString(archive.string())});
    if (!unzip.waitForFinished(-1) || unzip.exitCode() != 0) return {"<unzip failed>"};
    QStringList names = QString::fromLocal8Bit(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

inline QString ZipMember(const std::filesystem::path& archive, const QString& name)
{
    QProcess unzip;
    unzip.start("unzip", {"-p", QString::fromStdString(archive.string()), name});
    unzip.waitForFinished(-1);
    return QString::fromLocal8Bit(unzip.readAllStandardOutput());
}

} // namespace hvxtest
