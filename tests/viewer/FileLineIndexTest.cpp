/*
 * Runs the line index over real files in a temporary directory and compares what it finds with
 * what a plain scan of the same bytes gives. Most tests write a file, open it, wait until the
 * index has caught up, and then read lines through a snapshot taken after that wait. The last
 * tests change the file under an open index, or offer paths it must refuse. One test needs no
 * file: it feeds offsets straight to the store of line starts.
 */
#include "LogViewer/FileIndex/FileLineIndex.h"
#include "LogViewer/FileIndex/EntriesHolding.h"
#include "LogViewer/FileIndex/LineStarts.h"

#include "TestSegments.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using HVX::LogViewer::FileIndex::FileLineIndex;

namespace {

// A line that begins like this starts an entry. Lines after it without such a head continue that
// entry.
const std::string kHead = "2026/05/07 09:04:31.123 0000000002 0x00000000000001af ";

// Truncating or appending works on the file already at the path, so an index that has it open sees
// the same file change. A failed assertion here only leaves this function, not the calling test.
void Write(const std::filesystem::path& path, const std::string& bytes, bool append = false)
{
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << bytes;
    ASSERT_TRUE(out.good());
}

struct Line {
    std::string text;
    bool continues;
};

// Reads each line with a limit of 1 << 20 bytes (1048576) and ignores the truncated flag, so use
// it only for files with shorter lines.
std::vector<Line> LinesOf(const FileLineIndex& index, const FileLineIndex::Snapshot& snapshot)
{
    std::vector<Line> lines;
    for (std::uint64_t i = 0; i < snapshot.lines; ++i) {
        bool truncated = false;
        lines.push_back({std::string(index.ReadLine(snapshot, i, 1 << 20, truncated)), index.Continues(i)});
    }
    return lines;
}

// Polls until the index shows more than it did (or its state changes); bounded.
template <class Done>
void WaitFor(Done done)
{
    // Gives up after 400 rounds of 10 ms, about 4 seconds, and does not say so. Callers must check
    // the awaited state themselves afterwards.
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class FileLineIndexTest : public ::testing::Test {
protected:
    hvxtest::TempDir tmp;
    // Built from tmp, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::filesystem::path file = tmp.Path() / "log.txt";
};

TEST_F(FileLineIndexTest, LinesAndEntriesOfOddFiles)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases = {
        {"final feed ends the last line", "a\nb\n", {{"a", false}, {"b", false}}},
        {"no final feed", "a\nb", {{"a", false}, {"b", false}}},
        {"empty lines", "\n\n", {{"", false}, {"", false}}},
        {"carriage returns before feeds", "a\r\n\r\nb\r", {{"a", false}, {"", false}, {"b", false}}},
        {"NUL bytes only", std::string(3000, '\0'), {{std::string(3000, '\0'), false}}},
        {"lines before the first head stand alone; later ones continue it",
         "pre\n" + kHead + "first\nsecond\n" + kHead + "next\n",
         {{"pre", false}, {kHead + "first", false}, {"second", true}, {kHead + "next", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(file, c.bytes);
        FileLineIndex index;
        std::string error;
        ASSERT_TRUE(index.Open(file.string(), error, false)) << error;
        index.WaitUntilCaughtUp();
        const std::vector<Line> lines = LinesOf(index, index.Take());
        // Stops here on a wrong count, as the loop below indexes both lists by the same i.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].text) << "line " << i;
            EXPECT_EQ(lines[i].continues, c.lines[i].continues) << "line " << i;
        }
    }
}

TEST_F(FileLineIndexTest, ManyLinesAcrossBlocksMatchTheirStarts)
{
    // Heads and continuation lines of many lengths, some longer than a block, and a head that
    // straddles a block's end: every start and kind as a plain scan finds them.
    std::string bytes = "before any head\n";
    // A fixed seed and unsigned arithmetic that wraps give the same bytes on every run, so a
    // failure can be repeated.
    std::uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    while (bytes.size() < 3 * FileLineIndex::kBlockBytes) {
        if (bytes.size() < FileLineIndex::kBlockBytes && bytes.size() + 300 > FileLineIndex::kBlockBytes)
            bytes += std::string(FileLineIndex::kBlockBytes - 20 - bytes.size(), 'x') + '\n';
        const bool head = next() % 3 != 0;
        // About one line in 97 is padded past a whole block, so some blocks hold no line start at
        // all.
        const std::size_t pad = next() % 97 == 0 ? FileLineIndex::kBlockBytes + 5 : next() % 200;
        bytes += (head ? kHead : std::string("cont ")) + std::string(pad, 'y') + '\n';
    }
    std::vector<std::uint64_t> starts;
    std::vector<bool> kinds;
    bool seenHead = false;
    // The scan ends because the bytes always end in a feed: the last find gives size - 1, and
    // adding 1 makes at equal to size. Without a final feed, npos + 1 would be 0 and the scan
    // would start over forever.
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1) {
        const bool head = bytes.compare(at, kHead.size(), kHead) == 0;
        starts.push_back(at);
        // A line without a head continues only once some head has been seen, so "before any head"
        // stands alone.
        kinds.push_back(!head && seenHead);
        seenHead = seenHead || head;
    }
    Write(file, bytes);
    FileLineIndex index;
    std::string error;
    ASSERT_TRUE(index.Open(file.string(), error, false)) << error;
    index.WaitUntilCaughtUp();
    const FileLineIndex::Snapshot snapshot = index.Take();
    ASSERT_EQ(snapshot.lines, starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Asserts rather than expects, so that one shifted start does not report every line after
        // it.
        ASSERT_EQ(index.LineStart(i), starts[i]) << "line " << i;
        ASSERT_EQ(index.Continues(i), kinds[i]) << "line " << i;
    }
    // The file is at least three blocks long, so an index that kept its content in memory would
    // fail this.
    EXPECT_LT(index.BytesHeld(), 2 * FileLineIndex::kBlockBytes);
}

TEST_F(FileLineIndexTest, ALineLongerThanBlocksIsCutWhenReadAndTheLinesAfterItStillFound)
{
    const std::uint64_t huge = 2 * FileLineIndex::kBlockBytes + 3;
    // Four lines: an entry, the huge line of NUL bytes that continues it, a second entry, and a
    // tail without a final feed.
    Write(file, kHead + "start\n" + std::string(huge, '\0') + "\n" + kHead + "after\ntail");
    FileLineIndex index;
    std::string error;
    ASSERT_TRUE(index.Open(file.string(), error, false)) << error;
    index.WaitUntilCaughtUp();
    const FileLineIndex::Snapshot snapshot = index.Take();
    ASSERT_EQ(snapshot.lines, 4u);
    // The length is the whole line's, without its feed, even though the read below is cut at 1000
    // bytes.
    EXPECT_EQ(index.LineLength(snapshot, 1), huge);
    bool truncated = false;
    EXPECT_EQ(index.ReadLine(snapshot, 1, 1000, truncated), std::string(1000, '\0'));
    EXPECT_TRUE(truncated);
    EXPECT_TRUE(index.Continues(1));
    EXPECT_EQ(index.ReadLine(snapshot, 2, 1000, truncated), kHead + "after");
    EXPECT_FALSE(truncated);
    EXPECT_FALSE(index.Continues(2));
    EXPECT_EQ(index.ReadLine(snapshot, 3, 1000, truncated), "tail");
}

TEST_F(FileLineIndexTest, EntriesHoldingALiteralAreFoundInRawBlocksAsALineByLineScanFindsThem)
{
    // More than two parts of a search on several threads, the literal placed in heads, in
    // continuation lines, in either case, and across the ends of blocks and parts.
    std::string bytes = "jam before any head\n";
    std::uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    while (bytes.size() < (std::uint64_t{40} << 20)) {
        const std::uint32_t r = next();
        if (r % 2000 == 0) {
            // Ends a block or a part with the literal's first bytes.
            const std::uint64_t edge = (bytes.size() / FileLineIndex::kBlockBytes + 1) * FileLineIndex::kBlockBytes;
            // Leaves room for the head and "Ja", so that the subtraction below cannot wrap. The
            // line's text up to "Ja" then ends exactly at edge, and the "m" is the first byte of
            // the next block.
            if (edge - bytes.size() > kHead.size() + 10) {
                bytes += kHead + std::string(edge - bytes.size() - kHead.size() - 2, 'z') + "Ja";
                bytes += "m\n";
                continue;
            }
        }
        // A quarter of the ordinary lines have no head, so many hits fall in continuation lines
        // and must be reported under the entry above.
        bytes += r % 4 == 0 ? std::string("  more ") : kHead;
        bytes += r % 97 == 0 ? "a paper JAM" : r % 89 == 0 ? "jammed"
                                                           : "hay";
        bytes += std::string(r % 150, 'x') + '\n';
    }
    Write(file, bytes);
    FileLineIndex index;
    std::string error;
    ASSERT_TRUE(index.Open(file.string(), error, false)) << error;
    index.WaitUntilCaughtUp();
    const FileLineIndex::Snapshot snapshot = index.Take();
    for (const bool ignoreCase : {true, false}) {
        SCOPED_TRACE(ignoreCase ? "any case" : "case kept");
        std::vector<std::uint32_t> expected;
        std::uint32_t head = 0;
        for (std::uint64_t i = 0; i < snapshot.lines; ++i) {
            if (!index.Continues(i)) head = static_cast<std::uint32_t>(i);
            bool truncated = false;
            // The limit is never reached: the longest lines, those built up to a block's end, have
            // at most kBlockBytes + 1 bytes.
            std::string line(index.ReadLine(snapshot, i, 2 * FileLineIndex::kBlockBytes, truncated));
            // The cast to unsigned char matters: tolower is undefined for negative values other
            // than EOF.
            if (ignoreCase)
                for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Lines come in order, so comparing with the last number kept is enough to list an
            // entry once, however many of its lines hold the literal.
            if (line.find("jam") != std::string::npos && (expected.empty() || expected.back() != head))
                expected.push_back(head);
        }
        const std::vector<std::uint32_t> found = HVX::LogViewer::FileIndex::EntriesHolding(index, snapshot, 0, "jam", ignoreCase, error, 4);
        EXPECT_EQ(error, "");
        ASSERT_EQ(found.size(), expected.size());
        EXPECT_EQ(found, expected);
        // From an entry on: the same, without those before it.
        const std::uint64_t from = expected[expected.size() / 2];
        const std::vector<std::uint32_t> later = HVX::LogViewer::FileIndex::EntriesHolding(index, snapshot, from, "jam", ignoreCase, error, 3);
        EXPECT_EQ(later, std::vector<std::uint32_t>(expected.begin() + static_cast<std::ptrdiff_t>(expected.size() / 2), expected.end()));
    }
}

TEST(LineStartsTest, GroupsSpanningTwoGibibytesKeepEveryStartAndKind)
{
    // Lines of 2 GiB and more (as one huge line makes) beside short ones, within one group of
    // 64 and across groups: the starts read back as written, whichever form the group took.
    HVX::LogViewer::FileIndex::LineStarts starts;
    std::vector<std::uint64_t> written;
    std::uint64_t at = 0;
    for (int i = 0; i < 300; ++i) {
        written.push_back(at);
        ASSERT_TRUE(starts.Append(at, i % 5 == 1));
        at += i == 70 ? (std::uint64_t{1} << 31) + 1 : i == 200 ? std::uint64_t{5} << 32
                                                                : 10 + i;
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(starts.Start(i), written[i]) << "line " << i;
        ASSERT_EQ(starts.Continues(i), i % 5 == 1) << "line " << i;
    }
}

TEST_F(FileLineIndexTest, AGrowingFileIsFollowed)
{
    // The second entry is left without a feed, so the append below has to complete a line already
    // shown, not just add new ones.
    Write(file, kHead + "one\n" + kHead + "tw");
    FileLineIndex index;
    std::string error;
    ASSERT_TRUE(index.Open(file.string(), error)) << error;
    index.WaitUntilCaughtUp();
    // The unfinished last line shows as far as it goes.
    EXPECT_EQ(LinesOf(index, index.Take()).back().text, kHead + "tw");
    EXPECT_EQ(index.CurrentProgress().state, FileLineIndex::State::Following);

    Write(file, "o\ncontinued\n" + kHead + "three\n", true);
    // Four lines are "one", the completed "two", "continued" and "three".
    WaitFor([&] { return index.Take().lines == 4; });
    const std::vector<Line> lines = LinesOf(index, index.Take());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, kHead + "two");
    EXPECT_TRUE(lines[2].continues);
    EXPECT_EQ(lines[3].text, kHead + "three");
}

TEST_F(FileLineIndexTest, AFileThatShrinksOrIsReplacedStopsTheIndexAndStaysReadable)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "shrunk");
        Write(file, kHead + "one\n" + kHead + "two\n");
        FileLineIndex index;
        std::string error;
        ASSERT_TRUE(index.Open(file.string(), error)) << error;
        index.WaitUntilCaughtUp();
        const FileLineIndex::Snapshot before = index.Take();
        if (replace) {
            const auto other = tmp.Path() / "other.txt";
            Write(other, "x\n");
            // Renaming puts another file under the same name, while the old one lives on for
            // whoever has it open. That is why its second line can still be read below.
            std::filesystem::rename(other, file);
        } else {
            std::filesystem::resize_file(file, 5);
        }
        const auto expected = replace ? FileLineIndex::State::Replaced : FileLineIndex::State::Shrunk;
        WaitFor([&] { return index.CurrentProgress().state == expected; });
        EXPECT_EQ(index.CurrentProgress().state, expected);
        // The lines found stay: what the file still has, and nothing past its end.
        bool truncated = false;
        EXPECT_EQ(index.Take(), before);
        if (replace) EXPECT_EQ(index.ReadLine(before, 1, 100, truncated), kHead + "two");
        else EXPECT_EQ(index.ReadLine(before, 1, 100, truncated), "");
    }
}

TEST_F(FileLineIndexTest, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const auto fifo = tmp.Path() / "fifo";
    // Opening a fifo to read normally blocks until a writer comes. None ever does here, so an
    // index that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    for (const Case& c : {Case{fifo, "not a regular file"}, Case{tmp.Path(), "not a regular file"},
                          Case{tmp.Path() / "missing", "No such file"}}) {
        FileLineIndex index;
        std::string error;
        EXPECT_FALSE(index.Open(c.path.string(), error));
        // The message must name the path as well as the reason.
        EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
