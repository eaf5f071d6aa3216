#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "LocalLog.h"
#include "TestSegments.h"

using namespace logstore;
namespace fs = std::filesystem;

namespace {

// Text of every line of every file in dir, counted.
std::map<std::string, int> EntriesOnDisk(const fs::path& dir, int* files = nullptr)
{
    std::map<std::string, int> seen;
    int n = 0;
    for (const auto& f : fs::directory_iterator(dir)) {
        ++n;
        std::ifstream in(f.path());
        std::string line;
        while (std::getline(in, line)) ++seen[line.substr(line.rfind(' ') + 1)];
    }
    if (files != nullptr) *files = n;
    return seen;
}

} // namespace

TEST(Snapshots, EveryEntryReachesDiskExactlyOnce)
{
    ZoneScope zone("UTC");
    hvxtest::TempDir dir;
    auto log = std::make_unique<LocalLog>(1000, 32);
    log->logger.SetLoggingToDisk(dir.Str().c_str(), "Tavrin");
    EXPECT_EQ(log->Word(20), 899u);
    const int total = 3 * 900 + 50;
    for (int i = 0; i < total; ++i) {
        // One second apart, so no two snapshot files share a name.
        ASSERT_TRUE(log->logger.LogStr(At(May2020 + i * 1000000LL), 5, 1, 0, std::to_string(i).c_str()));
        if (i == 899) {
            EXPECT_EQ(log->Word(20), 799u);
        }
    }
    log->logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    EXPECT_EQ(log->Lock(), 0u);

    int files = 0;
    const auto seen = EntriesOnDisk(dir.Path(), &files);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(seen.size(), 2700u);
    for (int i = 0; i < 2700; ++i) EXPECT_EQ(seen.count(std::to_string(i)) ? seen.at(std::to_string(i)) : 0, 1) << i;

    // The first file is named after its trigger entry, number 899.
    const auto trigger = At(May2020 + 899 * 1000000LL);
    const fs::path first = dir.Path() / ("Tavrin-" + HVX::StringFormat::GetNumericDateStamp(trigger) + "-" +
                                         HVX::StringFormat::GetNumericTimeStamp(trigger) + "-0000000005.log");
    EXPECT_TRUE(fs::exists(first)) << first;
}

TEST(Snapshots, SchedulingFollowsTheCurrentIndex)
{
    LocalLog log(1000, 16);
    for (int i = 0; i < 51; ++i) log.Log("x"); // current index 50
    log.logger.SetLoggingToDisk("/nonexistent-dir", "p"); // off: N - 101
    EXPECT_EQ(log.Word(20), 899u);
    log.logger.SetLoggingToDisk("/nonexistent-dir", "p"); // on: 100 behind the current index
    EXPECT_EQ(log.Word(20), 950u);
    log.logger.SetLoggingToDisk(nullptr, "p");
    EXPECT_EQ(log.Word(20), 0xFFFFFFFFu);
    EXPECT_FALSE(log.logger.LoggingToDiskEnabled());
}

TEST(Snapshots, DisablingADetachedLoggerKeepsItsSettings)
{
    MemoryLogger logger;
    logger.SetLoggingToDisk("/tmp", "p");
    logger.DisableLoggingToDisk();
    EXPECT_TRUE(logger.LoggingToDiskEnabled());
    EXPECT_EQ(logger.GetSanitizedPath(), "/tmp/");
}

TEST(Snapshots, SanitizedPath)
{
    struct Case {
        const char *dir, *path;
    } cases[] = {{"", ""}, {"/tmp/", "/tmp/"}, {"/tmp", "/tmp/"}, {"C:\\logs\\", "C:\\logs\\"}, {"rel", "rel/"}};
    LocalLog log(1000, 8);
    for (const auto& c : cases) {
        log.logger.SetLoggingToDisk(c.dir, "p");
        EXPECT_EQ(log.logger.GetSanitizedPath(), c.path) << c.dir;
    }
}

TEST(LogFiles, RangesSkipEmptySlotsAndMakeNoFileForNothing)
{
    hvxtest::TempDir dir;
    LocalLog log(1000, 16);
    const std::string empty = dir.Str() + "/empty.log";
    EXPECT_TRUE(log.logger.WriteCurrentLogDataToFile(empty.c_str()));
    EXPECT_FALSE(fs::exists(empty));

    log.Log("a");
    log.Log("b");
    const std::string all = dir.Str() + "/all.log";
    ASSERT_TRUE(log.logger.WriteCurrentLogDataToFile(all.c_str()));
    std::ifstream in(all);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, log.Text());

    const std::string part = dir.Str() + "/part.log";
    EXPECT_TRUE(log.logger.WriteCurrentLogDataToFileWithRange(part.c_str(), 0, 999)); // only "a"
    const auto seen = EntriesOnDisk(dir.Path());
    EXPECT_EQ(seen.at("a"), 2);
    EXPECT_EQ(seen.at("b"), 1); // from all.log only
    EXPECT_TRUE(log.logger.WriteCurrentLogDataToFileWithRange(part.c_str(), 5, 5));
    EXPECT_FALSE(log.logger.WriteCurrentLogDataToFile((dir.Str() + "/missing/x.log").c_str()));
}

TEST(LogFiles, ADumpOfAWrappedRingMatchesTheReadOutAcrossManyBatches)
{
    ZoneScope zone("UTC");
    hvxtest::TempDir dir;
    LocalLog log(5000, 512);
    // 2.5 MB of lines, so the dump writes several batches; the ring wraps half way.
    for (int i = 0; i < 7500; ++i) {
        const std::string text = std::to_string(i) + std::string(400 + i % 50, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(log.logger.LogStr(At(May2020 + i * 1000003LL), static_cast<std::uint32_t>(i), 0x1f,
                                      static_cast<std::uint16_t>(i % 5), text.c_str()));
    }
    const std::string path = dir.Str() + "/all.log";
    ASSERT_TRUE(log.logger.WriteCurrentLogDataToFile(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string expected = log.Text();
    EXPECT_GT(expected.size(), std::size_t{2} << 20);
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
}

TEST(LogFiles, AFailedWriteIsReported)
{
    LocalLog log(1000, 16);
    log.Log("a");
    EXPECT_FALSE(log.logger.WriteCurrentLogDataToFile("/dev/full"));
}

// Busy writers may reserve more than 100 slots between the trigger entry and the copy; the
// snapshot then holds the whole copy instead of being dropped.
TEST(Snapshots, ACopyTakenLateStillReachesDisk)
{
    hvxtest::TempDir dir;
    LocalLog log(1000, 16);
    for (int i = 0; i < 1000; ++i) log.Log(std::to_string(i).c_str(), 2, May2020 + i);
    log.logger.SetLoggingToDisk(dir.Str().c_str(), "late");
    const std::uint32_t current = log.Word(16);
    const std::uint32_t trigger = (current + 1000 - 150) % 1000; // 150 entries got in after it
    ASSERT_TRUE(log.logger.StartThreadForWritingLoggingSnapShotToDisk(
        log.logger.GetBlankInstance(), std::make_unique<HVX::Util::ByteBuffer>(log.Block(), log.size), At(May2020), 2,
        trigger));
    log.logger.WaitForAllSavingToDiskThreadsToFinishWriting();
    int files = 0;
    const auto seen = EntriesOnDisk(dir.Path(), &files);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(seen.size(), 1000u);
}
