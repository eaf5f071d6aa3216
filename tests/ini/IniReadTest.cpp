/*
 * Checks how settings are found and converted when read, and what reading does to the file on
 * disk. The lookup table runs in three encodings of the same text, and the conversion table passes
 * each value through all the typed getters. Further tests cover the listing calls with duplicate
 * sections, which calls create a missing file, and how opening falls back when access is refused.
 * A fresh temporary directory in each test keeps them independent, and IniFile reads the file anew
 * after it changes on disk.
 */
#include "IniFile/IniFile.h"
#include "IniTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

using HVX::IniFile::IniFile;
using namespace initest;
namespace fs = std::filesystem;

namespace {

// One row of the lookup table. The found flag is separate from the value because a key can be
// present with an empty value.
struct LookupCase {
    const char* what;
    std::string text; // LF line ends; also run as CR LF and with a byte-order mark
    std::string section, key;
    bool found;
    std::string value;
};

// Several rows come in pairs that fix both sides of a rule: a line that fails as a section line
// leaves its keys in the section before, so the same text is looked up once under the supposed
// name and once under the unnamed section. Where sections repeat, only the first is searched, so a
// key that stands in the second alone is not found.
const LookupCase kLookups[] = {
    {"section and key ignore case", "[LOGGING]\nNAME = x\n", "Logging", "name", true, "x"},
    {"arguments are trimmed", "[S]\nk=1\n", " S ", "\tk ", true, "1"},
    {"first = splits", "[S]\nKey = a = b\n", "S", "Key", true, "a = b"},
    {"quotes kept", "[S]\nq=\"a b\"\n", "S", "q", true, "\"a b\""},
    {"no trailing comments", "[S]\nPath=/a/b ; old\n", "S", "Path", true, "/a/b ; old"},
    {"tabs and form feeds trimmed", "[S]\n\tk\t=\v v \f\n", "S", "k", true, "v"},
    {"high bytes are not whitespace", "[S]\nk=\xC2\xA0v\xC2\xA0\n", "S", "k", true, "\xC2\xA0v\xC2\xA0"},
    {"a lone CR does not end a line", "[S]\nk=a\rb\n", "S", "k", true, "a\rb"},
    {"comment lines are never keys", "[S]\n;k=1\n  #k=2\n//k=3\nk=4\n", "S", "k", true, "4"},
    {"one slash is no comment", "[S]\n/k=5\n", "S", "/k", true, "5"},
    {"section line trimmed", "  [S]  \nk=1\n", "S", "k", true, "1"},
    {"inner blanks belong to the name", "[ Logging ]\nk=1\n", "Logging", "k", false, ""},
    {"text after ] is no section line", "[Logging] ; main\nk=1\n", "Logging", "k", false, ""},
    {"... and belongs to the section before", "[Logging] ; main\nk=1\n", "", "k", true, "1"},
    {"[] is no section line", "[]\nk=1\n", "", "k", true, "1"},
    {"blank [   ] is no section line", "[   ]\nk=1\n", "", "k", true, "1"},
    {"unnamed section ends at the first section", "k0=top\n[S]\nk=1\n", "", "k", false, ""},
    {"unnamed section not reached by name", "k0=top\n[S]\nk=1\n", "S", "k0", false, ""},
    {"first section of duplicates", "[S]\nk=1\n[S]\nk=2\nj=3\n", "S", "j", false, ""},
    {"first key of duplicates", "[S]\nk=1\nk=2\n", "S", "k", true, "1"},
    {"present empty value", "[S]\nk=\n", "S", "k", true, ""},
    {"= first gives empty key and value", "[S]\n=abc\n", "S", "", true, ""},
    {"empty key matches a keyless line", "[S]\nno key here\nk=1\n", "S", "", true, ""},
    {"last line without line end", "[S]\nk=1", "S", "k", true, "1"},
    {"section line without line end", "[S]", "S", "k", false, ""},
    {"bracket in the section argument", "[S]]\nk=1\n", "S]", "k", false, ""},
    {"empty file", "", "S", "k", false, ""},
};

} // namespace

// The expected values hold for all three variants, so neither the CR of a line end nor the mark in
// front of the first line may leak into a name or a value.
TEST(IniRead, LookupsAreTheSameForLfCrLfAndByteOrderMark)
{
    IniDir dir;
    for (const auto& c : kLookups) {
        const std::pair<const char*, std::string> variants[] = {
            {"LF", c.text}, {"CRLF", Crlf(c.text)}, {"BOM+CRLF", kBom + Crlf(c.text)}};
        for (const auto& [variant, bytes] : variants) {
            dir.Write(bytes);
            IniFile ini(dir.path);
            // Starts as the opposite of the expected answer, so a GetValue that never sets the
            // flag fails in both directions.
            bool found = !c.found;
            EXPECT_EQ(ini.GetValue(c.section, c.key, found), c.value) << c.what << " (" << variant << ")";
            EXPECT_EQ(found, c.found) << c.what << " (" << variant << ")";
        }
    }
}

// Conversion takes the leading number and ignores the rest, so 12abc gives 12, while text without
// a leading number gives 0. The caller's default is for a missing key; for bool it also serves any
// value other than true or false.
TEST(IniRead, TypedGetterConversions)
{
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    // 4294967296 is one more than 32 unsigned bits can hold: the signed 32-bit getter stops at its
    // maximum, the unsigned one wraps to 0, and both 64-bit getters return it whole. -1 wraps to
    // the maximum of either unsigned type. Numbers beyond 64 bits end at the limits of the signed
    // types and at the maximum of the unsigned ones.
    const struct {
        std::optional<std::string> value; // nullopt: key missing
        std::int32_t i32;
        std::int64_t i64;
        std::uint32_t u32;
        std::uint64_t u64;
        std::optional<bool> b; // nullopt: the default
    } cases[] = {
        {std::nullopt, 7, 7, 7, 7, std::nullopt},
        {"", 0, 0, 0, 0, std::nullopt},
        {"abc", 0, 0, 0, 0, std::nullopt},
        {"12abc", 12, 12, 12, 12, std::nullopt},
        {"+42", 42, 42, 42, 42, std::nullopt},
        {"0x10", 0, 0, 0, 0, std::nullopt},
        {"-1", -1, -1, u32max, u64max, std::nullopt},
        {"4294967296", i32max, 4294967296, 0, 4294967296, std::nullopt},
        {"99999999999999999999", i32max, i64max, u32max, u64max, std::nullopt},
        {"-99999999999999999999", i32min, i64min, u32max, u64max, std::nullopt},
        {"TRUE", 0, 0, 0, 0, true},
        {"fAlSe", 0, 0, 0, 0, false},
        {"1", 1, 1, 1, 1, std::nullopt},
        {"yes", 0, 0, 0, 0, std::nullopt},
    };
    IniDir dir;
    for (const auto& c : cases) {
        // A row without a value still writes the section, so it is the key alone that is missing.
        dir.Write(c.value ? "[S]\nk=" + *c.value + "\n" : "[S]\nother=1\n");
        IniFile ini(dir.path);
        const std::string label = c.value.value_or("<missing>");
        EXPECT_EQ(ini.GetString("S", "k", "def"), c.value.value_or("def")) << label;
        // The default 7 differs from the 0 given for unreadable text, which tells a missing key
        // from a present one that does not convert.
        EXPECT_EQ(ini.GetInt("S", "k", 7), c.i32) << label;
        EXPECT_EQ(ini.GetInt64("S", "k", 7), c.i64) << label;
        EXPECT_EQ(ini.GetUInt("S", "k", 7), c.u32) << label;
        EXPECT_EQ(ini.GetUInt64("S", "k", 7), c.u64) << label;
        // Asked with both defaults, because a single one could agree with a wrong fixed answer.
        EXPECT_EQ(ini.GetBool("S", "k", true), c.b.value_or(true)) << label;
        EXPECT_EQ(ini.GetBool("S", "k", false), c.b.value_or(false)) << label;
    }
}

// The text ends in a section line without a line end, where a loop that looks for the next line
// could fail to stop.
TEST(IniRead, ListsSeeDuplicatesAndTerminateOnBareSectionLines)
{
    IniDir dir;
    for (const std::string& bytes : {std::string("top=0\n[S]\nk=1\nK=2\n; c=3\n[A]\n[S]\nj=3\n[s]\nx\n[B]"),
                                     kBom + Crlf("top=0\n[S]\nk=1\nK=2\n; c=3\n[A]\n[S]\nj=3\n[s]\nx\n[B]")}) {
        dir.Write(bytes);
        IniFile ini(dir.path);
        // Only the first section S is listed, so j is absent, but within it both spellings of the
        // key appear.
        EXPECT_EQ(ini.GetKeyList("S"), (std::vector<std::string>{"k", "K"}));
        EXPECT_EQ(ini.GetKeyList(""), (std::vector<std::string>{"top"}));
        EXPECT_TRUE(ini.GetKeyList("missing").empty());
        // Names come in file order with duplicates and their spelling kept.
        EXPECT_EQ(ini.GetSectionNameList(), (std::vector<std::string>{"S", "A", "S", "s", "B"}));
        // The map has one entry for each exact spelling, and the later S replaces the earlier,
        // leaving only j. The unnamed section does not appear, and the line x adds nothing because
        // it has no equals sign.
        const IniFile::SectionMap expected{
            {"A", {}}, {"B", {}}, {"S", {{"j", "3"}}}, {"s", {}}};
        EXPECT_EQ(ini.GetSectionNamesAndKeyValues(), expected);
    }
}

// The constructor and the value getters create a missing file, while the listing calls leave it
// missing.
TEST(IniRead, WhichCallsCreateAMissingFile)
{
    hvxtest::TempDir dir;
    const std::string path = dir.Str() + "/new.ini";

    IniFile ini(path);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);

    // Removed behind the object's back, so that each later call meets a missing file by itself.
    fs::remove(path);
    EXPECT_TRUE(ini.GetKeyList("S").empty());
    EXPECT_TRUE(ini.GetSectionNameList().empty());
    EXPECT_TRUE(ini.GetSectionNamesAndKeyValues().empty());
    EXPECT_FALSE(fs::exists(path));
    // The default comes back and, as a side effect, the file exists again.
    EXPECT_EQ(ini.GetInt("S", "k", 5), 5);
    EXPECT_TRUE(fs::exists(path));

    // No directories are made.
    const std::string deep = dir.Str() + "/missing/dir/x.ini";
    // The constructor does not fail when the directory is missing; the getters simply return their
    // defaults.
    IniFile nowhere(deep);
    EXPECT_EQ(nowhere.GetString("S", "k", "d"), "d");
    EXPECT_EQ(nowhere.GetBool("S", "k", true), true);
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

TEST(IniRead, EmptyNameOpensNothing)
{
    // An empty name is accepted by the constructor; reads then give defaults and edits return
    // false.
    IniFile ini("");
    std::fstream stream;
    EXPECT_FALSE(ini.OpenFile(stream, true));
    EXPECT_EQ(ini.GetInt("S", "k", 3), 3);
    EXPECT_TRUE(ini.GetSectionNameList().empty());
    EXPECT_FALSE(ini.SetValue("S", "k", "v"));
}

TEST(IniRead, AFailedOpenNeverEmptiesAnExistingFile)
{
    // The create path runs after any failed open, not only for a missing file.
    IniDir dir;
    const std::string bytes = "[S]\nk=1\n";
    dir.Write(bytes);
    FaultyFiles files;
    // The first open to fail is the one in the constructor, so the bytes are compared before
    // anything is read.
    files.failOpens = 1;
    IniFile ini(dir.path, files);
    EXPECT_EQ(dir.Bytes(), bytes);
    EXPECT_EQ(ini.GetInt("S", "k", 0), 1);

    files.failOpens = 3; // read-write, read-write after the create, read-only
    // With all three attempts failing the default 9 is returned, not the stored 1, and the file
    // must still be intact.
    EXPECT_EQ(ini.GetInt("S", "k", 9), 9);
    EXPECT_EQ(dir.Bytes(), bytes);
}

// Settings owned by another user can be read but not written: every reading operation still
// sees them, and the editing side refuses without touching the file.
TEST(IniRead, AFileThatMayNotBeWrittenIsStillRead)
{
    // With write access denied the reads have to succeed through the read-only open.
    IniDir dir;
    const std::string bytes = "\xEF\xBB\xBF[Logging]\r\nName=Scanner2\r\n[Other]\r\nk=1\r\n";
    dir.Write(bytes);
    FaultyFiles files;
    files.denyWrite = true;
    IniFile ini(dir.path, files);
    // The default differs from the stored name, so the value can only have come from the file.
    EXPECT_EQ(ini.GetString("Logging", "Name", "Tavrin"), "Scanner2");
    EXPECT_EQ(ini.GetInt("Other", "k", 0), 1);
    EXPECT_EQ(ini.GetKeyList("Logging"), std::vector<std::string>{"Name"});
    EXPECT_EQ(ini.GetSectionNameList(), (std::vector<std::string>{"Logging", "Other"}));
    EXPECT_EQ(ini.GetSectionNamesAndKeyValues().size(), 2u);
    // Both edits name a key that exists, so the refusal is due to the denied access and not to a
    // failed lookup.
    EXPECT_FALSE(ini.SetValue("Logging", "Name", "X"));
    EXPECT_FALSE(ini.RemoveKey("Other", "k"));
    EXPECT_EQ(dir.Bytes(), bytes);
}
