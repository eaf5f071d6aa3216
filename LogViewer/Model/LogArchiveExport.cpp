#include "LogViewer/Model/LogArchiveExport.h"

#include "LogViewer/Model/SystemLog.h"
#include "Util/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace HVX::LogViewer::Model {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString Describe(const QString& path, const std::error_code& ec)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(ec.message());
}

HVX::StringFormat::TimePoint Now()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

} // namespace

LogArchiveExport::LogArchiveExport(LogSources& sources, QString zipProgram, Clock clock)
    : m_Sources(sources), m_ZipProgram(std::move(zipProgram)), m_Clock(clock ? std::move(clock) : Clock(Now))
{
}

QString LogArchiveExport::FinalArchivePath(const QString& chosenPath)
{
    const QFileInfo info(chosenPath);
    QString path = info.absoluteFilePath();
    if (!info.fileName().contains(u'.')) path += QStringLiteral(".zip");
    return path;
}

QString LogArchiveExport::ProposedFileName(HVX::StringFormat::TimePoint time)
{
    return QStringLiteral("Tavrin_") + QString::fromStdString(HVX::StringFormat::GetNumericDateStamp(time)) +
           QStringLiteral("_") + QString::fromStdString(HVX::StringFormat::GetNumericTimeStamp(time)) +
           QStringLiteral(".zip");
}

QString LogArchiveExport::StagingDirectory(const QString& folder, HVX::StringFormat::TimePoint time)
{
    return folder + QStringLiteral("/.Tavrin") + QString::fromStdString(HVX::StringFormat::GetNumericTimeStamp(time)) +
           QString::fromStdString(HVX::StringFormat::GetNumericDateStamp(time));
}

bool LogArchiveExport::Save(const QString& chosenPath)
{
    m_LastError.clear();
    const QString archive = FinalArchivePath(chosenPath);
    const QString folder = QFileInfo(archive).absolutePath();
    // Made by us under a name nobody can guess, readable by us alone: no one can plant a
    // link in it, nor between the logs and the archive.
    QByteArray pattern = QFile::encodeName(StagingDirectory(folder, m_Clock()) + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        const int error = errno;
        Fail(QStringLiteral("error creating directory: ") + QFile::decodeName(pattern) + QStringLiteral(": ") +
             QString::fromStdString(std::generic_category().message(error)));
        return false;
    }
    const QString staging = QFile::decodeName(pattern);
    const QString logs = staging + QStringLiteral("/logs");
    const QString temporary = staging + QStringLiteral("/archive.zip");

    std::error_code ec;
    bool ok = fs::create_directory(ToPath(logs), ec);
    if (!ok) Fail(QStringLiteral("error creating directory: ") + Describe(logs, ec));
    ok = ok && WriteLogs(logs) && RunZip(logs, temporary);
    if (ok) {
        // A rename replaces whatever is at the chosen name, a link included, never writing
        // through it.
        fs::rename(ToPath(temporary), ToPath(archive), ec);
        if (ec) {
            Fail(QStringLiteral("error replacing archive ") + Describe(archive, ec));
            ok = false;
        }
    }
    // A staging folder left behind holds copies of the logs: say so, though the archive may
    // be complete.
    fs::remove_all(ToPath(staging), ec);
    if (ec) WriteSystemLog(QStringLiteral("error removing directory: ") + Describe(staging, ec));
    return ok;
}

void LogArchiveExport::Fail(const QString& message)
{
    if (m_LastError.isEmpty()) m_LastError = message;
    WriteSystemLog(message);
}

namespace {

// A log that could not be opened writes nothing, and neither does an empty one: neither is a
// failure. Any other false names the file and the cause.
template <class Logger>
bool WriteLog(Logger& log, const fs::path& file, QString& error)
{
    if (!log.m_Logger.IsAttached() || log.m_Logger.WriteCurrentLogDataToFile(file.c_str())) return true;
    const int cause = errno;
    error = QStringLiteral("error writing ") + QFile::decodeName(file.c_str()) + QStringLiteral(": ") +
            QString::fromStdString(std::generic_category().message(cause));
    return false;
}

} // namespace

bool LogArchiveExport::WriteLogs(const QString& staging)
{
    const fs::path dir = ToPath(staging);
    {
        HVX::Util::AtomicFileWriter marker;
        if (!marker.Open((dir / ".Mac").string()) || !marker.Commit()) {
            Fail(QStringLiteral("error writing ") + staging + QStringLiteral("/.Mac: ") +
                 QString::fromLocal8Bit(marker.ErrorText()));
            return false;
        }
    }
    // Each logger is closed before the next one is opened.
    QString error;
    bool ok;
    {
        MainLogger main;
        m_Sources.OpenMain(main);
        ok = WriteLog(main, dir / "Tavrin.log", error);
    }
    if (ok) {
        EncryptedLogger remote;
        m_Sources.OpenRemote(remote);
        ok = WriteLog(remote, dir / "TavrinRemote.log", error);
    }
    if (ok) {
        EncryptedLogger utility;
        m_Sources.OpenUtility(utility);
        ok = WriteLog(utility, dir / "Utility.log", error);
    }
    if (!ok) Fail(error);
    return ok;
}

bool LogArchiveExport::RunZip(const QString& staging, const QString& archive)
{
    QProcess zip;
    zip.setWorkingDirectory(staging);
    zip.setProcessChannelMode(QProcess::MergedChannels);
    zip.start(m_ZipProgram, {QStringLiteral("-r"), QStringLiteral("-q"), archive, QStringLiteral("."),
                             QStringLiteral("-i"), QStringLiteral("*")});
    if (!zip.waitForStarted(-1)) {
        Fail(QStringLiteral("error starting ") + m_ZipProgram + QStringLiteral(": ") + zip.errorString());
        return false;
    }
    zip.waitForFinished(-1);
    if (zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(zip.readAll()).trimmed();
        // The exit code of a program that crashed says nothing: name the crash instead.
        const QString how = zip.exitStatus() == QProcess::NormalExit
                                ? QStringLiteral(" failed with status ") + QString::number(zip.exitCode())
                                : QStringLiteral(" failed: ") + zip.errorString();
        Fail(m_ZipProgram + how + (output.isEmpty() ? QString() : QStringLiteral(": ") + output));
        return false;
    }
    return true;
}

} // namespace HVX::LogViewer::Model
