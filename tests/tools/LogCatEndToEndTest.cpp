// hvx-log-cat run as a support engineer runs it, on files the real programs wrote.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "LogCatWorld.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "UnitReading.h"

using namespace hvxtest;
using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::SharedMemoryLogger;

namespace {

// The clear formatted lines of an encrypted log, oldest first.
std::string ClearLines(EncryptedMemoryLogger& logger, const HVX::BlowFish::CBlowFish& cipher)
{
    // Reads the records straight from shared memory and deciphers them with the given cipher, so
    // the expected text does not come from hvx-log-cat. Records without data are skipped, so a log
    // that is not full gives just the lines written to it.
    std::string lines;
    for (std::uint32_t p = 0; p < logger.GetRecordCount(); ++p) {
        if (!logger.EntryHasData(p)) continue;
        const auto unit = logger.GetFormattedBufferFromRecord(logger.GetEntryPtrByIndexFromOldest(static_cast<std::int32_t>(p)));
        lines += hvxtest::ReadUnitsWith(cipher, unit.GetAddress(), static_cast<std::size_t>(unit.GetSize())).Joined();
    }
    return lines;
}

// Supplies both sides of the comparisons: WriteAllThree fills the logs through the real writer,
// while Remote and Utility open the same shared memory and return the clear lines that a dump of
// it must give back.
class LogCatTest : public LogCatWorld {
protected:
    void SetUp() override
    {
        LogCatWorld::SetUp();
        std::filesystem::create_directories(Work() / "dump");
    }

    // Entries in all three logs, through the real writer.
    void WriteAllThree()
    {
        // The entries differ in shape on purpose: several lines, a tab, an indent, and one text of
        // 900 characters. A failing ASSERT in this helper ends only the helper; the calling test
        // runs on, so tests check what they need from the logs themselves.
        ASSERT_EQ(LogWrite({"--type", "2", "main one", "main\nmulti-line", "tab\there"}).exitCode, 0);
        ASSERT_EQ(LogWrite({"--indent", "1", "main indented"}).exitCode, 0);
        ASSERT_EQ(LogWrite({"--source", "remote", "--type", "5", "remote one", "remote two\nsecond line"}).exitCode, 0);
        ASSERT_EQ(LogWrite({"--source", "utility", "utility one", std::string(900, 'u')}).exitCode, 0);
    }

    std::string Remote(const HVX::BlowFish::CBlowFish& cipher)
    {
        SharedMemoryLogger<EncryptedMemoryLogger> log;
        // EXPECT and not ASSERT, because googletest's fatal assertions return without a value and
        // so compile only in functions that return void.
        EXPECT_TRUE(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(log));
        return ClearLines(log.m_Logger, cipher);
    }
    std::string Utility(const HVX::BlowFish::CBlowFish& cipher)
    {
        SharedMemoryLogger<EncryptedMemoryLogger> log;
        // The cipher comes from the caller, as for the remote log. A wrong one would give expected
        // lines that no dump can match, which is why the tests look for a known text in the result
        // before they rely on it.
        EXPECT_TRUE(HVX::Logging::Utility::OpenSharedMemLoggingForUtility(log));
        return ClearLines(log.m_Logger, cipher);
    }
    // The utility log as the viewer's export writes it (spoolex leaves it alone).
    void DumpUtility(const std::filesystem::path& file)
    {
        // Opens the log by itself and writes its records to the file as they are in memory, still
        // enciphered, so hvx-log-cat has to decipher this file just as it does the remote dump.
        SharedMemoryLogger<EncryptedMemoryLogger> log;
        EXPECT_TRUE(HVX::Logging::Utility::OpenSharedMemLoggingForUtility(log));
        ASSERT_TRUE(log.m_Logger.WriteCurrentLogDataToFile(file.c_str()));
    }
};

} // namespace

TEST_F(LogCatTest, ReadsDumpsOfAllThreeLogsBackIntoTheirLines)
{
    // All entries are written before anything is printed, dumped or read from memory, so the three
    // ways of reading see the same content and can be compared byte for byte.
    WriteAllThree();
    const ProcessResult printed = Spoolex({});
    ASSERT_EQ(printed.exitCode, 0);
    ASSERT_EQ(Spoolex({"-D=dump/"}).exitCode, 0);
    DumpUtility(Work() / "dump/Utility.log");
    // Only that last line feed is dropped; the one that ends the last entry stays, since
    // hvx-log-cat prints it too.
    const std::string mainLines = printed.out.substr(0, printed.out.size() - 1); // spoolex ends with an empty line
    const std::string remoteLines = Remote(SourceCipher());
    const std::string utilityLines = Utility(SourceCipher());
    // Without these two checks an empty expected text would equal an empty output and the
    // comparisons below would prove nothing. They also make sure that the multi-line and the long
    // entry are really among the lines compared.
    ASSERT_NE(remoteLines.find("remote two\nsecond line\n"), std::string::npos);
    ASSERT_NE(utilityLines.find(std::string(900, 'u')), std::string::npos);

    const struct {
        std::string file;
        std::string lines;
    } cases[] = {{"dump/Tavrin.log", mainLines}, {"dump/TavrinRemote.log", remoteLines}, {"dump/Utility.log", utilityLines}};
    // Each file is read twice: by name, where the program has to find out the kind itself, and
    // through standard input with the kind stated. Both must give the same lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ProcessResult r = LogCat({c.file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.lines);
        // The same from standard input, and with the kind given.
        const ProcessResult piped = LogCat({"-", "--format", c.file == "dump/Tavrin.log" ? "plain" : "units"}, ReadFile(Work() / c.file));
        EXPECT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(piped.out, c.lines);
    }
    // Without --merge the files come one after the other in the order of the arguments, whatever
    // the times of their entries.
    const ProcessResult all = LogCat({"dump/Tavrin.log", "dump/TavrinRemote.log", "dump/Utility.log"});
    EXPECT_EQ(all.out, mainLines + remoteLines + utilityLines);
}

TEST_F(LogCatTest, KeysComeFromThisMachinesSettingsOrTheCommandLine)
{
    // The settings must be in place before the writer starts, since the entry is to be enciphered
    // with them. The dump made afterwards keeps that encipherment, and so can be read only with
    // the same keys.
    WriteRemoteIni("EncryptionKeyA=Site4key\nEncryptionKeyB=Site4kez\nEncryptionChainBlock=0123456789abcdef\n");
    ASSERT_EQ(LogWrite({"--source", "remote", "with the site's key"}).exitCode, 0);
    ASSERT_EQ(Spoolex({"-D=dump/"}).exitCode, 0);
    // Expected lines are deciphered with the site's keys given outright, not with what the INI
    // file says, so that a program reading the file wrongly cannot agree with the test by
    // accident.
    const std::string lines = Remote(SourceCipher("Site4key", "Site4kez"));
    ASSERT_NE(lines.find("with the site's key\n"), std::string::npos);

    // This machine's remote INI file holds the key.
    ProcessResult r = LogCat({"dump/TavrinRemote.log"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, lines);

    // Away from it, the key is given.
    const auto keys = Work() / "site.ini";
    // The copy has to be taken before the next call replaces the machine's INI file; from then on
    // site.ini is the only file that still holds the site's keys.
    std::filesystem::copy_file(RemoteIni(), keys);
    WriteRemoteIni();
    r = LogCat({"dump/TavrinRemote.log"});
    // Status 3 stands for input that was opened but not wholly understood. The output stays empty:
    // the undeciphered unit is reported, and none of its bytes are printed as if they were a line.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("dump/TavrinRemote.log: its one output unit did not decipher to a log line"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the key is probably wrong"), std::string::npos) << r.err;
    // Two ways to hand over the same keys, a settings file or the values themselves. The second
    // row also mixes the two spellings of an option, with the value as its own argument and after
    // an equals sign.
    for (const auto& args : {std::vector<std::string>{"--keys", keys.string()},
                             std::vector<std::string>{"--key-a", "Site4key", "--key-b=Site4kez", "--chain", "0123456789abcdef"}}) {
        std::vector<std::string> withFile = args;
        withFile.push_back("dump/TavrinRemote.log");
        r = LogCat(withFile);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, lines);
    }
    // Both keys have the proper length, so the command line is accepted and the mistake shows only
    // when the unit is deciphered: status 3, not the 2 of a wrong command line.
    r = LogCat({"--key-a", "Wrongkey", "--key-b", "Wrongkey", "dump/TavrinRemote.log"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("probably wrong"), std::string::npos);
    // A keys file that cannot be opened ends with status 1 and is named with the system's reason,
    // instead of the run going on with other keys and blaming the dump.
    r = LogCat({"--keys", (Work() / "missing.ini").string(), "dump/TavrinRemote.log"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.ini: No such file or directory"), std::string::npos) << r.err;
}

TEST_F(LogCatTest, KeysFilesAddToTheKeysTriedAndMayBeSeveral)
{
    // Two sites' remote logs, and a utility log with the built-in key; this machine then
    // holds neither site's key.
    std::filesystem::create_directories(Work() / "dump2");
    WriteRemoteIni("EncryptionKeyA=Site4key\nEncryptionKeyB=Site4kez\nEncryptionChainBlock=0123456789abcdef\n");
    ASSERT_EQ(LogWrite({"--source", "remote", "site A"}).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "utility", "built in"}).exitCode, 0);
    ASSERT_EQ(Spoolex({"-D=dump/"}).exitCode, 0);
    DumpUtility(Work() / "dump/Utility.log");
    std::filesystem::copy_file(RemoteIni(), Work() / "siteA.ini");
    // Clearing here keeps the entry of site A out of the second dump. With it, dump2 would hold
    // units under two different keys and the last case could not expect its one output unit to
    // fail.
    ASSERT_EQ(Spoolex({"-Clear"}).exitCode, 0);
    WriteRemoteIni("EncryptionKeyA=Other5ky\nEncryptionKeyB=Other5kz\n");
    ASSERT_EQ(LogWrite({"--source", "remote", "site B"}).exitCode, 0);
    ASSERT_EQ(Spoolex({"-D=dump2/"}).exitCode, 0);
    std::filesystem::copy_file(RemoteIni(), Work() / "siteB.ini");
    // The machine's own settings are put back last, after both copies are taken, so what the cases
    // decipher with a site's key can come only from the --keys files.
    WriteRemoteIni();

    const std::string siteA = (Work() / "siteA.ini").string(), siteB = (Work() / "siteB.ini").string();
    // The first case shows that a keys file does not displace the built-in key, as Utility.log
    // still reads. The second shows that a later --keys adds to an earlier one. The third mixes
    // options and files. The last leaves out site B: its dump fails and sets status 3, yet the
    // lines of site A are still printed.
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<const char*> texts; // each in standard output
    } cases[] = {
        {{"--keys", siteA, "dump/TavrinRemote.log", "dump/Utility.log"}, 0, {" site A\n", " built in\n"}},
        {{"--keys", siteA, "--keys=" + siteB, "dump/TavrinRemote.log", "dump2/TavrinRemote.log", "dump/Utility.log"},
         0,
         {" site A\n", " site B\n", " built in\n"}},
        {{"--keys", siteB, "dump/Utility.log", "dump2/TavrinRemote.log", "--keys", siteA, "dump/TavrinRemote.log"},
         0,
         {" site A\n", " site B\n", " built in\n"}},
        {{"--keys", siteA, "dump/TavrinRemote.log", "dump2/TavrinRemote.log"}, 3, {" site A\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        const ProcessResult r = LogCat(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        // Only the end of each line is looked for, since the time in front of it differs from run
        // to run. The space before and the line feed after make sure that the whole text matched.
        for (const char* text : c.texts) EXPECT_NE(r.out.find(text), std::string::npos) << text << " in " << r.out;
        if (c.status == 3) {
            EXPECT_NE(r.err.find("dump2/TavrinRemote.log: its one output unit did not decipher"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(LogCatTest, AKeysFileGivesTheKeyTheWritersTookFromIt)
{
    // A writer keeps the built-in value in place of a setting that is missing or malformed;
    // the site's file given with --keys must decipher what that writer wrote.
    const struct {
        const char* settings;
        const char* text;
    } cases[] = {
        {"EncryptionKeyA=Site4key\n", "only key A set"},
        {"EncryptionKeyA=Site4key\nEncryptionKeyB=short\n", "key B too short"},
        {"EncryptionKeyA=Site4key\nEncryptionKeyB=Site4kez\nEncryptionChainBlock=0123\n", "chain too short"},
    };
    const auto keys = Work() / "site.ini";
    // Every round follows the same order: set the site's settings, write, dump, copy the settings
    // away, reset the machine, read with the copy. Moving the reset ahead of the copy would hand
    // hvx-log-cat a file without the site's keys.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteRemoteIni(c.settings);
        ASSERT_EQ(LogWrite({"--source", "remote", c.text}).exitCode, 0);
        ASSERT_EQ(Spoolex({"-D=dump/"}).exitCode, 0);
        // The same target is used in each round, and copy_file reports an error for a file that
        // exists unless it is told to overwrite.
        std::filesystem::copy_file(RemoteIni(), keys, std::filesystem::copy_options::overwrite_existing);
        WriteRemoteIni();
        const ProcessResult r = LogCat({"--keys", keys.string(), "dump/TavrinRemote.log"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(std::string(" ") + c.text + "\n"), std::string::npos) << r.out;
        // Each round enciphers under other keys. Entries left from an earlier round would be in
        // the next dump too, would not decipher with the next keys file, and would turn the
        // expected status 0 into 3.
        ASSERT_EQ(Spoolex({"-Clear"}).exitCode, 0);
    }
    // A file that sets no key at all is not the one meant.
    WriteFile(keys, "[Logging]\nNumberOfRecords=1000\n");
    // The dump of the last round is still there, but the keys file is refused before it matters:
    // status 1 and a message naming the file, the section and the settings looked for, not a quiet
    // fallback to the built-in key.
    const ProcessResult r = LogCat({"--keys", keys.string(), "dump/TavrinRemote.log"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("site.ini: section [Logging] sets none of EncryptionKeyA, EncryptionKeyB"), std::string::npos) << r.err;
}

TEST_F(LogCatTest, MergeInterleavesByTimeWithTheSourceInFront)
{
    // Equal stamps across files keep the order of the files; a multi-line entry stays whole.
    WriteFile(Work() / "Tavrin.log", Line("2026/12/20 10:00:00.001", 1, "m1") + Line("2026/12/20 10:00:00.003", 1, "m3\nnext line") +
                                         Line("2026/12/20 10:00:00.003", 1, "m3b"));
    WriteFile(Work() / "TavrinRemote.log", Unit(SourceCipher(), Line("2026/12/20 10:00:00.002", 2, "r2")) +
                                               Unit(SourceCipher(), Line("2026/12/20 10:00:00.003", 2, "r3")));
    WriteFile(Work() / "other-site.log", Line("2026/12/20 10:00:00.000", 3, "o0") + Line("2026/12/20 10:00:00.003", 3, "o3") +
                                             Line("2026/12/20 10:00:00.004", 3, "o4"));
    // The order of the arguments decides between equal stamps. Four entries carry 10:00:00.003:
    // both of Tavrin.log come first, then r3, then o3, although other-site.log has the earliest
    // entry of all.
    const ProcessResult r = LogCat({"--merge", "Tavrin.log", "TavrinRemote.log", "other-site.log"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Builds the expected rows of one entry: the source padded to 14 characters, the length of
    // "other-site.log", then a space, in front of every line, so that "next line" gets the prefix
    // too. The expected names show that Tavrin.log and TavrinRemote.log lose their extension while
    // another file keeps its full name.
    const auto row = [&](const std::string& source, const std::string& line) {
        std::string padded = source;
        padded.resize(14, ' ');
        std::string out;
        std::size_t start = 0;
        while (start < line.size()) {
            // The line passed in must end with a line feed. Without one, find gives npos, start
            // wraps to 0 and the loop would never end.
            const auto lf = line.find('\n', start);
            out += padded + " " + line.substr(start, lf + 1 - start);
            start = lf + 1;
        }
        return out;
    };
    EXPECT_EQ(r.out, row("other-site.log", Line("2026/12/20 10:00:00.000", 3, "o0")) +
                         row("Tavrin", Line("2026/12/20 10:00:00.001", 1, "m1")) +
                         row("TavrinRemote", Line("2026/12/20 10:00:00.002", 2, "r2")) +
                         row("Tavrin", Line("2026/12/20 10:00:00.003", 1, "m3\nnext line")) +
                         row("Tavrin", Line("2026/12/20 10:00:00.003", 1, "m3b")) +
                         row("TavrinRemote", Line("2026/12/20 10:00:00.003", 2, "r3")) +
                         row("other-site.log", Line("2026/12/20 10:00:00.003", 3, "o3")) +
                         row("other-site.log", Line("2026/12/20 10:00:00.004", 3, "o4")));
}

TEST_F(LogCatTest, SelectsByTimeTypeAndText)
{
    WriteFile(Work() / "a.log", Line("2026/12/20 09:59:59.999", 1, "Alpha early") + Line("2026/12/20 10:00:00.000", 2, "beta") +
                                    Line("2026/12/20 10:30:00.500", 3, "alpha middle\nwith Gamma below") +
                                    Line("2026/12/20 11:00:00.000", 2, "delta late"));
    // Both limits include the time given, and --until covers the whole of its last stated unit:
    // 10:30:00 keeps the entry at 10:30:00.500, while 10:30:00.499 drops it. With an offset the
    // time is converted first: 11:00:00+01:00 is 10:00:00Z, so together with --until 10:00:00Z
    // just "beta" is left. Patterns see an entry's whole text, so "gamma" on the second line
    // selects "alpha middle", and ^ means the start of the text, not of the printed line.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> texts; // first line of each entry's text
    } cases[] = {
        {{"--since", "2026/12/20 10:00:00"}, {"beta", "alpha middle", "delta late"}},
        {{"--since=2026-12-20T10:30"}, {"alpha middle", "delta late"}},
        {{"--until", "2026/12/20 10:30:00"}, {"Alpha early", "beta", "alpha middle"}},
        {{"--until", "2026-12-20T10:30:00.499"}, {"Alpha early", "beta"}},
        {{"--since", "2026-12-20T11:00:00+01:00", "--until", "2026-12-20T10:00:00Z"}, {"beta"}},
        {{"--type", "2"}, {"beta", "delta late"}},
        {{"--type", "1,3"}, {"Alpha early", "alpha middle"}},
        {{"--grep", "^alpha"}, {"alpha middle"}},
        {{"--grep", "^alpha", "-i"}, {"Alpha early", "alpha middle"}},
        {{"--grep", "gamma", "--ignore-case"}, {"alpha middle"}},
        {{"--grep", "l(ate|pha)$", "--type", "2"}, {"delta late"}},
        {{"--grep", "alpha"}, {"alpha middle"}},
        {{"--grep", "0x000000000000001f"}, {}}, // the thread id is no part of the text
        {{"-v", "--grep", "alpha"}, {"Alpha early", "beta", "delta late"}},
        {{"-v", "--grep", "^alpha", "-i"}, {"beta", "delta late"}},
        {{"--invert-match", "--grep", "a", "--type", "2"}, {}},
        {{"--since", "2026-12-21"}, {}},
        // A time of day alone: on the first entry's day, to the precision given.
        {{"--since", "10:30"}, {"alpha middle", "delta late"}},
        {{"--until", "10:00"}, {"Alpha early", "beta"}},
        {{"--since", "10:30:00.5", "--until", "10:59:59.999999"}, {"alpha middle"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("a.log");
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProcessResult r = LogCat(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> texts;
        std::size_t start = 0;
        while (start < r.out.size()) {
            const auto lf = r.out.find('\n', start);
            const std::string line = r.out.substr(start, lf - start);
            // The text begins at column 54: 23 characters of time, 10 of type and 18 of thread id,
            // with a space after each. A slash at index 4, as in "2026/", marks an entry's first
            // line, so "with Gamma below" is passed over. The length is tested first, which keeps
            // the index inside the string.
            if (line.size() > 54 && line[4] == '/') texts.push_back(line.substr(54));
            start = lf + 1;
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(LogCatTest, JsonParsesBackWithEveryByteOfTheText)
{
    const std::string odd = "quote \" backslash \\ tab\t bell \x07 esc \x1b[1m bad \xff\xfe utf8 \xc3\xa9 end";
    WriteFile(Work() / "Tavrin.log", Line("2026/12/20 10:00:00.007", 42, odd, 2) + Line("2026/12/20 10:00:01.000", 1, "two\nlines"));
    const ProcessResult r = LogCat({"--json", "Tavrin.log"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Python's parser serves as an independent judge of the output. The script passes the text
    // through json.dumps again, which escapes line feeds and everything beyond ASCII, so each
    // entry stays on one row and can be compared as plain characters.
    const char* script =
        "import json,sys\n"
        "for line in sys.stdin:\n"
        "    o = json.loads(line)\n"
        "    print(o['time'], o['source'], o['type'], o['thread'], o['indent'], json.dumps(o['text']))\n";
    const ProcessResult parsed = RunProcess({"/usr/bin/python3", {"-c", script}, {}, r.out, ""});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err << r.out;
    EXPECT_EQ(parsed.out,
              "2026-12-20T10:00:00.007+00:00 Tavrin 42 0x000000000000001f 2 "
              "\"quote \\\" backslash \\\\ tab\\t bell \\u0007 esc \\u001b[1m bad \\ufffd\\ufffd utf8 \\u00e9 end\"\n"
              "2026-12-20T10:00:01.000+00:00 Tavrin 1 0x000000000000001f 0 \"two\\nlines\"\n");
    // Entries the search selects are taken apart for JSON the same way.
    const ProcessResult found = LogCat({"--json", "--grep", "o\nl", "Tavrin.log"});
    const ProcessResult excluded = LogCat({"--json", "-v", "--grep", "two", "Tavrin.log"});
    ASSERT_EQ(found.exitCode + excluded.exitCode, 0) << found.err << excluded.err;
    // Line feeds inside a text are escaped in JSON, so the first raw one ends the first entry's
    // object. Cutting there gives the first entry on one side and the second on the other.
    const auto newline = r.out.find('\n');
    EXPECT_EQ(found.out, r.out.substr(newline + 1));
    EXPECT_EQ(excluded.out, r.out.substr(0, newline + 1));
}

TEST_F(LogCatTest, BadInputsGetAClearMessageAndTheirExitStatus)
{
    // Two sound units a second apart, used as building blocks: the cases put damage behind or
    // between them, and what comes before the damage must still be printed.
    const std::string good = Unit(SourceCipher(), Line("2026/12/20 10:00:00.000", 1, "good"));
    const std::string next = Unit(SourceCipher(), Line("2026/12/20 10:00:01.000", 1, "next"));
    WriteFile(Work() / "plain.log", Line("2026/12/20 10:00:00.000", 1, "plain"));
    std::filesystem::create_directories(Work() / "folder");
    WriteFile(Work() / "empty.log", "");
    ::mkfifo((Work() / "fifo").c_str(), 0600);
    std::string length(2, '\0');
    // A unit starts with a two-byte length. This one claims 4096 bytes, far more than the 4 or 1
    // that the cases put behind it, and is copied in the machine's own byte order.
    const std::uint16_t big = 4096;
    std::memcpy(length.data(), &big, 2);

    // The statuses follow one scheme: 0 for a file that is merely empty, 1 for input that cannot
    // be read or is no log, 2 for a wrong command line, 3 for input read only in part. In the
    // damaged case eight bytes are overwritten and none added, so the length still leads to the
    // third unit and 1 of 3 is reported. A missing file does not stop the run: plain.log after it
    // is still printed.
    const struct {
        const char* what;
        std::string content; // written to the file "input" unless empty
        std::vector<std::string> args;
        int status;
        std::string message; // part of standard error; empty: none at all
        std::string out;
    } cases[] = {
        {"truncated unit", good + next.substr(0, 9), {"input"}, 3, "input: reading stopped at byte offset " + std::to_string(good.size()) + ": truncated unit", "2026/12/20 10:00:00.000 0000000001 0x000000000000001f good\n"},
        {"length past the end", good + length + "abc\n", {"input"}, 3, "truncated unit: length 4096 with 4 bytes left", "2026/12/20 10:00:00.000 0000000001 0x000000000000001f good\n"},
        {"one byte after the length", good + length + "\n", {"input"}, 3, "truncated unit: length 4096 with 1 byte left", "2026/12/20 10:00:00.000 0000000001 0x000000000000001f good\n"},
        {"damaged unit in the middle", good + next.substr(0, 10) + "XXXXXXXX" + next.substr(18) + good, {"input"}, 3, "input: 1 of 3 output units could not be deciphered, the first at byte offset " + std::to_string(good.size()), "2026/12/20 10:00:00.000 0000000001 0x000000000000001f good\n2026/12/20 10:00:00.000 0000000001 0x000000000000001f good\n"},
        {"not a log", "hello\nworld\n", {"input"}, 1, "input: not a log file", ""},
        {"plain read as units", "", {"--format", "units", "plain.log"}, 3, "plain.log: reading stopped at byte offset 0", ""},
        {"units read as plain", good, {"--format=plain", "input"}, 3, "input: lines before the first entry that are no log lines: ", ""},
        {"a directory", "", {"folder"}, 1, "folder: cannot read: is a directory", ""},
        {"missing file", "", {"missing.log", "plain.log"}, 1, "missing.log: cannot read: No such file or directory", "2026/12/20 10:00:00.000 0000000001 0x000000000000001f plain\n"},
        {"empty file", "", {"empty.log"}, 0, "empty.log: empty file, no entries", ""},
        {"not a zip", "PK\3\4 and then nothing of an archive", {"input"}, 1, "input: not a readable zip archive", ""},
        {"unknown option", "", {"--bogus", "plain.log"}, 2, "hvx-log-cat: unknown option --bogus\nTry 'hvx-log-cat --help'.\n", ""},
        {"unknown short option", "", {"plain.log", "-x"}, 2, "hvx-log-cat: unknown option -x\nTry 'hvx-log-cat --help'.\n", ""},
        {"a file after --", "", {"--", "-x"}, 1, "-x: cannot read: No such file or directory", ""},
        {"a value for a flag", "", {"--merge=yes", "plain.log"}, 2, "--merge takes no value", ""},
        {"no file", "", {}, 2, "no FILE given", ""},
        {"bad time", "", {"--since", "yesterday", "plain.log"}, 2, "bad value for --since", ""},
        {"bad pattern", "", {"--grep", "(", "plain.log"}, 2, "bad --grep pattern", ""},
        {"exclude without pattern", "", {"-v", "plain.log"}, 2, "-v needs --grep", ""},
        {"half a key", "", {"--key-a", "abcdefgh", "plain.log"}, 2, "--key-a and --key-b go together", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows without content leave the file from an earlier row in place, which does no harm as
        // none of them names "input".
        if (!c.content.empty()) WriteFile(Work() / "input", c.content);
        const ProcessResult r = LogCat(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, c.out);
    }

    // A FIFO is read as a stream.
    std::thread writer([&] { std::ofstream(Work() / "fifo") << ReadFile(Work() / "plain.log"); });
    // Opening a FIFO for writing blocks until someone opens it for reading, so the writer has a
    // thread of its own and is joined only after hvx-log-cat has run. Joining first would wait
    // forever.
    const ProcessResult r = LogCat({"fifo"});
    writer.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ReadFile(Work() / "plain.log"));
}

TEST_F(LogCatTest, TheStoreRefusesWhatOnlyFilesTake)
{
    // Refused as any wrong command line is, before any connection is tried, instead of being
    // left unheeded; what the list of stations would not heed likewise.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--store", "x", "--merge"}, "--merge is for files: --store does not take it"},
        {{"--store", "x", "--format", "plain"}, "--format is for files: --store does not take it"},
        {{"--store", "x", "--keys", "site.ini"}, "--keys is for files: --store does not take it"},
        {{"--store", "x", "--key-a", "abcdefgh", "--key-b", "abcdefgh"}, "--key-a is for files: --store does not take it"},
        {{"--store", "x", "--key-a=abcdefgh", "--key-b=abcdefgh", "--chain", "0011223344556677"},
         "--key-a is for files: --store does not take it"},
        {{"--store", "x", "--stations", "--json", "--merge"}, "--merge is for files: --store does not take it"},
        {{"--store", "x", "--stations", "--since", "2026-12-20"}, "--since selects entries: --stations does not take it"},
        {{"--store", "x", "--stations", "--grep", "jam"}, "--grep selects entries: --stations does not take it"},
        {{"--store", "x", "--stations", "-i", "--grep", "jam"}, "-i selects entries: --stations does not take it"},
        {{"--store", "x", "--stations", "--type", "1"}, "--type selects entries: --stations does not take it"},
        {{"--store", "x", "--stations", "--log", "main"}, "--log selects entries: --stations does not take it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const ProcessResult r = LogCat(c.args);
        EXPECT_EQ(r.exitCode, 2);
        // The whole of standard error is compared, not a part of it. Refusals by --stations also
        // list the options it does take; the search for "--stations does" tells them from the row
        // that has --stations among its arguments but is refused by --store.
        EXPECT_EQ(r.err, "hvx-log-cat: " + c.said + (c.said.find("--stations does") != std::string::npos ? " (only --station, --json and --silent-after)" : "") +
                             "\nTry 'hvx-log-cat --help'.\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(LogCatTest, ArchiveWithThousandsOfMembersAndClaimedSizes)
{
    // Thousands of members that are no logs beside one that is: the log is read, the others
    // are named (a few, then counted), quickly.
    const auto staging = Work() / "many";
    const std::string log = Line("2026/12/20 10:00:00.000", 1, "the one log");
    WriteFile(staging / "Tavrin.log", log);
    WriteFile(staging / ".Mac", "");
    for (int i = 0; i < 1500; ++i) std::ofstream(staging / ("n" + std::to_string(i) + ".txt")) << "note " << i;
    // Run inside the staging directory, so that the members have bare names. No shell is involved:
    // zip gets the * as it stands and matches it itself.
    ASSERT_EQ(RunProcess({"/usr/bin/zip", {"-r", "-q", (Work() / "many.zip").string(), ".", "-i", "*"}, {}, "", staging.string()}).exitCode, 0);
    ProcessResult r = LogCat({"many.zip"});
    // Status 1 comes from the members that are no logs; the one log is printed nevertheless. Of
    // the 1500 notes 1490 are only counted, so standard error stays short however many members
    // there are.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, log);
    EXPECT_NE(r.err.find("many.zip: 1490 more members are not logs, skipped"), std::string::npos) << r.err.substr(0, 2000);
    // The same archive as a stream (kept in a temporary file, as its directory is at its end),
    // printed and merged.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, std::vector<std::string>{"--merge", "-"}}) {
        const ProcessResult piped = LogCat(args, ReadFile(Work() / "many.zip"));
        EXPECT_EQ(piped.exitCode, 1);
        // The merged line has the source in front, taken from the member's name and not from
        // "standard input". With a single source nothing needs padding, so one space follows it.
        EXPECT_EQ(piped.out, args.size() == 1 ? log : "Tavrin " + log);
        EXPECT_NE(piped.err.find("standard input: 1490 more members are not logs, skipped"), std::string::npos)
            << piped.err.substr(0, 2000);
    }
    // Stating the kind turns off the guessing: a plain log that would otherwise be read without
    // trouble is taken for an archive and refused.
    const ProcessResult notZip = LogCat({"--format", "zip", "-"}, log);
    EXPECT_EQ(notZip.exitCode, 1);
    EXPECT_NE(notZip.err.find("standard input: not a readable zip archive"), std::string::npos) << notZip.err;

    // A member whose sizes claim far more than it holds: refused by the check of the data, not
    // followed into a huge allocation.
    const auto small = Work() / "small";
    WriteFile(small / "Tavrin.log", log);
    // Stored without compression (-0), so both sizes in the headers are the true length of the log
    // before one of them is changed below.
    ASSERT_EQ(RunProcess({"/usr/bin/zip", {"-q", "-0", (Work() / "claims.zip").string(), "Tavrin.log"}, {}, "", small.string()}).exitCode, 0);
    std::string zip = ReadFile(Work() / "claims.zip");
    // Just under 4 GiB: 4294967040, below the limit of 4294967296 that the last case meets, so the
    // size alone does not refuse it. 0xFFFFFFFF would not do, as zip reserves it to point to the
    // zip64 sizes.
    const std::uint32_t claim = 0xFFFFFF00u;
    // The uncompressed size is stored twice, at offset 22 of the local header and at 24 of the
    // central directory's entry. Both are changed, so that the headers agree with each other and
    // only the data contradicts them.
    for (const auto& [signature, sizeOffset] : {std::pair<std::string, std::size_t>{"PK\3\4", 22}, {"PK\1\2", 24}}) {
        const auto at = zip.find(signature);
        ASSERT_NE(at, std::string::npos);
        std::memcpy(zip.data() + at + sizeOffset, &claim, 4);
    }
    WriteFile(Work() / "claims.zip", zip);
    r = LogCat({"claims.zip"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("claims.zip:Tavrin.log: cannot read member"), std::string::npos) << r.err;

    // A member that claims 5 GiB (zip64 sizes, as a zip bomb would): refused by what it claims.
    const char* bomb = R"(
import struct, sys, zlib
data = b"2026/12/20 10:00:00.000 0000000001 0x000000000000001f claims five GiB\n"
packer = zlib.compressobj(9, zlib.DEFLATED, -15)
packed = packer.compress(data) + packer.flush()
name, claimed, crc = b"Tavrin.log", 5 << 30, zlib.crc32(data)
sizes = struct.pack("<HHQQ", 1, 16, claimed, len(packed))
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 45, 0, 8, 0, 0, crc, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(sizes)) + name + sizes + packed
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 45, 45, 0, 8, 0, 0, crc, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(sizes), 0, 0, 0, 0, 0) + name + sizes
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), len(local), 0)
open(sys.argv[1], "wb").write(local + central + end)
)";
    // The 32-bit sizes are set to 0xFFFFFFFF, which sends the reader to the zip64 field with the
    // claim of 5 << 30 = 5368709120 bytes. The data is one short line with a correct checksum, so
    // nothing but the claimed size can be the ground for refusing it.
    ASSERT_EQ(RunProcess({"/usr/bin/python3", {"-c", bomb, (Work() / "bomb.zip").string()}, {}, "", ""}).exitCode, 0);
    r = LogCat({"bomb.zip"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bomb.zip:Tavrin.log: cannot read member: member claims 5368709120 bytes uncompressed, more "
                         "than the limit of 4294967296"),
              std::string::npos)
        << r.err;
}

TEST_F(LogCatTest, FilesLargerThanOnePieceGiveEveryEntry)
{
    // About 5.7 MB: read in two pieces and more, with multi-line entries across the piece boundaries.
    std::string plain, units, multi, single; // multi: the entries of several lines
    const auto cipher = SourceCipher();
    // One entry per millisecond, so the stamps rise steadily: n = 12345 gives 10:00:12.345. The
    // types run from 0 to 3, which is why --type 0,1,2,3 below keeps everything while still
    // forcing each entry to be taken apart. Every 97th entry has three lines.
    for (int n = 0; n < 45000; ++n) {
        char time[32];
        std::snprintf(time, sizeof time, "2026/12/20 10:%02d:%02d.%03d", n / 60000 % 60, n / 1000 % 60, n % 1000);
        const std::string text = "entry " + std::to_string(n) + std::string(60, '.') + (n % 97 == 0 ? "\nmore\nand more" : "");
        const std::string line = Line(time, static_cast<std::uint32_t>(n % 4), text);
        plain += line;
        units += Unit(cipher, line);
        (n % 97 == 0 ? multi : single) += line;
    }
    // The stray line belongs to no entry: it is left out of the output, reported once and makes
    // the status 3. The file of units has none, so the same entries read from there end with 0.
    WriteFile(Work() / "big.log", "stray first line\n" + plain);
    WriteFile(Work() / "big.units", units);
    // Every case must give all entries, just those of several lines (multi) or just the others
    // (single). "more$" finds the first kind by the end of their last line, and leaving out "and
    // more" gives the second, so an entry torn at a piece boundary would show up as missing or
    // wrongly kept.
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{"big.log"}, plain, 3},                      // as it stands
        {{"--type", "0,1,2,3", "big.log"}, plain, 3}, // taken apart entry by entry
        {{"big.units"}, plain, 0},
        {{"--since", "2026-12-20T10:00", "big.units"}, plain, 0},
        // Searched as raw pieces, printed as found or taken apart; and entry by entry.
        {{"--grep", "entry", "big.log"}, plain, 3},
        {{"--grep", "more$", "big.log"}, multi, 3},
        {{"-v", "--grep", "and more", "big.log"}, single, 3},
        {{"-v", "--grep", "and more", "--type", "0,1,2,3", "big.log"}, single, 3},
        {{"--grep", "(?m)^more", "big.log"}, multi, 3},
        {{"-v", "--grep", "more", "big.units"}, single, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProcessResult r = LogCat(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        // Compared with == inside EXPECT_TRUE, so that a failure prints two sizes and not
        // megabytes of text.
        EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes instead of " << c.out.size();
        if (c.status == 3) {
            EXPECT_NE(r.err.find("no log lines: 1, the first at byte offset 0"), std::string::npos) << r.err;
        }
    }
    // The same files as members of an archive, streamed a piece at a time.
    ASSERT_EQ(RunProcess({"/usr/bin/zip", {"-q", "big.zip", "big.log", "big.units"}, {}, "", Work().string()}).exitCode, 0);
    // Both members hold the same entries, one as plain lines and one as units, so the expected
    // output is the same text twice. The status is 3 because of the stray line in big.log, which
    // is named together with its archive.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"big.zip"}, {"--type", "0,1,2,3", "big.zip"}, {"--grep", "more$", "big.zip"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProcessResult r = LogCat(args);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        const std::string& one = args.size() == 1 || args[0] == "--type" ? plain : multi;
        EXPECT_TRUE(r.out == one + one) << r.out.size() << " bytes instead of " << 2 * one.size();
        EXPECT_NE(r.err.find("big.zip:big.log: lines before the first entry"), std::string::npos) << r.err;
    }
    // Every entry is in both files, so the merged output must have twice the lines of one,
    // continuation lines included and the stray line not. Only the count is checked here; the
    // order is the subject of the merge test above.
    const ProcessResult merged = LogCat({"--merge", "big.units", "big.log"});
    EXPECT_EQ(merged.exitCode, 3);
    EXPECT_EQ(std::count(merged.out.begin(), merged.out.end(), '\n'), 2 * std::count(plain.begin(), plain.end(), '\n'));
}

TEST_F(LogCatTest, UnitsPrintedAsTheyStandMatchTheEntryByEntryReading)
{
    // Printed as they stand, units are deciphered many at a time on threads; with a selection
    // that keeps every entry they go one by one. Both must give the same bytes, messages and
    // status, on good and damaged files, across the pieces a large file is read in.
    const auto cipher = SourceCipher();
    std::vector<std::string> units;
    std::string lines;
    // More than 60000 entries, so the minutes move as well: n = 61234 gives 10:01:01.234. Up to 89
    // dots vary the length of the units, so that boundaries between pieces and shares fall at ever
    // different places within them.
    for (int n = 0; n < 75000; ++n) { // about 8.8 MB: two pieces, many shares each
        char time[32];
        std::snprintf(time, sizeof time, "2026/12/20 10:%02d:%02d.%03d", n / 60000 % 60, n / 1000 % 60, n % 1000);
        const std::string line = Line(time, static_cast<std::uint32_t>(n % 4), "entry " + std::to_string(n) + std::string(n % 90, '.'));
        lines += line;
        units.push_back(Unit(cipher, line));
    }
    // Joins the units from the first index up to, but not including, the second, so two calls with
    // a gap of one leave room for a damaged unit in place of the sound one.
    const auto join = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) out += units[i];
        return out;
    };
    const std::string whole = join(0, units.size());
    const std::size_t late = units.size() - 1500; // in the second piece
    // A unit of length zero: two zero bytes and at once the line feed. The length and the line
    // feed agree, but there is nothing to decipher.
    std::string zeroLength(3, '\0');
    zeroLength[2] = '\n';
    std::string lying = units[late];
    lying[0] = static_cast<char>(lying[0] + 8); // the line feed is then not where the length says
    // Byte 12 lies behind the two length bytes, so the unit keeps its size and its line feed. Only
    // its content is spoiled, and the units after it can still be found.
    std::string damaged = units[late];
    damaged[12] = static_cast<char>(damaged[12] ^ 0x55);
    // This one is enciphered properly but holds a line starting with a zero byte, which is no log
    // line. It tests the judgement of the deciphered text, not the deciphering.
    const std::string nulLine = Unit(cipher, std::string(1, '\0') + "hidden\n");

    const struct {
        const char* what;
        std::string content;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"good", whole, {}, 0},
        {"wrong key", join(0, 3000), {"--key-a", "Wrongkey", "--key-b", "Wrongkey"}, 3},
        {"damaged unit late", join(0, late) + damaged + join(late + 1, units.size()), {}, 3},
        {"zero length and no line", join(0, 1000) + zeroLength + join(1000, 2000) + nulLine + join(2000, 4000), {}, 3},
        {"lying length late", join(0, late) + lying + join(late + 1, units.size()), {}, 3},
        {"truncated at the end", join(0, 3000).substr(0, join(0, 3000).size() - 7), {}, 3},
        {"stray data after", join(0, 2000) + "stray text\n", {}, 3},
        {"one byte", "x", {"--format", "units"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Work() / "units", c.content);
        // The two runs differ only in the --type option. As the types are n % 4, the list keeps
        // every entry and changes the way of reading without changing what is selected.
        std::vector<std::string> asTheyStand = c.args, oneByOne = c.args;
        asTheyStand.push_back("units");
        oneByOne.insert(oneByOne.end(), {"--type", "0,1,2,3", "units"});
        const ProcessResult fast = LogCat(asTheyStand);
        const ProcessResult slow = LogCat(oneByOne);
        // Only the fast run is checked against the expected status; the slow one is then held
        // against the fast. For damaged files the test demands agreement, including the messages,
        // without spelling out what they say.
        EXPECT_EQ(fast.exitCode, c.status) << fast.err;
        EXPECT_EQ(fast.exitCode, slow.exitCode);
        EXPECT_EQ(fast.err, slow.err);
        EXPECT_TRUE(fast.out == slow.out) << fast.out.size() << " bytes instead of " << slow.out.size();
        // Agreement alone would also hold if both ways made the same mistake, so the good file is
        // compared with the lines it was made from as well.
        if (c.status == 0) {
            EXPECT_TRUE(fast.out == lines);
        }
    }
    // From standard input, in the reads a pipe gives.
    const ProcessResult piped = LogCat({"-", "--format", "units"}, whole);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_TRUE(piped.out == lines) << piped.out.size() << " bytes instead of " << lines.size();
}

TEST_F(LogCatTest, LinesLongerThanMayBeHeldAreCutOrPassedAndReported)
{
    // 70 MB in one line, more than an input may hold at a time (64 MiB): inside an entry, and
    // before the first entry.
    const std::string huge(70u << 20, 'x');
    const std::string first = Line("2026/12/20 10:00:00.000", 1, "long " + huge + " tail");
    const std::string next = Line("2026/12/20 10:00:01.000", 2, "next entry");
    WriteFile(Work() / "long.log", first + next);
    WriteFile(Work() / "stray.log", huge + "\n" + next);
    // What is left of the long entry when it has to be held: its first 63 MiB, counted from the
    // stamp and not from the text, and a line feed added so that the next entry starts on a line
    // of its own.
    const std::string cut = first.substr(0, 63u << 20) + "\n";
    // Whether an entry must be held decides the outcome. Printed as it stands the long one passes
    // whole with status 0; searched or selected it is cut and reported with 3, even where --grep
    // then leaves it out. The stray line makes the file unrecognisable, but with --format plain it
    // is passed over, counted, and the entry after it is found.
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
        std::string message;
    } cases[] = {
        {{"long.log"}, first + next, 0, ""}, // as it stands: passed through, never held
        {{"--grep", "next", "long.log"}, next, 3, "long.log: 1 entry is longer than 63 MiB, the first at byte offset 0"},
        {{"-v", "--grep", "next", "long.log"}, cut, 3, "only the first 63 MiB of each are read"},
        {{"--type", "1,2", "long.log"}, cut + next, 3, "1 entry is longer than 63 MiB"},
        // Merging needs each input's next entry whole: that one cannot be.
        {{"--merge", "long.log"}, "", 1, "long.log: cannot read: more than 67108864 bytes at once"},
        {{"stray.log"}, "", 1, "stray.log: not a log file"}, // recognised by its first lines
        {{"--format", "plain", "stray.log"}, next, 3, "stray.log: lines before the first entry that are no log lines: 1, the first at byte offset 0"},
        {{"--format", "plain", "--grep", "entry", "stray.log"}, next, 3, "no log lines: 1, the first at byte offset 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProcessResult r = LogCat(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        // Reports sizes only on a mismatch, as the texts run to some 70 MB.
        EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes instead of " << c.out.size();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // they reserve far more address space
    // With too little memory for the entry's part, the reading says so and exits 1 (never aborts).
    for (const char* args : {"--type 1,2 long.log", "--json long.log"}) {
        SCOPED_TRACE(args);
        // The limit is in KiB, about 98 MiB of address space for the program. The shell sets it
        // and then replaces itself with exec, so the status seen is the program's own. The path
        // arrives as $0, while the arguments are part of the script and are split into words by
        // the shell.
        const ProcessResult r = RunProcess({"/bin/sh", {"-c", std::string("ulimit -v 100000; exec \"$0\" ") + args, LOGCAT_BINARY}, Environment(), "", Work().string()});
        // Status 1 shows an orderly end: a process that aborts is ended by a signal and could not
        // report this status, nor name the file it was reading.
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("hvx-log-cat: not enough memory to read long.log"), std::string::npos) << r.err;
    }
#endif
}
