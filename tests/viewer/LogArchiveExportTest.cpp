#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "LogViewer/Model/SystemLog.h"

#include "TestLogs.h"
#include "ZipReading.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using HVX::LogViewer::LogArchiveExport;

namespace fs = std::filesystem;

namespace {

class CapturedSystemLog final : public HVX::LogViewer::SystemLog {
public:
    void Write(const QString& message) override { messages << message; }
    QStringList messages;
};

// Everything in folder except the names given.
std::vector<std::string> Leftovers(const fs::path& folder, const std::vector<std::string>& expected)
{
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
        folder = tmp.Path() / "with blanks in it";
        fs::create_directories(folder);
        archive = folder / "Tavrin logs.zip";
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
    HVX::LogViewer::ScopedSystemLog syslogScope{syslog};
};

TEST_F(ExportTest, ArchiveHoldsExactlyTheMarkerAndTheThreeLogs)
{
    logs.WriteUtility("utility entry");
    HVX::LogViewer::LoggingTableViewController controller(logs);
    ASSERT_TRUE(controller.SaveLoggingToURL(QString::fromStdString(archive.string())));

    EXPECT_EQ(hvxtest::ZipEntries(archive), (QStringList{".Mac", "Tavrin.log", "TavrinRemote.log", "Utility.log"}));
    EXPECT_TRUE(hvxtest::ZipMember(archive, ".Mac").isEmpty());
    EXPECT_TRUE(hvxtest::ZipMember(archive, "Tavrin.log").endsWith(" main entry\n"));
    EXPECT_TRUE(Leftovers(folder, {archive.filename().string()}).empty());
    EXPECT_TRUE(syslog.messages.isEmpty());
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
    ASSERT_EQ(hvxtest::ZipEntries(archive).size(), 4);

    HVX::LogViewer::EncryptedLogger utility;
    logs.OpenUtility(utility);
    ASSERT_TRUE(utility.m_Logger.ClearLogging());
    ASSERT_TRUE(Save());
    EXPECT_EQ(hvxtest::ZipEntries(archive), (QStringList{".Mac", "Tavrin.log", "TavrinRemote.log"}));
}

TEST_F(ExportTest, FailingZipKeepsTheEarlierArchiveAndLeavesNothingBehind)
{
    { std::ofstream(archive) << "earlier archive"; }
    const struct {
        const char* name;
        QString program;
    } cases[] = {
        {"zip missing", "/nonexistent/zip"},
        {"zip failing", "/bin/false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        syslog.messages.clear();
        EXPECT_FALSE(Save(c.program));
        ASSERT_EQ(syslog.messages.size(), 1);
        EXPECT_TRUE(syslog.messages[0].contains(c.program)) << syslog.messages[0].toStdString();
        std::ifstream in(archive);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier archive");
        EXPECT_TRUE(Leftovers(folder, {archive.filename().string()}).empty());
    }
}

TEST_F(ExportTest, StagingDirectoryThatCannotBeMadeIsLoggedAndNothingIsWritten)
{
    const auto fixed = HVX::StringFormat::TimePoint(std::chrono::seconds(1588842271));
    const fs::path staging =
        LogArchiveExport::StagingDirectory(QString::fromStdString(folder.string()), fixed).toStdString();
    EXPECT_EQ(staging.filename().string().rfind(".Tavrin", 0), 0u);
    EXPECT_EQ(staging.filename().string().size(), std::string(".Tavrin").size() + 6 + 8);
    { std::ofstream(staging) << "in the way"; }

    EXPECT_FALSE(Save(LogArchiveExport::kZipProgram, [fixed] { return fixed; }));
    ASSERT_EQ(syslog.messages.size(), 1);
    EXPECT_TRUE(syslog.messages[0].startsWith("error creating directory: " + QString::fromStdString(staging.string())))
        << syslog.messages[0].toStdString();
    EXPECT_TRUE(Leftovers(folder, {staging.filename().string()}).empty());
    EXPECT_TRUE(fs::is_regular_file(staging));
}

TEST_F(ExportTest, FolderWithoutWritePermissionGivesAClearResult)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(Save());
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_EQ(syslog.messages.size(), 1);
    EXPECT_TRUE(syslog.messages[0].startsWith("error creating directory: "));
    EXPECT_TRUE(Leftovers(folder, {}).empty());
}

TEST(LogArchiveExportPaths, FinalPathFollowsZipsExtensionRule)
{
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
