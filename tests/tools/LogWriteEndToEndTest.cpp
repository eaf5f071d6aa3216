// hvx-log-write run as a user runs it, on logs of the test's own.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "LogSeeds.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "ToolWorld.h"
#include "UnitReading.h"

using namespace hvxtest;
using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;

namespace {

// Counts in microseconds since the epoch, the unit of the entries' timeStamp, so that a test can
// compare the two directly.
std::int64_t NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Walks the positions from the oldest and skips those without data, so the result is in order of
// age. As long as the ring has not wrapped, what a run adds stands behind what was there before
// it, and a test can index from the earlier size.
std::vector<MemoryLogger::EntryData> Entries(const MemoryLogger& logger)
{
    std::vector<MemoryLogger::EntryData> entries;
    for (std::uint32_t p = 0; p < logger.GetRecordCount(); ++p)
        if (logger.EntryHasData(p)) entries.push_back(logger.GetEntryDataByIndexFromOldest(static_cast<std::int32_t>(p)));
    return entries;
}

// The clear texts of an encrypted log's entries: its formatted lines, deciphered.
std::vector<std::string> EncryptedLines(EncryptedMemoryLogger& logger, const HVX::BlowFish::CBlowFish& cipher)
{
    // A record here holds an enciphered unit instead of plain fields, so the unit's bytes go
    // through ReadUnitsWith under the given cipher. Whatever lines come out are appended in the
    // order of the records, oldest first.
    std::vector<std::string> lines;
    for (std::uint32_t p = 0; p < logger.GetRecordCount(); ++p) {
        if (!logger.EntryHasData(p)) continue;
        const auto unit = logger.GetFormattedBufferFromRecord(logger.GetEntryPtrByIndexFromOldest(static_cast<std::int32_t>(p)));
        for (auto& line : hvxtest::ReadUnitsWith(cipher, unit.GetAddress(), static_cast<std::size_t>(unit.GetSize())).lines)
            lines.push_back(std::move(line));
    }
    return lines;
}

// Settings for the three logs exist before each test, so a run on any of them does not warn about
// a missing file. Tests that need other settings write over one of these files or remove it first.
class LogWriteTest : public ToolWorld {
protected:
    void SetUp() override
    {
        ToolWorld::SetUp();
        WriteMainIni();
        WriteRemoteIni();
        WriteUtilityIni();
    }
};

} // namespace

TEST_F(LogWriteTest, WritesOneEntryPerTextOrInputLineWithTimeThreadTypeAndIndent)
{
    // Taken before the first run and again after the second: both runs write between the two
    // readings, so the entries' times must lie within them, ends included.
    const std::int64_t before = NowMicros();
    // Covers both ways to give a value, as the next word and after "=". The bare "--" ends the
    // options, so "--second" is written as a text instead of being refused.
    ProcessResult r = LogWrite({"--type", "42", "--indent=2", "first text", "--", "--second"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hvx-log-write: wrote 2 entries to the main log \"" + MainName() + "\" (1000 x 256)\n");
    // With no text on the command line the input's lines are the entries. This input makes three:
    // the first loses its "\r\n", the empty line becomes an empty entry, and the last counts
    // although no newline ends it.
    r = LogWrite({}, "from stdin\r\n\nlast line without end");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hvx-log-write: wrote 3 entries to the main log \"" + MainName() + "\" (1000 x 256)\n");
    const std::int64_t after = NowMicros();

    SharedMemoryLogger<MemoryLogger> log;
    // The name and the 1000 x 256 are the ones the summary has just stated, so the test reads the
    // log that the program wrote to.
    ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    const auto entries = Entries(log.m_Logger);
    // An ASSERT, because the loop below indexes texts by the entries' positions and must not run
    // past its five elements.
    ASSERT_EQ(entries.size(), 5u);
    const char* texts[] = {"first text", "--second", "from stdin", "", "last line without end"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].text, texts[i]);
        EXPECT_GE(entries[i].timeStamp, before);
        EXPECT_LE(entries[i].timeStamp, after);
        EXPECT_NE(entries[i].writerThreadId, 0u);
        // Entries 0 and 1 come from the first run with type 42 and indent 2. The other three come
        // from the second run, which gives neither option, and must have 0 for both.
        EXPECT_EQ(entries[i].typeNumber, i < 2 ? 42u : 0u);
        EXPECT_EQ(entries[i].indentLevel, i < 2 ? 2u : 0u);
    }
}

TEST_F(LogWriteTest, ShortFormsWorkAndUnknownOptionsAreRefusedNotWritten)
{
    // One row is one run: its arguments, exit status, exact stderr and the entries it must add. An
    // empty written means that the log must not grow, even for "text -q", where a good text stands
    // before the bad option.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::vector<std::pair<std::uint32_t, std::string>> written; // type, text
    } cases[] = {
        {{"-t", "2", "jam"}, 0, "", {{2, "jam"}}},
        {{"-t7", "-i", "1", "a", "b"}, 0, "", {{7, "a"}, {7, "b"}}},
        {{"-v"}, 2, "hvx-log-write: unknown option -v\nTry 'hvx-log-write --help'.\n", {}},
        {{"text", "-q"}, 2, "hvx-log-write: unknown option -q\nTry 'hvx-log-write --help'.\n", {}},
        {{"--bogus", "text"}, 2, "hvx-log-write: unknown option --bogus\nTry 'hvx-log-write --help'.\n", {}},
        {{"-t", "two", "jam"}, 2, "hvx-log-write: bad value for -t: \"two\"\nTry 'hvx-log-write --help'.\n", {}},
        {{"--", "-v", "--help"}, 0, "", {{0, "-v"}, {0, "--help"}}},
    };
    // Stays open over the whole table, so the cases share one log and their entries add up: 1
    // after the first case, 3 after the second, still 3 through the refused ones and 5 at the end.
    SharedMemoryLogger<MemoryLogger> log;
    ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Counted anew for each case, as the entries of earlier cases are still in the log.
        const std::size_t before = Entries(log.m_Logger).size();
        const ProcessResult r = LogWrite(c.args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.status != 0) {
            EXPECT_EQ(r.out, "");
        }
        const auto entries = Entries(log.m_Logger);
        // Must hold before the loop indexes from before on. For a refused command line it is also
        // the proof that nothing was written.
        ASSERT_EQ(entries.size(), before + c.written.size());
        for (std::size_t i = 0; i < c.written.size(); ++i) {
            EXPECT_EQ(entries[before + i].typeNumber, c.written[i].first);
            EXPECT_EQ(entries[before + i].text, c.written[i].second);
        }
    }
}

TEST_F(LogWriteTest, EncryptedSourcesGetEncipheredEntriesTheToolsCanRead)
{
    using HVX::Logging::Sources::MakeCipherSettings;
    using HVX::Logging::Sources::MakeSourceCipher;
    // Gives the remote log keys of its own while the utility log keeps the settings from SetUp.
    // The two logs then need different ciphers, and a writer that used one for both would fail
    // below.
    WriteRemoteIni("EncryptionKeyA=Key-One!\nEncryptionKeyB=Key-Two?\nEncryptionChainBlock=0102030405060708\n");
    const auto remoteCipher = MakeSourceCipher(MakeCipherSettings("Key-One!", "Key-Two?", "0102030405060708"));
    const auto defaultCipher = MakeSourceCipher(MakeCipherSettings("", "", ""));
    ASSERT_EQ(LogWrite({"--source", "remote", "remote entry"}).exitCode, 0);
    const ProcessResult r = LogWrite({"--source=utility", "--type", "9", "utility entry"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hvx-log-write: wrote 1 entry to the utility log \"" + UtilityName() + "\" (1000 x 1024)\n");

    SharedMemoryLogger<EncryptedMemoryLogger> remote, utility;
    // Opened through the logs' own opening functions, so name and sizes come from there and are
    // not repeated in the test.
    EXPECT_TRUE(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(remote));
    EXPECT_TRUE(HVX::Logging::Utility::OpenSharedMemLoggingForUtility(utility));
    const auto remoteLines = EncryptedLines(remote.m_Logger, remoteCipher);
    const auto utilityLines = EncryptedLines(utility.m_Logger, defaultCipher);
    // The sizes are asserted because element 0 of both vectors is used below.
    ASSERT_EQ(remoteLines.size(), 1u);
    ASSERT_EQ(utilityLines.size(), 1u);
    // A line begins with its time and thread, which the test cannot know, so just the end and the
    // type field are compared. The type is padded to ten digits: 9 is looked for as " 0000000009
    // 0x".
    EXPECT_TRUE(remoteLines[0].ends_with(" remote entry\n"));
    EXPECT_NE(remoteLines[0].find(" 0000000000 0x"), std::string::npos);
    EXPECT_TRUE(utilityLines[0].ends_with(" utility entry\n"));
    EXPECT_NE(utilityLines[0].find(" 0000000009 0x"), std::string::npos);
    // The clear text is nowhere in the shared memory.
    const auto* data = static_cast<const char*>(remote.DataSegment().GetAddress());
    EXPECT_EQ(std::string_view(data, remote.DataSegment().GetSize()).find("remote entry"), std::string_view::npos);

    // spoolex reads the remote log with the same settings: its file deciphers with that key.
    ASSERT_EQ(RunProcess({SPOOLEX_BINARY, {"-D=" + Work().string() + "/"}, Environment(), "", Work().string()}).exitCode, 0);
    const std::string file = ReadFile(Work() / "TavrinRemote.log");
    const auto units = hvxtest::ReadUnitsWith(remoteCipher, file);
    EXPECT_TRUE(units.report.Whole());
    // The line deciphered from spoolex's file must equal the one deciphered from the shared
    // memory, time and thread included.
    EXPECT_EQ(units.lines, std::vector{remoteLines[0]});
}

TEST_F(LogWriteTest, DiskLoggingOnWithoutAPathSnapshotsIntoHomeLogsUnderTheLogName)
{
    // Switches the disk logging on and names no path, so the files have to turn up in the
    // directory created below.
    WriteMainIni("AutoLogToDiskEnabled=TRUE\n");
    const auto logs = Home() / "Halvex/Logging/Logs";
    std::filesystem::create_directories(logs);
    // On a fresh ring of 1000 the 900th entry triggers the first snapshot.
    const ProcessResult r = LogWrite({"--count", "900"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) files.push_back(entry.path());
    // Exactly one file: the 900 entries may trigger one snapshot, not several. The ASSERT also
    // guards files[0].
    ASSERT_EQ(files.size(), 1u);
    const std::string fileName = files[0].filename().string();
    const std::string prefix = MainName() + "-";
    ASSERT_TRUE(fileName.starts_with(prefix)) << fileName;
    // Date and time vary from run to run, so the name is checked by its length: the prefix and 30
    // more characters, 8 + 1 + 6 + 1 + 10 + 4. The fixed tail is compared separately.
    EXPECT_EQ(fileName.size(), prefix.size() + std::string("YYYYMMDD-HHMMSS-0000000000.log").size()) << fileName;
    EXPECT_TRUE(fileName.ends_with("-0000000000.log")) << fileName;

    const std::string text = ReadFile(files[0]);
    // One line for each entry written, so the snapshot already contains the 900th entry, the one
    // that triggered it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 900);
    // The blank and "id=" after the number keep n=1 from matching n=10 or n=100. t is 1 because
    // the run did not ask for more threads.
    EXPECT_NE(text.find(" t=1 n=1 id="), std::string::npos);
    EXPECT_NE(text.find(" t=1 n=900 id="), std::string::npos);
}

TEST_F(LogWriteTest, FailuresExitNonZeroWithAClearMessage)
{
    // A command line that makes no sense ends with 2 and points to the help; a log that cannot be
    // opened, below, ends with 1. Scripts can tell the two apart.
    ProcessResult r = LogWrite({"--threads", "2"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "hvx-log-write: --threads needs --count\nTry 'hvx-log-write --help'.\n");
    EXPECT_EQ(r.out, "");

    // A name the system cannot make a segment of.
    WriteFile(MainIni(), "[Logging]\nName=no/such\n");
    r = LogWrite({"text"});
    EXPECT_EQ(r.exitCode, 1);
    // Searched for instead of compared whole, so that stderr may say more than this line.
    EXPECT_NE(r.err.find("hvx-log-write: cannot open the main log \"no/such\"\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// A summary or help that cannot reach standard output is said on stderr and the run ends with 1.
TEST_F(LogWriteTest, AFailedWriteToStandardOutputIsReported)
{
    // The summary after a write and the help text are printed on different occasions, so both are
    // tried.
    for (const char* args : {"text", "--help"}) {
        SCOPED_TRACE(args);
        // /dev/full can be opened, but writes to it fail with "No space left on device". exec puts
        // the program in the shell's place, so the exit status and stderr are its own.
        const std::string command = std::string("exec '") + LOGWRITE_BINARY + "' " + args + " >/dev/full";
        const ProcessResult r = RunProcess({"/bin/sh", {"-c", command}, Environment(), "", Work().string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.ends_with("hvx-log-write: cannot write to standard output: No space left on device\n"))
            << r.err;
    }
}

TEST_F(LogWriteTest, HelpDescribesTheLoadEntryText)
{
    const ProcessResult r = LogWrite({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // The help has to name the fields in the order in which load entries carry them: process,
    // thread, number, thread id.
    EXPECT_NE(r.out.find("\"w=PID t=T n=N id=0xTID\""), std::string::npos);
}

TEST_F(LogWriteTest, HelpVersionAndWarningsGoWhereTheyBelong)
{
    for (const char* flag : {"-h", "--help"}) {
        const ProcessResult r = LogWrite({flag});
        EXPECT_EQ(r.exitCode, 0);
        // rfind with position 0 can match at the very start alone, so this asks whether the output
        // begins with the text.
        EXPECT_EQ(r.out.rfind("usage: hvx-log-write", 0), 0u) << r.out;
    }
    ProcessResult r = LogWrite({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("hvx-log-write ", 0), 0u);
    {
        // Opened after the help and version runs: had one of the flags been taken for a text, it
        // would be an entry here.
        SharedMemoryLogger<MemoryLogger> log;
        ASSERT_TRUE(log.Open(MainName().c_str(), 1000, 256, SharedMemoryLogger<MemoryLogger>::Global));
        EXPECT_TRUE(Entries(log.m_Logger).empty()) << "-h was logged";
    }

    // Longer than the records keep: 255 characters of a plain log, 247 of an enciphered one.
    const struct {
        const char* source;
        std::size_t kept;
    } cases[] = {{"main", 255}, {"remote", 247}};
    for (const auto& c : cases) {
        // Three lengths: well below the limit, above it, and exactly at it. As stderr is compared
        // whole, the single warning must be for the 300 bytes; for the main log a text of 255
        // passes without one.
        r = LogWrite({"--source", c.source, "fits", std::string(300, 'x'), std::string(c.kept, 'y')});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "hvx-log-write: warning: a text of 300 bytes is cut to the " + std::to_string(c.kept) +
                             " that the log's records keep\n");
        // The text that was cut is still written and counted.
        EXPECT_NE(r.out.find("wrote 3 entries"), std::string::npos);
    }

    // Missing settings are no failure: the run warns, goes on with the defaults and ends with 0.
    std::filesystem::remove(UtilityIni());
    r = LogWrite({"--source", "utility", "defaults"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "hvx-log-write: warning: cannot read " + UtilityIni().string() + "; using the default settings\n");
    // A FIFO in its place is told, not waited on (the run above made the file again).
    std::filesystem::remove(UtilityIni());
    // Opening a FIFO to read blocks until someone opens it to write, which nobody does here. A
    // program that simply opened its settings would hang this test.
    ASSERT_EQ(::mkfifo(UtilityIni().c_str(), 0600), 0);
    r = LogWrite({"--source", "utility", "defaults"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "hvx-log-write: warning: not a regular file: " + UtilityIni().string() + "; using the default settings\n");
}
