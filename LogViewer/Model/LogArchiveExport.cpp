#include "LogViewer/Model/LogArchiveExport.h"

#include "LogViewer/Model/SystemLog.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace HVX::LogViewer {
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
    const QString archive = FinalArchivePath(chosenPath);
    const QString folder = QFileInfo(archive).absolutePath();
    const QString staging = StagingDirectory(folder, m_Clock());
    const QString temporary = staging + QStringLiteral(".zip");

    std::error_code ec;
    fs::create_directories(ToPath(staging), ec);
    if (ec) {
        SystemLog::Current().Write(QStringLiteral("error creating directory: ") + Describe(staging, ec));
        return false;
    }

    bool ok = WriteLogs(staging);
    // A leftover of an export that was killed would make zip update it instead of writing anew.
    fs::remove(ToPath(temporary), ec);
    ok = ok && RunZip(staging, temporary);
    if (ok) {
        fs::rename(ToPath(temporary), ToPath(archive), ec);
        if (ec) {
            SystemLog::Current().Write(QStringLiteral("error replacing archive ") + Describe(archive, ec));
            ok = false;
        }
    }
    if (!ok) fs::remove(ToPath(temporary), ec);
    fs::remove_all(ToPath(staging), ec);
    return ok;
}

bool LogArchiveExport::WriteLogs(const QString& staging)
{
    const fs::path dir = ToPath(staging);
    {
        std::ofstream marker(dir / ".Mac");
        if (!marker) {
            SystemLog::Current().Write(QStringLiteral("error writing ") + staging + QStringLiteral("/.Mac"));
            return false;
        }
    }
    // Each logger is closed before the next one is opened. A log without entries, or one that
    // could not be opened, writes no file, which is not a failure.
    {
        MainLogger main;
        m_Sources.OpenMain(main);
        main.m_Logger.WriteCurrentLogDataToFile((dir / "Tavrin.log").c_str());
    }
    {
        EncryptedLogger remote;
        m_Sources.OpenRemote(remote);
        remote.m_Logger.WriteCurrentLogDataToFile((dir / "TavrinRemote.log").c_str());
    }
    {
        EncryptedLogger utility;
        m_Sources.OpenUtility(utility);
        utility.m_Logger.WriteCurrentLogDataToFile((dir / "Utility.log").c_str());
    }
    return true;
}

bool LogArchiveExport::RunZip(const QString& staging, const QString& archive)
{
    QProcess zip;
    zip.setWorkingDirectory(staging);
    zip.setProcessChannelMode(QProcess::MergedChannels);
    zip.start(m_ZipProgram, {QStringLiteral("-r"), QStringLiteral("-q"), archive, QStringLiteral("."),
                             QStringLiteral("-i"), QStringLiteral("*")});
    if (!zip.waitForStarted(-1)) {
        SystemLog::Current().Write(QStringLiteral("error starting ") + m_ZipProgram + QStringLiteral(": ") +
                                   zip.errorString());
        return false;
    }
    zip.waitForFinished(-1);
    if (zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(zip.readAll()).trimmed();
        SystemLog::Current().Write(m_ZipProgram + QStringLiteral(" failed with status ") +
                                   QString::number(zip.exitCode()) +
                                   (output.isEmpty() ? QString() : QStringLiteral(": ") + output));
        return false;
    }
    return true;
}

} // namespace HVX::LogViewer
