// The viewer's Save archive, read back by hvx-log-cat without unpacking it.

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>

#include "LogCatWorld.h"
#include "LogViewer/App/ProductLogSources.h"
#include "LogViewer/Model/LogArchiveExport.h"

using namespace hvxtest;

namespace {

using LogCatArchiveTest = LogCatWorld;

} // namespace

TEST_F(LogCatArchiveTest, ReadsEveryLogOfTheViewersArchive)
{
    ASSERT_EQ(LogWrite({"--type", "7", "main first", "main\nsecond"}).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "remote", "remote entry"}).exitCode, 0);
    ASSERT_EQ(LogWrite({"--source", "utility", "utility entry"}).exitCode, 0);
    ASSERT_EQ(LogWrite({"main last"}).exitCode, 0);
    std::filesystem::create_directories(Work() / "dump");
    ASSERT_EQ(Spoolex({"-D=dump/"}).exitCode, 0);

    // This process sees the test's logs: the fixed paths through ToolWorld, the main log's
    // settings through HOME.
    const char* home = std::getenv("HOME");
    // Copied into a string, because the pointer from getenv may no longer hold the old value once
    // setenv has changed HOME.
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("HOME", Home().c_str(), 1);
    HVX::LogViewer::App::ProductLogSources sources;
    const auto archive = Work() / "site logs.zip";
    // Kept in a variable and asserted only after HOME is restored: a failing ASSERT returns from
    // the test at once and would leave the changed HOME to whatever runs next in this process.
    const bool saved = HVX::LogViewer::Model::LogArchiveExport(sources).Save(QString::fromStdString(archive.string()));
    if (home != nullptr) ::setenv("HOME", savedHome.c_str(), 1);
    else ::unsetenv("HOME");
    ASSERT_TRUE(saved);

    // The dumps hold the same entries; the archive's members come in zip's own order.
    const std::string main = LogCat({"dump/Tavrin.log"}).out;
    const std::string remote = LogCat({"dump/TavrinRemote.log"}).out;
    ASSERT_NE(main.find("main\nsecond\n"), std::string::npos);
    ASSERT_NE(remote.find("remote entry\n"), std::string::npos);
    ProcessResult r = LogCat({archive.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Each dump is searched for as one block, so a member's entries must come out together and in
    // order, wherever the member itself stands in the archive.
    EXPECT_NE(r.out.find(main), std::string::npos);
    EXPECT_NE(r.out.find(remote), std::string::npos);
    const auto utilityAt = r.out.find(" utility entry\n");
    EXPECT_NE(utilityAt, std::string::npos);
    // No dump holds the utility entry, so its line is cut out of the output: from behind the
    // previous line feed, or from 0 if there is none (npos + 1 wraps to 0), through the 15
    // characters of " utility entry\n".
    const std::size_t lineStart = utilityAt == std::string::npos ? 0 : r.out.rfind('\n', utilityAt) + 1;
    const std::string utilityLine = r.out.substr(lineStart, utilityAt + 15 - lineStart);
    // The sizes add up only if nothing is printed twice and no other line slips in.
    EXPECT_EQ(r.out.size(), main.size() + remote.size() + utilityLine.size()) << r.out;

    // Merged: in time order, named after the members.
    r = LogCat({"--merge", archive.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Five entries give six rows, as the second line of "main\nsecond" has its own prefix. The
    // prefix is 13 characters wide: the 12 of TavrinRemote and a space.
    const std::vector<std::string> order = {"Tavrin       ", "Tavrin       ", "Tavrin       ", "TavrinRemote ",
                                            "Utility      ", "Tavrin       "};
    std::vector<std::string> prefixes;
    std::size_t start = 0;
    while (start < r.out.size()) {
        prefixes.push_back(r.out.substr(start, 13));
        start = r.out.find('\n', start) + 1;
    }
    EXPECT_EQ(prefixes, order) << r.out;
    EXPECT_NE(r.out.find("\nTavrin       second\n"), std::string::npos);
}
