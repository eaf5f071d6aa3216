// Large logs read, merged and searched by several threads at once: the same rows as one
// thread gives, and memory that a refill reuses.

#include "LogViewer/Model/LogFileReading.h"
#include "LogViewer/Model/LogRows.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "LogViewer/Model/MergeByTime.h"
#include "TestLogs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using HVX::LogViewer::Model::LogRows;
using HVX::LogViewer::Model::MergeByTime;

namespace {

constexpr unsigned kLogBits = 30;

// The merge one entry at a time: the earliest head of the logs, the earlier log on a tie.
std::vector<std::uint32_t> MergeOneByOne(const std::vector<const LogRows*>& logs, std::size_t maxRows)
{
    std::vector<std::uint32_t> out;
    std::vector<std::size_t> next(logs.size(), 0);
    const auto end = [&](std::size_t l) { return std::min(logs[l]->Size(), maxRows); };
    for (;;) {
        std::size_t best = logs.size();
        for (std::size_t l = 0; l < logs.size(); ++l)
            if (next[l] < end(l) && (best == logs.size() || logs[l]->Time(next[l]) < logs[best]->Time(next[best]))) best = l;
        if (best == logs.size()) return out;
        do {
            out.push_back(static_cast<std::uint32_t>(best << kLogBits | next[best]));
            ++next[best];
        } while (next[best] < end(best) && !logs[best]->StartsEntry(next[best]));
    }
}

TEST(MergeByTimeTest, GivesWhatTheMergeOneEntryAtATimeGives)
{
    // Stamps: in order with many ties across the logs, or going back now and then (writers
    // whose clocks differ); sizes small enough for one thread and large enough for several.
    const struct {
        const char* name;
        std::size_t entries[3];
        bool goingBack;
        std::size_t maxRows;
    } cases[] = {
        {"small, in order", {40, 0, 25}, false, SIZE_MAX},
        {"small, going back, cut", {300, 200, 100}, true, 150},
        {"large, in order", {70000, 50000, 30000}, false, SIZE_MAX},
        {"large, going back", {70000, 60000, 1000}, true, SIZE_MAX},
        {"large, one log empty, cut inside an entry", {90000, 0, 80000}, false, 70001},
    };
    std::mt19937_64 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LogRows> logs(3);
        for (std::size_t l = 0; l < 3; ++l) {
            std::int64_t time = 1700000000000000;
            for (std::size_t i = 0; i < c.entries[l]; ++i) {
                time += static_cast<std::int64_t>(random() % 3); // ties within and across logs
                if (c.goingBack && random() % 50 == 0) time -= static_cast<std::int64_t>(random() % 400);
                const bool lines = random() % 40 == 0;
                logs[l].AppendEntry(LogRows::Head{time, 2, 0x10 + l, 0}, lines ? "first\nsecond\nthird" : "one");
            }
        }
        const std::vector<const LogRows*> pointers{&logs[0], &logs[1], &logs[2]};
        std::vector<std::uint32_t> merged;
        MergeByTime(pointers, c.maxRows, kLogBits, merged);
        const std::vector<std::uint32_t> expected = MergeOneByOne(pointers, c.maxRows);
        ASSERT_EQ(merged.size(), expected.size());
        const auto mismatch = std::mismatch(merged.begin(), merged.end(), expected.begin());
        EXPECT_TRUE(mismatch.first == merged.end()) << "first difference at position " << mismatch.first - merged.begin();
    }
}

// A full log of its own (plain or enciphered) of entries slots, written by five threads in
// turn from the threadShift-th on; every lineEvery-th entry has three lines, every 1009th
// bytes that are not ASCII; the slots from blankFrom to blankTo are left without a stamp, as
// by writers that died before they stamped them.
class BigLog {
public:
    BigLog(bool enciphered, std::uint32_t entries, std::uint32_t lineEvery, std::uint32_t threadShift = 0,
           std::uint32_t blankFrom = 0, std::uint32_t blankTo = 0)
        : m_Name(hvxtest::UniqueLogName("viewer_parallel")), m_Enciphered(enciphered)
    {
        m_Remover.AddLog(m_Name);
        if (enciphered) {
            EXPECT_TRUE(m_Encrypted.Open(m_Name.c_str(), entries, 128, HVX::LogViewer::Model::EncryptedLogger::Global));
            hvxtest::TestLogs::UseSourceCipher(m_Encrypted.m_Logger);
        } else {
            EXPECT_TRUE(m_Main.Open(m_Name.c_str(), entries, 128, HVX::LogViewer::Model::MainLogger::Global));
        }
        const auto now = hvxtest::TestLogs::Now();
        for (std::uint32_t i = 0; i < entries; ++i) {
            std::string text = "entry " + std::to_string(i);
            if (i % lineEvery == 0) text += "\nsecond line\nthird line";
            if (i % 1009 == 0) text += " caf\xc3\xa9";
            EXPECT_TRUE(Logger().LogStr(now, i % 3, 0x7000 + (i + threadShift) % 5, static_cast<std::uint16_t>(i % 2), text.c_str()));
        }
        for (std::uint32_t i = blankFrom; i < blankTo; ++i)
            Logger().GetEntryPtrByIndexFromOldest(static_cast<std::int32_t>(i))->timeStamp = 0;
    }
    HVX::Logging::MemoryLogger& Logger()
    {
        return m_Enciphered ? static_cast<HVX::Logging::MemoryLogger&>(m_Encrypted.m_Logger) : m_Main.m_Logger;
    }

private:
    std::string m_Name;
    bool m_Enciphered;
    hvxtest::SegmentRemover m_Remover;
    HVX::LogViewer::Model::MainLogger m_Main;
    HVX::LogViewer::Model::EncryptedLogger m_Encrypted;
};

TEST(FillAllTest, ReadsEachLogAsAloneAndARefillReusesItsMemory)
{
    // Together large enough for several threads, each alone read by one. The plain log has a
    // few further lines, the first enciphered one further lines for half the entries, the
    // other slots without entries: the parts' rows move back, forth and into new room when
    // joined. The logs see their threads first in different orders, and in the second round
    // two threads read all the parts, each going from log to log.
    BigLog logs[] = {{false, 30000, 97}, {true, 20000, 2, 1}, {true, 30000, 1000, 2, 5000, 15000}};
    std::vector<LogRows> alone(3);
    for (std::size_t l = 0; l < 3; ++l) {
        alone[l].FillFrom(logs[l].Logger());
        // Deciphered with the log's own cipher.
        ASSERT_GT(alone[l].Size(), 0u);
        EXPECT_EQ(alone[l].Message(0).toStdString(), "entry 0") << l;
    }

    std::vector<LogRows> together(3);
    std::vector<std::size_t> firstBytes;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<LogRows::Source> sources;
        for (std::size_t l = 0; l < 3; ++l) {
            together[l].Clear();
            sources.push_back({&together[l], &logs[l].Logger()});
        }
        LogRows::FillAll(sources, round == 0 ? 0 : 2);
        for (std::size_t l = 0; l < 3; ++l) {
            together[l].Shrink();
            SCOPED_TRACE(l);
            ASSERT_EQ(together[l].Size(), alone[l].Size());
            for (std::size_t r = 0; r < alone[l].Size(); ++r) {
                if (together[l].FormattedLine(r) != alone[l].FormattedLine(r) ||
                    together[l].StartsEntry(r) != alone[l].StartsEntry(r)) {
                    ADD_FAILURE() << "row " << r << " is " << together[l].FormattedLine(r).toStdString() << ", not "
                                  << alone[l].FormattedLine(r).toStdString();
                    break;
                }
            }
            // A refill writes into the blocks the last one held instead of adding to them.
            if (round == 0) firstBytes.push_back(together[l].BytesHeld());
            else EXPECT_LE(together[l].BytesHeld(), firstBytes[l] + firstBytes[l] / 4);
        }
    }
}

TEST(FileViewSearchTest, AUnitFileIsDecipheredOnEveryThreadThatSearchesIt)
{
    // Rows enough to be searched in parts at once; each part deciphers the units it reads.
    constexpr std::uint32_t kEntries = 100000;
    hvxtest::TempDir tmp;
    const auto path = tmp.Path() / "remote.log";
    {
        BigLog log(true, kEntries, 5);
        ASSERT_TRUE(log.Logger().WriteCurrentLogDataToFile(path.c_str()));
    }
    HVX::LogViewer::Model::FileLogs files;
    QString error;
    ASSERT_TRUE(HVX::LogViewer::Model::ReadLogFile(QString::fromStdString(path.string()), files, error)) << error.toStdString();
    hvxtest::TestLogs logs;
    HVX::LogViewer::Model::LoggingTableViewController view(logs);
    view.ShowFileLogs(std::move(files.logs), files.names);
    ASSERT_EQ(view.rowCount(), static_cast<int>(kEntries + 2 * kEntries / 5));
    view.SetSearchString(QStringLiteral("ENTRY 1234"));
    // entry 1234 and 12340 to 12349
    EXPECT_EQ(view.MatchCount(), 1 + 10);
    view.SetSearchString(QStringLiteral("third line"));
    EXPECT_EQ(view.MatchCount(), static_cast<int>(kEntries / 5));
}

} // namespace
