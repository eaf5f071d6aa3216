#include "IniFile/IniFile.h"
#include "IniTestFiles.h"

#include <gtest/gtest.h>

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

TEST(IniBadInput, TenMegabyteLineIsReadPastAndEdited)
{
    const std::string huge(10 * 1024 * 1024, 'x');
    IniDir dir;
    for (const std::string& tail : {std::string("\nk=1\n"), std::string()}) { // with and without a line after it
        const std::string bytes = "[S]\n" + huge + tail;
        dir.Write(bytes);
        IniFile ini(dir.path);
        EXPECT_EQ(ini.GetInt("S", "k", 0), tail.empty() ? 0 : 1);
        EXPECT_EQ(ini.GetSectionNameList(), (std::vector<std::string>{"S"}));
        ASSERT_TRUE(ini.SetValue("S", "j", "2"));
        EXPECT_EQ(ini.GetInt("S", "j", 0), 2);
        EXPECT_EQ(dir.Bytes().size(), bytes.size() + 5);
    }
}
