/*
 * Checks LogRows, the compact store of a log's lines, against the loggers it is filled from. Rows
 * of a plain log must read as its formatted read-out does when split into lines, and rows of an
 * enciphered log as the logger deciphers its own entries. Further tests append entries by hand or
 * read a large log to check order, long texts, refilling and the dropping of old rows. An entry
 * with line breaks takes several rows, of which only the first starts an entry, and the expected
 * row counts rest on that.
 */
#include "LogViewer/Model/LogRows.h"

#include "LogViewer/Model/LineSplittingStreamBuf.h"
#include "TestLogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using HVX::LogViewer::Model::LineOfLogging;
using HVX::LogViewer::Model::LogRows;

namespace {

// The rows of the formatted read-out, each split by the line model: what the compact rows
// must read as.
std::vector<LineOfLogging> ReferenceLines(HVX::Logging::MemoryLogger& logger)
{
    std::vector<LineOfLogging> lines;
    HVX::LogViewer::Model::LineSplittingStreamBuf split(
        [&](std::string_view bytes) { lines.push_back(LineOfLogging::FromBytes(bytes)); });
    std::ostream out(&split);
    logger.OutputLoggingToStream(out);
    // Flushed before Finish, so that everything the logger wrote has reached the splitter when its
    // end is declared.
    out.flush();
    split.Finish();
    return lines;
}

void ExpectSameRows(const LogRows& rows, const std::vector<LineOfLogging>& reference)
{
    // Stops this helper before the loop could index past the end of the reference; the calling
    // test itself goes on.
    ASSERT_EQ(rows.Size(), reference.size());
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        SCOPED_TRACE(reference[r].Raw().toStdString());
        for (const char* key : {LineOfLogging::kTime, LineOfLogging::kTypeOfLogging, LineOfLogging::kThreadId,
                                LineOfLogging::kLogging, LineOfLogging::kRaw})
            EXPECT_EQ(rows.Value(r, QString::fromLatin1(key)), reference[r].Value(QString::fromLatin1(key))) << key;
        EXPECT_EQ(rows.TypeOfLogging(r), reference[r].typeOfLogging());
        EXPECT_EQ(rows.FormattedLine(r), reference[r].Raw());
        // Each needle is tried on the message and on the thread id. "1f" occurs in the thread id
        // the entries are logged with, "NEEDLE" tests folding, and "  x" needs the blanks inside a
        // text to be kept.
        for (const char* needle : {"needle", "NEEDLE", "  x", "1f", ""}) {
            const QString n = QString::fromLatin1(needle);
            EXPECT_EQ(rows.MessageContains(r, n), reference[r].LoggingContains(n)) << needle;
            EXPECT_EQ(rows.ThreadIdContains(r, n), reference[r].ThreadIdContains(n)) << needle;
        }
    }
}

TEST(LogRowsTest, RowsReadAsTheSplitFormattedLines)
{
    hvxtest::TestLogs logs;
    HVX::LogViewer::Model::MainLogger logger;
    logs.OpenMain(logger);
    const auto now = hvxtest::TestLogs::Now();
    // The type 4000000000 is beyond 2147483647, the largest 32-bit int. The entry with line breaks
    // gives four rows, one of them empty and one that looks like a formatted line; these too must
    // read as the line model reads them.
    const struct {
        std::uint32_t type;
        std::uint16_t indent;
        const char* text;
    } entries[] = {
        {2, 0, "a plain needle"},
        {1, 3, "indented  x"},
        {0, 0, ""}, // no message: the line has no layout
        {5, 1, ""}, // only indentation
        {4000000000u, 0, "a type beyond int"},
        {2, 0, "first line\ncontinued needle\n\n2020/01/02 03:04:05.006 0000000007 0x00000000000000ab looks formatted"},
        {2, 0, "caf\xc3\xa9 utf-8"},
        {2, 0, "bytes \xff\xfe not utf-8"},
        {2, 0, "carriage\rreturn"},
        {2, 2, "tab\tand form\x0c feed"},
    };
    for (const auto& e : entries) EXPECT_TRUE(logger.m_Logger.LogStr(now, e.type, 0x1f, e.indent, e.text));

    LogRows rows;
    rows.FillFrom(logger.m_Logger);
    ExpectSameRows(rows, ReferenceLines(logger.m_Logger));
    EXPECT_TRUE(rows.StartsEntry(0));
    // Entries 0 to 4 take one row each and "first line" is row 5, so row 6 is its further line.
    EXPECT_FALSE(rows.StartsEntry(6)); // "continued needle"

    // A second fill replaces the rows.
    rows.Clear();
    rows.FillFrom(logger.m_Logger);
    // Shrink must leave the content alone, so the full comparison is run once more after it.
    rows.Shrink();
    ExpectSameRows(rows, ReferenceLines(logger.m_Logger));
}

TEST(LogRowsTest, EncipheredLogReadsDeciphered)
{
    hvxtest::TestLogs logs;
    logs.WriteRemote("remote needle\nsecond line");
    logs.WriteUtility("utility entry");
    for (auto open : {&hvxtest::TestLogs::OpenRemote, &hvxtest::TestLogs::OpenUtility}) {
        HVX::LogViewer::Model::EncryptedLogger logger;
        (logs.*open)(logger);
        LogRows rows;
        rows.FillFrom(logger.m_Logger);
        ASSERT_GE(rows.Size(), 1u);
        // The loop does not keep track of which of the two logs is open, so either first message
        // is accepted.
        EXPECT_TRUE(rows.Message(0) == "remote needle" || rows.Message(0) == "utility entry");
        EXPECT_EQ(rows.TypeOfLogging(0), 2);
    }
}

// Enciphered entries are deciphered in batches: entries of every length, across batch ends, and
// slots whose stored length does not fit read as the read-out shows them.
TEST(LogRowsTest, EncipheredEntriesReadAsTheReadOutAcrossBatchesAndDamage)
{
    hvxtest::TestLogs logs;
    HVX::LogViewer::Model::EncryptedLogger logger;
    logs.OpenRemote(logger);
    const auto now = hvxtest::TestLogs::Now();
    // The lengths run from 1 to 70 and start again: entry 69 has 70 characters, entry 70 has one.
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(logger.m_Logger.LogStr(now, 2, 0x1f, 0, std::string(static_cast<std::size_t>(1 + i % 70), static_cast<char>('a' + i % 26)).c_str()));
    // Positions from the oldest slot: the ring's unwritten slots come first.
    const auto first = static_cast<std::int32_t>(logger.m_Logger.GetRecordCount()) - 300;
    // The ring needs at least 300 slots, or the first entries would already be overwritten. With
    // 1000 slots, for example, first is 700 and entry 5 sits at position 705.
    ASSERT_GE(first, 0);
    // Pairs of an entry's number and the length stored over its own. Entry 3 really has 4
    // characters and entry 200 has 61, so one length becomes slightly too long and the other too
    // short; 0 and 0xFFFF are the extremes.
    const std::uint16_t damaged[][2] = {{3, 5}, {64, 0}, {65, 0xFFFF}, {200, 12}};
    for (const auto& d : damaged) {
        auto* record = logger.m_Logger.GetEntryPtrByIndexFromOldest(first + d[0]);
        ASSERT_NE(record, nullptr);
        // The length lies directly behind the record's fixed part. It is copied as bytes, which
        // needs no alignment.
        std::memcpy(reinterpret_cast<unsigned char*>(record) + sizeof *record, &d[1], sizeof d[1]);
    }
    LogRows rows;
    rows.FillFrom(logger.m_Logger);
    // The unwritten slots give no rows, while the damaged entries keep theirs, so row numbers and
    // entry numbers stay equal.
    ASSERT_EQ(rows.Size(), 300u);
    for (std::uint32_t r = 0; r < 300; ++r) {
        SCOPED_TRACE(r);
        const auto* record = logger.m_Logger.GetEntryPtrByIndexFromOldest(first + static_cast<std::int32_t>(r));
        EXPECT_EQ(rows.Message(r).toStdString(), logger.m_Logger.DecipherText(record)); // as the logger reads its own
    }
    // The loop would also pass if rows and logger erred in the same way, so the entry with length
    // 0 is tied to the fixed error text.
    EXPECT_EQ(rows.Message(64).toStdString(), HVX::Logging::EncryptedMemoryLogger::EncryptionErrorText);
}

TEST(LogRowsTest, LongTextsAndManyRowsKeepTheirBytes)
{
    LogRows rows;
    const LogRows::Head head{1600000000000000, 2, 0xabc, 0};
    const std::string longText(3 << 20, 'L'); // longer than a quarter block: a block of its own
    // The second round fills the same object again after Clear, so leftovers of the first fill
    // would show up here.
    for (int round = 0; round < 2; ++round) {
        rows.Clear();
        for (int i = 0; i < 40000; ++i) {
            // The text is a temporary that is gone after this statement, so the rows must hold
            // their own copy of the bytes.
            rows.AppendEntry(head, i == 100 ? std::string_view(longText) : std::string(200, static_cast<char>('a' + i % 26)));
        }
        rows.Shrink();
        ASSERT_EQ(rows.Size(), 40000u);
        EXPECT_EQ(rows.Message(100).size(), longText.size());
        // Row 99 lies right before the long text and must not be disturbed by it. 99 % 26 is 21,
        // which gives 'v'; for the last row 39999 % 26 is 11, which gives 'l'.
        EXPECT_EQ(rows.Message(99), QString(200, QChar(u'a' + 99 % 26)));
        EXPECT_EQ(rows.Message(39999), QString(200, QChar(u'a' + 39999 % 26)));
    }
}

TEST(LogRowsTest, ALargeLogReadInPartsKeepsOrderThreadsAndLines)
{
    // Large enough to be read by several threads at once.
    constexpr std::uint32_t kEntries = 150000;
    const std::string name = hvxtest::UniqueLogName("viewer_rows_parts");
    hvxtest::SegmentRemover remover;
    // The remover is declared before the logger and is therefore destroyed after it.
    remover.AddLog(name);
    HVX::LogViewer::Model::MainLogger logger;
    ASSERT_TRUE(logger.Open(name.c_str(), kEntries, 64, HVX::LogViewer::Model::MainLogger::Global));
    const auto now = hvxtest::TestLogs::Now();
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        // The number in the text shows an entry that landed in the wrong place, and every
        // thousandth entry adds a second row so that the parts do not all have as many rows as
        // entries.
        const std::string text = "e" + std::to_string(i) + (i % 1000 == 0 ? "\nmore" : "");
        EXPECT_TRUE(logger.m_Logger.LogStr(now, 2, 0x100 + i % 5, 0, text.c_str()));
    }
    LogRows rows;
    rows.FillFrom(logger.m_Logger);
    // 150000 entries and 150 further lines make 150150 rows.
    ASSERT_EQ(rows.Size(), kEntries + kEntries / 1000);
    std::size_t row = 0;
    for (std::uint32_t i = 0; i < kEntries; ++i, ++row) {
        if (rows.Message(row) != QString::fromStdString("e" + std::to_string(i))) {
            // One missing or doubled row shifts all the rows after it, so the loop stops at the
            // first mismatch instead of reporting thousands.
            ADD_FAILURE() << "row " << row << " is " << rows.Message(row).toStdString() << ", not entry " << i;
            break;
        }
        EXPECT_EQ(rows.ThreadIdText(row), QStringLiteral("0x%1").arg(0x100 + i % 5, 16, 16, QChar(u'0')));
        if (i % 1000 == 0) {
            // Steps onto the further line; the loop's own increment then moves on to the next
            // entry.
            EXPECT_EQ(rows.Message(++row), "more");
        }
    }
}

} // namespace

namespace {

// Dropping the oldest rows keeps whole entries, their texts and fields, and gives back the
// memory of what went.
TEST(LogRowsTest, DroppingTheOldestKeepsWholeEntriesAndGivesBackTheirMemory)
{
    LogRows rows;
    const std::string big(2000, 'b');
    // Every tenth entry is short and takes two rows, the others carry 2000 bytes and more in one.
    // That makes 3300 rows, with nearly all the memory in the big texts.
    for (int i = 0; i < 3000; ++i)
        rows.AppendEntry({1600000000000000 + i, 2, 0xabc + static_cast<std::uint64_t>(i % 3), 0},
                         i % 10 == 0 ? "first " + std::to_string(i) + "\nsecond" : big + std::to_string(i));
    const std::size_t held = rows.BytesHeld();
    const std::size_t size = rows.Size();
    // Row 1 is the further line of entry 0: the cut goes past it.
    EXPECT_EQ(rows.DropOldest(1), 2u);
    EXPECT_TRUE(rows.StartsEntry(0));
    EXPECT_EQ(rows.Message(0), QString::fromStdString(big + "1"));
    EXPECT_EQ(rows.DropOldest(0), 0u);

    // 3298 rows are left at this point. The cut may again go past the number asked for to reach
    // the end of an entry, so at most 798 rows remain, under a quarter of the first count, and the
    // memory held must fall below a third.
    const std::size_t dropped = rows.DropOldest(2500);
    EXPECT_GE(dropped, 2500u);
    ASSERT_EQ(rows.Size(), size - 2 - dropped);
    EXPECT_LT(rows.BytesHeld(), held / 3);
    const std::size_t last = rows.Size() - 1;
    EXPECT_EQ(rows.Message(last), QString::fromStdString(big + "2999"));
    // Entry 2999 has 2999 % 3 = 2, so its thread id is 0xabc + 2 = 0xabe.
    EXPECT_EQ(rows.ThreadIdText(last), QStringLiteral("0x0000000000000abe"));
    EXPECT_EQ(rows.Time(last), 1600000000000000 + 2999);
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        // Each short entry that is left must still be followed by its own second line, which would
        // fail if rows and texts had shifted against each other.
        if (!rows.Message(r).startsWith(QStringLiteral("first"))) continue;
        EXPECT_EQ(rows.Message(r + 1), QStringLiteral("second"));
    }
    // Appending must still work after a drop, behind the rows that were kept.
    rows.AppendEntry({1, 0, 1, 0}, "after");
    EXPECT_EQ(rows.Message(rows.Size() - 1), QStringLiteral("after"));
    const std::size_t left = rows.Size();
    EXPECT_EQ(rows.DropOldest(1u << 30), left); // never past the end
    EXPECT_EQ(rows.Size(), 0u);
}

} // namespace
