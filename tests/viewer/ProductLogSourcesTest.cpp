#include "LogViewer/App/ProductLogSources.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"

#include "TestSegments.h"
#include "ZipReading.h"

#include <gtest/gtest.h>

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
    ProductSourcesTest()
    {
        HVX::Logging::Sources::SetTestLocations(root.Str(), suffix);
        const fs::path ini = fs::path(std::getenv("HOME")) / "Halvex/Logging/Tavrin/Tavrin.ini";
        fs::create_directories(ini.parent_path());
        std::ofstream(ini) << "[Logging]\nName=" << mainName << "\nNumberOfRecords=1000\n";
        remover.AddLog(mainName);
        remover.AddLog("TRMemVw" + suffix);
        remover.AddLog("UMemVw" + suffix);
    }
    ~ProductSourcesTest() override { HVX::Logging::Sources::SetTestLocations("", ""); }

    static HVX::StringFormat::TimePoint Now()
    {
        return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    }

    hvxtest::TempDir root;
    const std::string suffix = "_" + hvxtest::UniqueLogName("viewer");
    const std::string mainName = hvxtest::UniqueLogName("viewer_product");
    hvxtest::SegmentRemover remover;
    HVX::LogViewer::ProductLogSources sources;
};

TEST_F(ProductSourcesTest, ViewerReadsAndSavesTheLogsTheSettingsName)
{
    {
        HVX::LogViewer::MainLogger main;
        sources.OpenMain(main);
        ASSERT_TRUE(main.m_Logger.IsAttached());
        main.m_Logger.LogStr(Now(), 2, 0x1f, 0, "product main entry");
        HVX::LogViewer::EncryptedLogger remote;
        sources.OpenRemote(remote);
        ASSERT_TRUE(remote.m_Logger.IsAttached());
        remote.m_Logger.LogStr(Now(), 2, 0x1f, 0, "product remote entry");
    }
    HVX::LogViewer::LoggingTableViewController controller(sources);
    ASSERT_EQ(controller.rowCount(), 1);
    EXPECT_EQ(controller.Line(0).logging(), "product main entry");

    const fs::path archive = root.Path() / "saved.zip";
    ASSERT_TRUE(controller.SaveLoggingToURL(QString::fromStdString(archive.string())));
    EXPECT_EQ(hvxtest::ZipEntries(archive), (QStringList{".Mac", "Tavrin.log", "TavrinRemote.log"}));
}

} // namespace
