/*
 * Checks the export of the logs into a zip archive: which members it holds, what becomes of a file
 * or link already at the chosen path, and what is reported when zip, the staging directory or the
 * disk fails. The fixture makes a folder and fills two of the logs. Its tests then export, through
 * Save or through the table view controller, and compare the archive, the captured system log and
 * the names left in the folder. A last test covers how the archive's final path follows from the
 * chosen one.
 */
#include "LogViewer/Model/LogArchiveExport.h"
#include "CapturedSystemLog.h"
#include "LogViewer/Model/LoggingTableViewController.h"

#include "FakeTableView.h"
#include "SmallDisk.h"
#include "TestLogs.h"
#include "ZipReading.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>

using HVX::LogViewer::Model::LogArchiveExport;

namespace fs = std::filesystem;

namespace {

// The system log's messages, as the viewer's texts.
class CapturedSystemLog {
public:
    QStringList Messages() const
    {
        QStringList messages;
        for (const auto& m : m_Log.Messages()) messages << QString::fromLocal8Bit(m);
        return messages;
    }
    void Clear() { m_Log.Clear(); }

private:
    hvxtest::CapturedSystemLog m_Log;
};

// Everything in folder except the names given.
std::vector<std::string> Leftovers(const fs::path& folder, const std::vector<std::string>& expected)
{
    // Only this level is listed, so a staging directory left behind counts as one name, whatever
    // it holds.
    std::vector<std::string> extra;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
    }
    return extra;
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blanks in the folder's and the archive's names make the tests fail if a path is ever
        // split at a blank on its way to zip.
        folder = tmp.Path() / "with blanks in it";
        fs::create_directories(folder);
        archive = folder / "Tavrin logs.zip";
        // The utility log gets no entry here; a test that expects Utility.log in the archive
        // writes one first.
        logs.WriteMain(2, "main entry");
        logs.WriteRemote("remote entry");
    }

    bool Save(const QString& zip = LogArchiveExport::kZipProgram, LogArchiveExport::Clock clock = {})
    {
        return LogArchiveExport(logs, zip, std::move(clock)).Save(QString::fromStdString(archive.string()));
    }

    hvxtest::TempDir tmp;
    hvxtest::TestLogs logs;
    fs::path folder;
    fs::path archive;
    CapturedSystemLog syslog;
};

TEST_F(ExportTest, ArchiveHoldsExactlyTheMarkerAndTheThreeLogs)
{
    logs.WriteUtility("utility entry");
    HVX::LogViewer::Model::LoggingTableViewController controller(logs);
    ASSERT_TRUE(controller.SaveLoggingToURL(QString::fromStdString(archive.string())));

    EXPECT_EQ(hvxtest::ZipEntries(archive), (QStringList{".Mac", "Tavrin.log", "TavrinRemote.log", "Utility.log"}));
    // The list of names would not show bytes inside the marker, so its emptiness is checked on its
    // own.
    EXPECT_TRUE(hvxtest::ZipMember(archive, ".Mac").isEmpty());
    // The fields before the message vary with the run, so only the line's end is compared; the
    // leading blank shows that the message begins right after them.
    EXPECT_TRUE(hvxtest::ZipMember(archive, "Tavrin.log").endsWith(" main entry\n"));
    EXPECT_TRUE(Leftovers(folder, {archive.filename().string()}).empty());
    EXPECT_TRUE(syslog.Messages().isEmpty());
}

TEST_F(ExportTest, EmptyUtilityLogLeavesItsFileOut)
{
    ASSERT_TRUE(Save());
    EXPECT_EQ(hvxtest::ZipEntries(archive), (QStringList{".Mac", "Tavrin.log", "TavrinRemote.log"}));
}

TEST_F(ExportTest, ExistingArchiveIsReplacedNotMerged)
{
    logs.WriteUtility("utility entry");
    ASSERT_TRUE(Save());
    // Four members now make the three below meaningful: zip adds to an archive that already
    // exists, so running it on the old file would keep Utility.log.
    ASSERT_EQ(hvxtest::ZipEntries(archive).size(), 4);

    HVX::LogViewer::Model::EncryptedLogger utility;
    logs.OpenUtility(utility);
    ASSERT_TRUE(utility.m_Logger.ClearLogging());
    ASSERT_TRUE(Save());
    EXPECT_EQ(hvxtest::ZipEntries(archive), (QStringList{".Mac", "Tavrin.log", "TavrinRemote.log"}));
}

TEST_F(ExportTest, FailingZipKeepsTheEarlierArchiveAndLeavesNothingBehind)
{
    {
        std::ofstream(archive) << "earlier archive";
    }
    const fs::path crashing = tmp.Path() / "crashing-zip";
    {
        // The inner block closes the script before it is run. Linux refuses to execute a file that
        // is still open for writing, and the text might still sit in the stream's buffer.
        std::ofstream script(crashing);
        // $$ is the shell's own process id, so the very process the export waits for dies of the
        // signal instead of exiting with a status.
        script << "#!/bin/sh\nkill -SEGV $$\n";
    }
    fs::permissions(crashing, fs::perms::owner_all);
    // /bin/false exits with 1, so its message must carry that status, while the script ends by a
    // signal and must be reported as a crash.
    const struct {
        const char* name;
        QString program;
        const char* said;
    } cases[] = {
        {"zip missing", "/nonexistent/zip", ""},
        {"zip failing", "/bin/false", "status 1"},
        {"zip crashing", QString::fromStdString(crashing.string()), "crashed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages of the earlier cases would otherwise add to the count of exactly one below.
        syslog.Clear();
        EXPECT_FALSE(Save(c.program));
        ASSERT_EQ(syslog.Messages().size(), 1);
        EXPECT_TRUE(syslog.Messages()[0].contains(c.program)) << syslog.Messages()[0].toStdString();
        EXPECT_TRUE(syslog.Messages()[0].contains(QString::fromLatin1(c.said))) << syslog.Messages()[0].toStdString();
        // The old bytes are no zip archive at all, so finding them unchanged shows that the file
        // was neither updated nor rewritten.
        std::ifstream in(archive);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier archive");
        EXPECT_TRUE(Leftovers(folder, {archive.filename().string()}).empty());
    }
}

// A staging directory that cannot be made fails the export with the cause, in the system
// log and in the alert, and writes nothing.
TEST_F(ExportTest, StagingDirectoryThatCannotBeMadeFailsWithItsCause)
{
    // This folder is never made, so creating the staging directory inside it fails with ENOENT;
    // the export must not create the parent on the way.
    const fs::path missing = folder / "missing";
    archive = missing / "logs.zip";
    hvxtest::FakeTableView view;
    HVX::LogViewer::Model::LoggingTableViewController controller(logs);
    controller.SetTableView(&view);
    EXPECT_FALSE(controller.SaveLoggingToURL(QString::fromStdString(archive.string())));
    ASSERT_EQ(syslog.Messages().size(), 1);
    // Only the start and the end of the message are compared, because the staging name goes on
    // after .Tavrin with a time and characters that the test cannot know.
    const QString expected = "error creating directory: " + QString::fromStdString((missing / ".Tavrin").string());
    EXPECT_TRUE(syslog.Messages()[0].startsWith(expected)) << syslog.Messages()[0].toStdString();
    EXPECT_TRUE(syslog.Messages()[0].endsWith(std::strerror(ENOENT))) << syslog.Messages()[0].toStdString();
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].first, HVX::LogViewer::Model::LoggingTableViewController::kExportFailedText);
    EXPECT_EQ(view.alerts[0].second, syslog.Messages()[0]);
    EXPECT_TRUE(Leftovers(folder, {}).empty());
}

// The staging directory's name cannot be guessed: what is planted under the name an export
// of that second would start with (a file, a link to a folder of the test's) is not used nor
// touched; a link planted under the archive's name is replaced, its target kept. The zip
// run sees its staging directory as ours alone (mode 0700).
TEST_F(ExportTest, PlantedNamesAreNeitherUsedNorWrittenThrough)
{
    // The same moment goes into StagingDirectory here and, as the clock, into the export below, so
    // both names begin alike.
    const auto fixed = HVX::StringFormat::TimePoint(std::chrono::seconds(1588842271));
    const fs::path predictable =
        LogArchiveExport::StagingDirectory(QString::fromStdString(folder.string()), fixed).toStdString();
    // rfind limited to position 0 can match only at the start, so a result of 0 means that the
    // name has this prefix.
    EXPECT_EQ(predictable.filename().string().rfind(".Tavrin", 0), 0u);
    // .Tavrin has 7 characters and the time down to the second adds 14 digits, which makes 21.
    EXPECT_EQ(predictable.filename().string().size(), std::string(".Tavrin").size() + 6 + 8);
    const fs::path victimFolder = tmp.Path() / "victim folder";
    fs::create_directories(victimFolder);
    // An export that took this name for its staging directory would put its files into the victim
    // folder, which must still be empty at the end.
    fs::create_symlink(victimFolder, predictable);
    const fs::path victim = tmp.Path() / "victim.zip";
    {
        std::ofstream(victim) << "untouched";
    }
    // Writing through this link would change victim.zip, so its text is read again after the
    // export.
    fs::create_symlink(victim, archive);

    const fs::path seen = tmp.Path() / "seen";
    const fs::path zip = tmp.Path() / "zip";
    {
        std::ofstream script(zip);
        // The wrapper runs one level below the staging directory, hence the step up. It records
        // the mode on the first line and the path on the second, in a subshell so that zip keeps
        // its working directory, and then becomes the real zip with the same arguments, so that an
        // archive still results.
        script << "#!/bin/sh\n(cd .. && stat -c %a . && pwd) > '" << seen.string() << "'\nexec /usr/bin/zip \"$@\"\n";
    }
    fs::permissions(zip, fs::perms::owner_all);
    ASSERT_TRUE(Save(QString::fromStdString(zip.string()), [fixed] { return fixed; }));

    EXPECT_EQ(hvxtest::ZipEntries(archive), (QStringList{".Mac", "Tavrin.log", "TavrinRemote.log"}));
    EXPECT_FALSE(fs::is_symlink(archive));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
    EXPECT_TRUE(fs::is_empty(victimFolder));
    // The planted link has to survive as well, which is why the next check counts its name among
    // the expected ones.
    EXPECT_TRUE(fs::is_symlink(predictable));
    EXPECT_TRUE(Leftovers(folder, {archive.filename().string(), predictable.filename().string()}).empty());
    std::ifstream record(seen);
    std::string mode, name;
    std::getline(record, mode);
    std::getline(record, name);
    EXPECT_EQ(mode, "700");
    // The export's own name is the planted one plus a dash and a further part, and that part keeps
    // the two apart.
    EXPECT_TRUE(name.starts_with(predictable.string() + "-")) << name;
}

// A log that cannot be written into the staging directory (here: a full disk, a one-page
// tmpfs mounted over the folder in a mount namespace of a child process) fails the export
// with an alert naming the file and the cause, and no archive results.
TEST_F(ExportTest, ALogThatCannotBeWrittenFailsTheExportWithItsFileAndCause)
{
    // The lambda gives back a text instead of using EXPECT, since a failure recorded in the child
    // process would not reach this one. It also lists the folder itself, because the mounted disk
    // is seen only inside the child's namespace.
    const auto report = hvxtest::WithSmallDisk(folder, 4096, [&] {
        hvxtest::FakeTableView view;
        HVX::LogViewer::Model::LoggingTableViewController controller(logs);
        controller.SetTableView(&view);
        std::string r = controller.SaveLoggingToURL(QString::fromStdString(archive.string())) ? "saved" : "failed";
        for (const auto& alert : view.alerts) r += "\n" + alert.first.toStdString() + "\n" + alert.second.toStdString();
        r += "\nleft:";
        for (const auto& e : fs::directory_iterator(folder)) r += " " + e.path().filename().string();
        return r;
    });
    if (!report) GTEST_SKIP() << "no mount namespace here";
    const std::string staging = (folder / ".Tavrin").string();
    // The staging name is matched by its shape: 14 digits of time, a dash and six letters or
    // digits. The logs lie in a folder named logs below it.
    const std::string pattern = "^failed\n" + std::string(HVX::LogViewer::Model::LoggingTableViewController::kExportFailedText) +
                                "\nerror writing " + staging + "[0-9]{14}-[A-Za-z0-9]{6}/logs/Tavrin.log: " +
                                std::strerror(ENOSPC) + "\nleft: filler$";
    // The pattern is anchored at both ends, so a second alert or one more name after "left:" makes
    // the match fail.
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QString::fromStdString(pattern)))
                    .match(QString::fromStdString(*report))
                    .hasMatch())
        << *report;
}

TEST_F(ExportTest, FolderWithoutWritePermissionGivesAClearResult)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    // Reading and entering stay allowed, so the folder can still be looked at and only creating
    // something in it fails.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(Save());
    // Given back before the first ASSERT, which could leave the test early with the folder still
    // locked.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_EQ(syslog.Messages().size(), 1);
    EXPECT_TRUE(syslog.Messages()[0].startsWith("error creating directory: "));
    EXPECT_TRUE(Leftovers(folder, {}).empty());
}

TEST(LogArchiveExportPaths, FinalPathFollowsZipsExtensionRule)
{
    // Only a dot in the last part of the path counts as an extension: /a/logs.tar stays as it is,
    // while /a.b/logs becomes /a.b/logs.zip although its folder has a dot.
    const struct {
        const char* chosen;
        const char* final;
    } cases[] = {
        {"/a/logs.zip", "/a/logs.zip"},
        {"/a/logs", "/a/logs.zip"},
        {"/a.b/logs", "/a.b/logs.zip"},
        {"/a/logs.tar", "/a/logs.tar"},
        {"/a/with blank", "/a/with blank.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogArchiveExport::FinalArchivePath(c.chosen), c.final) << c.chosen;
}

} // namespace
