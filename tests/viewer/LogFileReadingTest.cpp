/*
 * Checks that logs read back from files show what the live logs show, for plain dumps, unit files
 * of enciphered logs and zip archives, and that unfit or damaged files are reported. The fixture
 * writes entries into three logs; the tests dump them through the loggers, read the files with
 * ReadLogFile and compare the rows, names and problems gathered in a FileLogs. ReadLogFile adds to
 * the FileLogs it is given, so the order of the calls decides the index of each log. A last test
 * compares searching in a file view with searching the same lines held in memory.
 */
#include "LogViewer/Model/LogFileReading.h"

#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "TestLogs.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using HVX::LogViewer::Model::FileLogs;
using HVX::LogViewer::Model::LogRows;
using HVX::LogViewer::Model::ReadLogFile;

namespace {

QString Path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

QStringList Messages(const LogRows& rows)
{
    QStringList out;
    for (std::size_t r = 0; r < rows.Size(); ++r) out << rows.Message(r);
    return out;
}

class FileReadingTest : public ::testing::Test {
protected:
    FileReadingTest()
    {
        // Times are in microseconds since 1970. The two main entries lie one millisecond apart,
        // the finest step a formatted line shows, so a time read back from a dump can be compared
        // exactly.
        logs.WriteMainAt(1700000000000000, 1, "main one");
        logs.WriteMainAt(1700000000001000, 2, "main two\nits second line");
        logs.WriteRemote("remote entry");
        logs.WriteUtility("utility entry");
    }
    hvxtest::TestLogs logs;
    hvxtest::TempDir tmp;
};

TEST_F(FileReadingTest, PlainDumpUnitFileAndArchive)
{
    const auto plain = tmp.Path() / "main.log";
    const auto units = tmp.Path() / "remote.log";
    // With the fixture's entry the remote log now has three rows, one and then two, just as the
    // main log has. The loop below relies on both having the same shape.
    logs.WriteRemote("remote two, a NEEDLE\nits second line");
    {
        // The same call writes formatted text from the main logger and enciphered units from the
        // encrypted one.
        HVX::LogViewer::Model::MainLogger main;
        logs.OpenMain(main);
        ASSERT_TRUE(main.m_Logger.WriteCurrentLogDataToFile(plain.c_str()));
        HVX::LogViewer::Model::EncryptedLogger remote;
        logs.OpenRemote(remote);
        ASSERT_TRUE(remote.m_Logger.WriteCurrentLogDataToFile(units.c_str()));
    }
    const auto archive = tmp.Path() / "all.zip";
    ASSERT_TRUE(HVX::LogViewer::Model::LogArchiveExport(logs).Save(Path(archive)));

    // The file's rows read as the live log's: the same text, the same fields; a unit file's
    // too, whose entries are deciphered from the file again whenever they are read.
    HVX::LogViewer::Model::LoggingTableViewController live(logs);
    // Not emptied between the reads: the dump becomes log 0, the unit file log 1, and the
    // archive's members follow from index 2.
    FileLogs files;
    QString error;
    ASSERT_TRUE(ReadLogFile(Path(plain), files, error)) << error.toStdString();
    ASSERT_TRUE(ReadLogFile(Path(units), files, error)) << error.toStdString();
    ASSERT_EQ(files.logs.size(), 2u);
    EXPECT_EQ(files.names, (QStringList{"main.log", "remote.log"}));
    for (const auto choice : {HVX::LogViewer::Model::LoggingTableViewController::LogChoice::Main,
                              HVX::LogViewer::Model::LoggingTableViewController::LogChoice::Remote}) {
        live.SetLogChoice(choice);
        const LogRows& rows = files.logs[choice == HVX::LogViewer::Model::LoggingTableViewController::LogChoice::Main ? 0 : 1];
        ASSERT_EQ(rows.Size(), 3u);
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(rows.FormattedLine(r), live.Line(static_cast<int>(r)).Raw());
            EXPECT_EQ(rows.TypeOfLogging(r), live.Line(static_cast<int>(r)).typeOfLogging());
            EXPECT_EQ(rows.ThreadIdText(r), live.Line(static_cast<int>(r)).threadId());
            EXPECT_EQ(rows.Message(r), live.Line(static_cast<int>(r)).logging());
        }
        // In both logs row 2 is the second line of the second entry, so it starts no entry of its
        // own.
        EXPECT_FALSE(rows.StartsEntry(2));
        // The text holds "second" in small letters; the search is expected to ignore case.
        EXPECT_TRUE(rows.MessageContains(2, "SECOND"));
    }
    EXPECT_EQ(files.logs[0].Time(1), 1700000000001000);
    // Row 1 is "remote two, a NEEDLE" and row 0 is "remote entry", so the search must look at the
    // deciphered text of the right row.
    EXPECT_TRUE(files.logs[1].MessageContains(1, "needle"));
    EXPECT_FALSE(files.logs[1].MessageContains(0, "needle"));

    ASSERT_TRUE(ReadLogFile(Path(archive), files, error)) << error.toStdString();
    ASSERT_EQ(files.logs.size(), 5u);
    // The first two names belong to the files read before. The rest are sorted because this test
    // does not rely on the order of the members, and for the same reason the loop below accepts
    // any of the three first messages.
    QStringList members = files.names.mid(2);
    members.sort();
    EXPECT_EQ(members, (QStringList{"all.zip: Tavrin.log", "all.zip: TavrinRemote.log", "all.zip: Utility.log"}));
    for (std::size_t i = 2; i < 5; ++i) {
        const QString first = files.logs[i].Message(0);
        EXPECT_TRUE(first == "main one" || first == "remote entry" || first == "utility entry") << first.toStdString();
    }
    EXPECT_TRUE(files.problems.isEmpty()) << files.problems.join("; ").toStdString();
}

TEST_F(FileReadingTest, AnArchiveShowsTheMainLogFirstWhateverOrderItsMembersAreIn)
{
    // zip stores the members in the order it finds them in the folder.
    const auto folder = tmp.Path() / "site";
    std::filesystem::create_directory(folder);
    {
        HVX::LogViewer::Model::MainLogger main;
        logs.OpenMain(main);
        ASSERT_TRUE(main.m_Logger.WriteCurrentLogDataToFile((folder / "Tavrin.log").c_str()));
        HVX::LogViewer::Model::EncryptedLogger remote;
        logs.OpenRemote(remote);
        ASSERT_TRUE(remote.m_Logger.WriteCurrentLogDataToFile((folder / "TavrinRemote.log").c_str()));
        HVX::LogViewer::Model::EncryptedLogger utility;
        logs.OpenUtility(utility);
        ASSERT_TRUE(utility.m_Logger.WriteCurrentLogDataToFile((folder / "Utility.log").c_str()));
    }
    // One line in the layout of a dump: time, type, thread id, message. The stream is a temporary,
    // so the file is closed and complete before zip runs.
    std::ofstream(folder / "notes.log") << "2023/11/14 22:13:20.000 0000000000 0x00000000000000aa site notes\n";
    QProcess zip;
    zip.setWorkingDirectory(Path(folder));
    // The members are named in exactly the reverse of the order expected below, so a reader that
    // kept the archive's order would put notes.log first and the main log last.
    zip.start("/usr/bin/zip", {"-q", "site.zip", "notes.log", "Utility.log", "TavrinRemote.log", "Tavrin.log"});
    // The wait also returns false when zip could not be started, so the exit code is looked at
    // only after a real run.
    ASSERT_TRUE(zip.waitForFinished(20000));
    ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();

    FileLogs files;
    QString error;
    ASSERT_TRUE(ReadLogFile(Path(folder / "site.zip"), files, error)) << error.toStdString();
    EXPECT_EQ(files.names, (QStringList{"site.zip: Tavrin.log", "site.zip: TavrinRemote.log", "site.zip: Utility.log",
                                        "site.zip: notes.log"}));
    ASSERT_EQ(files.logs.size(), 4u);
    // The names alone could be sorted while the logs stayed where they were; the first messages
    // show that each log moved with its name.
    EXPECT_EQ(files.logs[0].Message(0), "main one");
    EXPECT_EQ(files.logs[1].Message(0), "remote entry");
    EXPECT_EQ(files.logs[2].Message(0), "utility entry");
    EXPECT_EQ(files.logs[3].Message(0), "site notes");
}

TEST_F(FileReadingTest, DamagedFilesGiveAClearMessage)
{
    const auto Fifo = [&](const std::filesystem::path& at) {
        EXPECT_EQ(::mkfifo(at.c_str(), 0600), 0);
        return Path(at);
    };
    // Called while the table below is being built, so the files exist before the first case is
    // read.
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(tmp.Path() / name, std::ios::binary) << bytes;
        return Path(tmp.Path() / name);
    };
    // Each reason is only a part of the message. broken.zip begins as a zip file does and goes on
    // with filler, so it must be recognised as an archive and then fail as one.
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {Path(tmp.Path() / "missing.log"), "No such file"},
        {write("empty.log", ""), "the file is empty"},
        {write("noise.bin", std::string("\x01\x02\x03 no log here\n")), "not a log"},
        {write("broken.zip", std::string("PK\x03\x04", 4) + std::string(60, '\x7f')), "zip"},
        // Refused at once, where opening it would wait for a writer for good.
        {Fifo(tmp.Path() / "fifo"), "is a FIFO, not a file"},
        {Path(tmp.Path()), "is a folder"},
        {QStringLiteral("/dev/zero"), "is a device"},
    };
    for (const auto& k : cases) {
        // Fresh for each case, so that an empty list of logs proves that the failed read added
        // nothing.
        FileLogs files;
        QString error;
        EXPECT_FALSE(ReadLogFile(k.path, files, error)) << k.path.toStdString();
        EXPECT_TRUE(error.startsWith(k.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(k.reason)) << error.toStdString();
        EXPECT_TRUE(files.logs.empty());
    }

    // A unit file cut short shows what it could read and says where it broke.
    const auto units = tmp.Path() / "remote.log";
    {
        // The fixture has written one remote entry already; this second one is there to be
        // damaged.
        logs.WriteRemote("second remote entry");
        HVX::LogViewer::Model::EncryptedLogger remote;
        logs.OpenRemote(remote);
        ASSERT_TRUE(remote.m_Logger.WriteCurrentLogDataToFile(units.c_str()));
    }
    // Five bytes less cut into the last entry only, so "remote entry" must still be read whole.
    std::filesystem::resize_file(units, std::filesystem::file_size(units) - 5);
    FileLogs files;
    QString error;
    // Unlike the cases above, a partly readable file counts as success: the good entries are
    // shown, error is not the place to look, and the damage is noted in problems.
    ASSERT_TRUE(ReadLogFile(Path(units), files, error)) << error.toStdString();
    EXPECT_EQ(Messages(files.logs[0]), QStringList{"remote entry"});
    ASSERT_EQ(files.problems.size(), 1);
    EXPECT_TRUE(files.problems[0].contains("damaged")) << files.problems[0].toStdString();
}

} // namespace

namespace {

TEST(FileViewSearchTest, AFileViewFiltersAsTheSameLinesHeldAsRowsDo)
{
    // The file view finds its candidates in raw blocks; the rows of the same lines are judged
    // one by one. Both must show the same rows: the text in a further line shows the whole
    // entry, text only in a head's fields (time, thread id) shows nothing, letters outside
    // ASCII fold as Qt folds them.
    hvxtest::TestLogs logs;
    hvxtest::TempDir tmp;
    const std::string head = "2026/05/07 09:04:31.123 0000000002 0x00000000000001af ";
    // A line before any head belongs to no entry, yet both views must still show it as a row.
    std::string text = "a line before any head\n";
    for (int i = 0; i < 3000; ++i) {
        // The first condition that holds decides: entry 77 is divisible by 7 and by 11 and gets
        // the JAM text. Every fifth entry adds a line with "jam" in small letters, so entry 5
        // matches "jam" only through its further line and does not match "JAM" when case counts.
        text += head + (i % 7 == 0 ? "paper JAM at the feeder" : i % 11 == 0 ? "Grüne Lampe"
                                                                             : "all well");
        text += i % 5 == 0 ? "\n  and a second line with jam\n" : "\n";
    }
    const auto file = tmp.Path() / "dump.log";
    std::ofstream(file, std::ios::binary) << text;
    FileLogs files;
    QString error;
    ASSERT_TRUE(ReadLogFile(Path(file), files, error)) << error.toStdString();
    // Makes sure that the file was really opened as an indexed file; otherwise both controllers
    // would search rows held in memory and the comparison would show nothing.
    ASSERT_NE(files.logs[0].IndexedFile(), nullptr);

    LogRows held;
    bool seenHead = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t feed = text.find('\n', at);
        // Every line of text ends with a feed, so find always succeeds here and the loop ends
        // exactly at the end of the text.
        const std::string_view line(text.data() + at, feed - at);
        const bool isHead = line.starts_with(head);
        // The last argument marks a line as continuing an entry. The very first line has no head
        // but nothing to continue either, which is what seenHead keeps track of.
        held.AppendLine(line, 0, !isHead && seenHead);
        seenHead = seenHead || isHead;
        at = feed + 1;
    }
    std::vector<LogRows> heldLogs;
    heldLogs.push_back(std::move(held));

    using Controller = HVX::LogViewer::Model::LoggingTableViewController;
    Controller fromFile(logs, nullptr, false);
    fromFile.ShowFileLogs(std::move(files.logs), files.names);
    Controller fromRows(logs, nullptr, false);
    fromRows.ShowFileLogs(std::move(heldLogs), {"rows"});
    struct Case {
        const char* search;
        bool matchCase;
        bool excludes;
    };
    // "01af" occurs only in the thread id of the heads, and "GRÜNE" must find "Grüne". The
    // excluding case searches for "jam" again and keeps the entries without it.
    for (const Case& c : {Case{"jam", false, false}, Case{"JAM", true, false}, Case{"01af", false, false},
                          Case{"GRÜNE", false, false}, Case{"jam", false, true}, Case{"nowhere", false, false}}) {
        SCOPED_TRACE(c.search);
        // The controllers live through all the cases, so each setting is made anew every time; one
        // left out would carry over from the case before.
        for (Controller* controller : {&fromFile, &fromRows}) {
            controller->SetMatchCase(c.matchCase);
            controller->SetSearchString(QString::fromUtf8(c.search));
            controller->SetFilterExcludes(c.excludes);
            controller->SetFilterToSearch(true);
        }
        ASSERT_EQ(fromFile.rowCount(), fromRows.rowCount());
        // Two empty views would also be equal, so the searches that have matches must show at
        // least one row.
        if (std::string_view(c.search) == "01af" || std::string_view(c.search) == "nowhere") EXPECT_EQ(fromFile.rowCount(), 0);
        else EXPECT_GT(fromFile.rowCount(), 0);
        for (int r = 0; r < fromFile.rowCount(); ++r)
            ASSERT_EQ(fromFile.Line(r).Raw(), fromRows.Line(r).Raw()) << "row " << r;
        EXPECT_EQ(fromFile.MatchCount(), fromRows.MatchCount());
    }
}

} // namespace
