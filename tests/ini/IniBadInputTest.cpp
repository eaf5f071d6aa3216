#include "IniFile/IniFile.h"
#include "IniTestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

using HVX::IniFile::IniFile;
using namespace initest;
namespace fs = std::filesystem;

TEST(IniBadInput, DirectoryAsFileNameGivesDefaultsAndFalse)
{
    hvxtest::TempDir dir;
    IniFile ini(dir.Str());
    EXPECT_EQ(ini.GetString("S", "k", "d"), "d");
    EXPECT_EQ(ini.GetInt("S", "k", 4), 4);
    EXPECT_TRUE(ini.GetKeyList("").empty());
    EXPECT_TRUE(ini.GetSectionNameList().empty());
    EXPECT_TRUE(ini.GetSectionNamesAndKeyValues().empty());
    EXPECT_FALSE(ini.SetValue("S", "k", "v"));
    EXPECT_FALSE(ini.RemoveKey("S", "k"));
    EXPECT_FALSE(ini.RemoveSection("S"));
    EXPECT_TRUE(fs::is_directory(dir.Path()));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(IniBadInput, BinaryFileReadsAsDefaults)
{
    std::string bytes;
    std::mt19937 random(4);
    for (int i = 0; i < 64 * 1024; ++i) bytes += static_cast<char>(random() & 0xFF);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '='), bytes.end()); // no key lines by chance
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '['), bytes.end()); // nor section lines
    IniDir dir;
    dir.Write(bytes);
    IniFile ini(dir.path);
    EXPECT_EQ(ini.GetString("Logging", "Name", "d"), "d");
    EXPECT_EQ(ini.GetUInt64("", "k", 8), 8u);
    EXPECT_TRUE(ini.GetKeyList("").empty());
    EXPECT_TRUE(ini.GetSectionNameList().empty());
    EXPECT_TRUE(ini.GetSectionNamesAndKeyValues().empty());
    EXPECT_FALSE(ini.RemoveKey("", "k"));
    EXPECT_EQ(dir.Bytes(), bytes);
}

// A line as long as a settings file may be is read past and the file edited; a larger file
// is refused whole: it reads as unreadable and is not edited.
TEST(IniBadInput, LongLinesAreReadPastAndOversizedFilesRefused)
{
    const std::size_t limit = HVX::IniFile::PosixFileAccess::MaxFileBytes;
    IniDir dir;
    const struct {
        std::string bytes;
        bool readable;
    } cases[] = {
        {"[S]\n" + std::string(limit - 100, 'x') + "\nk=1\n", true},
        {"[S]\n" + std::string(limit - 100, 'x'), true},
        {"[S]\nk=1\n" + std::string(limit, 'x'), false},
        {"[S]\nk=1\n" + std::string(2 * limit, 'x') + "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        dir.Write(c.bytes);
        IniFile ini(dir.path);
        const bool keyAfterLine = c.bytes.ends_with("k=1\n");
        EXPECT_EQ(ini.GetInt("S", "k", 0), c.readable && keyAfterLine ? 1 : 0);
        EXPECT_EQ(ini.GetSectionNameList(), c.readable ? std::vector<std::string>{"S"} : std::vector<std::string>{});
        EXPECT_EQ(ini.SetValue("S", "j", "2"), c.readable);
        EXPECT_EQ(ini.GetInt("S", "j", 0), c.readable ? 2 : 0);
        EXPECT_EQ(dir.Bytes().size(), c.bytes.size() + (c.readable ? 5 : 0));
    }
}

namespace {

// A read that blocks for ever ends the test binary instead of hanging it.
struct HangGuard {
    HangGuard() { ::alarm(10); }
    ~HangGuard() { ::alarm(0); }
};

} // namespace

// Names that are no regular file (a device, a FIFO), directly or through a link, read as
// unreadable at once and are never written; a dangling link is not created through; an edit
// through a link does not reach its target, which stays byte for byte as it was.
TEST(IniBadInput, DevicesFifosAndLinksAreNeitherFollowedForWritingNorHang)
{
    HangGuard guard;
    hvxtest::TempDir dir;
    const fs::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path target = dir.Path() / "target.ini";
    const std::string targetBytes = "[S]\nk=7\n";
    WriteBytes(target.string(), targetBytes);
    const auto link = [&](const std::string& name, const fs::path& to) {
        fs::create_symlink(to, dir.Path() / name);
        return (dir.Path() / name).string();
    };
    const struct {
        std::string path;
        int readValue; // k in section S as read
    } cases[] = {
        {"/dev/zero", 0},
        {fifo.string(), 0},
        {link("to-zero.ini", "/dev/zero"), 0},
        {link("to-fifo.ini", fifo), 0},
        {link("dangling.ini", dir.Path() / "made-through-link.ini"), 0},
        {link("to-target.ini", target), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        IniFile ini(c.path);
        EXPECT_EQ(ini.GetInt("S", "k", 0), c.readValue);
        EXPECT_EQ(ini.GetKeyList("S").size(), c.readValue != 0 ? 1u : 0u);
        EXPECT_FALSE(ini.SetValue("S", "k", "9"));
        EXPECT_FALSE(ini.RemoveKey("S", "k"));
        EXPECT_FALSE(ini.RemoveSection("S"));
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "made-through-link.ini"));
    EXPECT_EQ(ReadBytes(target.string()), targetBytes);
}
