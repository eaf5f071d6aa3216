#pragma once

#include "LogViewer/Model/LogSources.h"
#include "StringFormat/Common/HvxTimeStamp.h"

#include <QString>

#include <functional>

namespace HVX::LogViewer::Model {

// Saves the three logs as one zip archive: the logs are written into a hidden staging
// directory beside the archive, made by mkdtemp (".Tavrin" + HHMMSS + YYYYMMDD + "-" and six
// random characters, mode 0700), as an empty ".Mac" marker, "Tavrin.log", "TavrinRemote.log"
// and "Utility.log" (a log without entries gives no file); the zip program packs them into a
// temporary archive inside the staging directory, and only a zip run that succeeded replaces
// the chosen path, by rename. So an earlier archive is replaced whole, never merged with nor
// written through a link, and kept when anything fails; and neither the staging directory nor
// a partial archive is left behind. What failed goes to the system log and, for the user's
// alert, to LastError(). Blocks until zip has finished; main thread.
class LogArchiveExport {
public:
    using Clock = std::function<HVX::StringFormat::TimePoint()>;

    static constexpr const char* kZipProgram = "/usr/bin/zip";

    // sources must outlive this object. zipProgram is started directly (no shell).
    explicit LogArchiveExport(LogSources& sources, QString zipProgram = QString::fromLatin1(kZipProgram),
                              Clock clock = {});

    // Writes the archive for the chosen path (relative paths are taken from the working
    // directory). Like zip itself, a last component without a "." gets ".zip" appended.
    // True when the archive now holds the fresh export.
    bool Save(const QString& chosenPath);
    // After a failed Save: what failed first, naming the file and the cause.
    const QString& LastError() const { return m_LastError; }

    // The path the archive ends up at for a chosen path.
    static QString FinalArchivePath(const QString& chosenPath);
    // The name the save panel proposes: "Tavrin_YYYYMMDD_HHMMSS.zip", local time.
    static QString ProposedFileName(HVX::StringFormat::TimePoint time);
    // The start of the staging directory's name for an export into folder at time.
    static QString StagingDirectory(const QString& folder, HVX::StringFormat::TimePoint time);

private:
    bool WriteLogs(const QString& staging);
    bool RunZip(const QString& staging, const QString& archive);
    // Keeps the first failure for LastError and tells the system log of each.
    void Fail(const QString& message);

    LogSources& m_Sources;
    QString m_ZipProgram;
    Clock m_Clock;
    QString m_LastError;
};

} // namespace HVX::LogViewer::Model
