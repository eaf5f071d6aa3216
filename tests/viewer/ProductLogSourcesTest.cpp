#include "LogViewer/App/ProductLogSources.h"
#include "LogViewer/App/AppDelegate.h"
#include "LogViewer/App/NoticeAlerts.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"

#include "TestSegments.h"
#include "ZipReading.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The fixed remote and utility names get a suffix of this test's own; the main log's name
// comes from the settings file below the test's HOME (set by the test program's main).
class ProductSourcesTest : public ::testing::Test {
protected:
    // The members, sources among them, are built before this body runs, so the locations and the
    // settings file are in place only by the time a log is opened.
    ProductSourcesTest()
    {
        HVX::Logging::Sources::SetTestLocations(root.Str(), suffix);
        const fs::path ini = fs::path(std::getenv("HOME")) / "Halvex/Logging/Tavrin/Tavrin.ini";
        fs::create_directories(ini.parent_path());
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before a source reads it.
        std::ofstream(ini) << "[Logging]\nName=" << mainName << "\nNumberOfRecords=1000\n";
        // Named before any segment exists, so that they are removed even when an assertion ends a
        // test early.
        remover.AddLog(mainName);
        remover.AddLog("TRMemVw" + suffix);
        remover.AddLog("UMemVw" + suffix);
    }
    // The locations are state of the whole process and would otherwise reach the tests that
    // follow.
    ~ProductSourcesTest() override { HVX::Logging::Sources::SetTestLocations("", ""); }

    static HVX::StringFormat::TimePoint Now()
    {
        return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    }

    hvxtest::TempDir root;
    const std::string suffix = "_" + hvxtest::UniqueLogName("viewer");
    const std::string mainName = hvxtest::UniqueLogName("viewer_product");
    hvxtest::SegmentRemover remover;
    HVX::LogViewer::App::ProductLogSources sources;
};

TEST_F(ProductSourcesTest, ViewerReadsAndSavesTheLogsTheSettingsName)
{
    {
        HVX::LogViewer::Model::MainLogger main;
        sources.OpenMain(main);
        ASSERT_TRUE(main.m_Logger.IsAttached());
        EXPECT_TRUE(main.m_Logger.LogStr(Now(), 2, 0x1f, 0, "product main entry"));
        HVX::LogViewer::Model::EncryptedLogger remote;
        sources.OpenRemote(remote);
        ASSERT_TRUE(remote.m_Logger.IsAttached());
        EXPECT_TRUE(remote.m_Logger.LogStr(Now(), 2, 0x1f, 0, "product remote entry"));
    }
    HVX::LogViewer::Model::LoggingTableViewController controller(sources);
    ASSERT_EQ(controller.rowCount(), 1);
    EXPECT_EQ(controller.Line(0).logging(), "product main entry");

    const fs::path archive = root.Path() / "saved.zip";
    ASSERT_TRUE(controller.SaveLoggingToURL(QString::fromStdString(archive.string())));
    EXPECT_EQ(hvxtest::ZipEntries(archive), (QStringList{".Mac", "Tavrin.log", "TavrinRemote.log"}));
}

// A shared log this user may not open is read from the private one, and the viewer says so
// once in the run, to the sink set for it, even when that comes after the first reading.
// Root opens any segment, so the reader runs as nobody in a child process.
TEST_F(ProductSourcesTest, ASharedLogThatCannotBeOpenedIsToldOnce)
{
    const std::string global = "Global\\TRMemVw" + suffix;
    {
        HVX::LogViewer::Model::EncryptedLogger remote;
        sources.OpenRemote(remote);
        ASSERT_TRUE(remote.m_Logger.IsAttached());
    }
    const int fd = ::shm_open(global.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0444), 0);
    ::close(fd);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        ::alarm(20);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        HVX::LogViewer::App::ProductLogSources reader;
        QStringList told;
        for (int opening = 0; opening < 3; ++opening) {
            if (opening == 1) reader.SetNoticeSink([&told](const QString& text) { told.append(text); });
            HVX::LogViewer::Model::EncryptedLogger remote;
            reader.OpenRemote(remote);
            if (!remote.m_Logger.IsAttached()) ::_exit(3);
        }
        const QByteArray text = told.join(QStringLiteral("|")).toUtf8();
        const bool written = ::write(pipe[1], text.constData(), static_cast<std::size_t>(text.size())) == text.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(pipe[1]);
    std::string told;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: no other user, 3: no log at all, 4: no report";
    EXPECT_EQ(told, "The log \"" + global + "\" exists but cannot be opened (Permission denied); the viewer uses the "
                                            "private log \"TRMemVw" +
                        suffix + "\" instead, which the product's programs do not write.");
}

// A log whose lock segment is no lock segment (here a few bytes planted under its name) is
// cleared without its lock: the window says so in one alert for the run, however often it
// clears, and with the lock segment and the reason.
TEST_F(ProductSourcesTest, AClearWithoutTheLockWordIsToldOnceInAnAlert)
{
    const std::string lock = "Global\\TRMemVw" + suffix + "Lk";
    const int fd = ::shm_open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "hello", 5), 5);
    ::close(fd);

    QSettings settings(QString::fromStdString((root.Path() / "viewer.conf").string()), QSettings::IniFormat);
    HVX::LogViewer::App::AppDelegate delegate(sources, settings);
    delegate.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&delegate.window()));
    sources.SetNoticeSink(HVX::LogViewer::App::AlertEachNotice(delegate.window()));

    // Confirms each clear and keeps the text of every other alert.
    QStringList alerts;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::DestructiveRole) {
                button->click();
                return;
            }
        alerts << box->text();
        box->done(0);
    });
    answer.start(20);
    for (int clear = 0; clear < 2; ++clear) {
        delegate.window().ClearLogging();
        QTest::qWait(200);
    }
    ASSERT_EQ(alerts.size(), 1) << alerts.join(u'|').toStdString();
    EXPECT_TRUE(alerts[0].startsWith(QString::fromStdString("The lock segment \"" + lock + "\" is not a lock segment (")))
        << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].endsWith(QString::fromStdString("; the log \"Global\\TRMemVw" + suffix +
                                                          "\" was cleared without its lock, so an entry written "
                                                          "meanwhile may have been cut.")))
        << alerts[0].toStdString();
}

} // namespace
