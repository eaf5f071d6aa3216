/*
 * Checks edits of INI files by comparing the whole file byte for byte, so an edit that disturbs a
 * neighbouring line fails too. The tables of cases go through RunEdits, which writes the starting
 * text, applies one edit and reads the file back. The tests behind them cover file creation,
 * failed writes and the stream helpers. Lines written by an edit end in CR LF while untouched
 * lines keep their own ends, hence the mixed ends in the expected texts.
 */
#include "IniFile/IniFile.h"
#include "IniTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

using HVX::IniFile::IniFile;
using namespace initest;
namespace fs = std::filesystem;

namespace {

// A refused edit has the same text before and after, so its case also proves that the file was
// left alone.
struct EditCase {
    const char* what;
    std::string before;
    std::function<bool(IniFile&)> edit;
    bool result;
    std::string after; // whole file
};

// Each case rewrites the same path and gets a new IniFile, so no case depends on the one before
// it.
void RunEdits(const std::vector<EditCase>& cases)
{
    IniDir dir;
    for (const auto& c : cases) {
        dir.Write(c.before);
        IniFile ini(dir.path);
        EXPECT_EQ(c.edit(ini), c.result) << c.what;
        // Read while ini is still alive: the bytes must be in the file once the edit returns, not
        // when the object goes.
        EXPECT_EQ(dir.Bytes(), c.after) << c.what;
    }
}

// The closure holds copies of the strings, not the references, so it may outlive the arguments.
auto Set(const std::string& s, const std::string& k, const std::string& v)
{
    return [=](IniFile& ini) { return ini.SetValue(s, k, v); };
}
auto RemoveKey(const std::string& s, const std::string& k)
{
    return [=](IniFile& ini) { return ini.RemoveKey(s, k); };
}
auto RemoveSection(const std::string& s)
{
    return [=](IniFile& ini) { return ini.RemoveSection(s); };
}

} // namespace

// Section and key match without regard to case, and a replaced line takes the key as the caller
// spells it. A new key goes behind the section's last content line: CR LF blanks and comments at
// the end stay below it, but an LF-only blank counts as content, so "a=1\n\n" gets the key after
// the blank. A last line without an end is not built upon: in "[S]\na=1" the key lands in front of
// a=1.
TEST(IniEdit, SetValueReplacesOrInsertsExactlyOneLine)
{
    RunEdits({
        {"replace keeps comment and blank above", "[S]\n; c\n\nk=old\nz=1\n", Set("S", "k", "new"), true,
         "[S]\n; c\n\nk=new\r\nz=1\n"},
        {"shrinking edit shortens the file", "[S]\r\nk=a much longer value\r\nz=1\r\n", Set("s", "K", "v"), true,
         "[S]\r\nK=v\r\nz=1\r\n"},
        {"replace last line without line end", "[S]\nk=old", Set("S", "k", "v"), true, "[S]\nk=v\r\n"},
        {"first of duplicate keys", "[S]\nk=1\nk=2\n", Set("S", "k", "9"), true, "[S]\nk=9\r\nk=2\n"},
        {"first of duplicate sections", "[S]\na=1\n[S]\na=2\n", Set("S", "a", "9"), true, "[S]\na=9\r\n[S]\na=2\n"},
        {"key trimmed, value kept", "[S]\nname=1\n", Set("S", "  Name  ", "  x  "), true, "[S]\nName=  x  \r\n"},
        {"CR LF blanks and comments stay behind the new key",
         "[S]\r\na=1\r\n\r\n; note\r\n\r\n[T]\r\nb=2\r\n", Set("S", "k", "v"), true,
         "[S]\r\na=1\r\nk=v\r\n\r\n; note\r\n\r\n[T]\r\nb=2\r\n"},
        {"an LF empty line is content", "[S]\na=1\n\n[T]\n", Set("S", "k", "v"), true, "[S]\na=1\n\nk=v\r\n[T]\n"},
        {"a line of spaces is content", "[S]\r\na=1\r\n  \r\n; c\r\n", Set("S", "k", "v"), true,
         "[S]\r\na=1\r\n  \r\nk=v\r\n; c\r\n"},
        {"in front of an unended last line", "[S]\na=1", Set("S", "k", "v"), true, "[S]\nk=v\r\na=1"},
        {"behind an unended section line", "[S]", Set("S", "k", "v"), true, "[S]\r\nk=v\r\n"},
        {"unnamed section, behind the byte-order mark", kBom + "[S]\n", Set("", "k", "v"), true,
         kBom + "k=v\r\n[S]\n"},
        {"unnamed section replace", "top=1\n[S]\n", Set("", "top", "2"), true, "top=2\r\n[S]\n"},
        {"new section appended", "[S]\na=1\n", Set("T", "k", "v"), true, "[S]\na=1\n[T]\r\nk=v\r\n"},
        {"new section after an unended last line", "[S]\na=1", Set("T", "k", "v"), true,
         "[S]\na=1\r\n[T]\r\nk=v\r\n"},
        {"new section in an empty file", "", Set("T", "k", "v"), true, "[T]\r\nk=v\r\n"},
        {"new section behind a lone byte-order mark", kBom, Set("T", "k", "v"), true, kBom + "[T]\r\nk=v\r\n"},
        {"bracket in section refused", "[S]\n", Set("S]", "k", "v"), false, "[S]\n"},
        {"empty key refused", "[S]\n\nk=1\n", Set("S", "  ", "v"), false, "[S]\n\nk=1\n"},
    });
}

// The limits catch a detour through a narrower or signed type: 4294967295 would come out as -1
// from a 32-bit int. The bool case needs both calls to succeed, and the second key lands behind
// the first.
TEST(IniEdit, TypedSettersWriteDecimalAndWords)
{
    RunEdits({
        {"bool", "[S]\n", [](IniFile& i) { return i.SetBool("S", "b", true) && i.SetBool("S", "c", false); }, true,
         "[S]\nb=true\r\nc=false\r\n"},
        {"int", "[S]\n", [](IniFile& i) { return i.SetInt("S", "k", -5); }, true, "[S]\nk=-5\r\n"},
        {"int64", "[S]\n",
         [](IniFile& i) { return i.SetInt64("S", "k", std::numeric_limits<std::int64_t>::min()); }, true,
         "[S]\nk=-9223372036854775808\r\n"},
        {"uint", "[S]\n", [](IniFile& i) { return i.SetUInt("S", "k", 4294967295u); }, true, "[S]\nk=4294967295\r\n"},
        {"uint64", "[S]\n",
         [](IniFile& i) { return i.SetUInt64("S", "k", std::numeric_limits<std::uint64_t>::max()); }, true,
         "[S]\nk=18446744073709551615\r\n"},
        {"string", "[S]\n", [](IniFile& i) { return i.SetString("S", "k", "a=b"); }, true, "[S]\nk=a=b\r\n"},
    });
}

// The line goes together with its own line end. With "b=2" unended, the cut starts after the "\n"
// of a=1, which therefore stays. A match counts only inside the named section.
TEST(IniEdit, RemoveKeyCutsExactlyTheMatchedLine)
{
    RunEdits({
        {"middle line", "[S]\r\na=1\r\nb=2\r\nc=3\r\n", RemoveKey("s", "B"), true, "[S]\r\na=1\r\nc=3\r\n"},
        {"unended last line", "[S]\na=1\nb=2", RemoveKey("S", "b"), true, "[S]\na=1\n"},
        {"first of duplicates", "[S]\nk=1\nk=2\n", RemoveKey("S", "k"), true, "[S]\nk=2\n"},
        {"comments around stay", "[S]\n; x\nk=1\n\n[T]\n", RemoveKey("S", "k"), true, "[S]\n; x\n\n[T]\n"},
        {"unnamed section", kBom + "k=1\n[S]\n", RemoveKey("", "k"), true, kBom + "[S]\n"},
        {"key in another section", "[S]\na=1\n[T]\nk=1\n", RemoveKey("S", "k"), false, "[S]\na=1\n[T]\nk=1\n"},
        {"missing section", "[S]\nk=1\n", RemoveKey("T", "k"), false, "[S]\nk=1\n"},
        {"unended section line", "[S]", RemoveKey("S", "k"), false, "[S]"},
        {"empty key refused", "[S]\n\nk=1\n", RemoveKey("S", ""), false, "[S]\n\nk=1\n"},
    });
}

// Blanks and comments up to the next section line, or to the end of the file, belong to the
// section and go with it: removing B also takes "; tail". The cut starts at the section line, so a
// byte-order mark in front survives.
TEST(IniEdit, RemoveSectionCutsUpToTheNextSectionLine)
{
    RunEdits({
        {"last section", "[A]\na=1\n[B]\nb=2\n; tail\n", RemoveSection("b"), true, "[A]\na=1\n"},
        {"middle section", "[A]\na=1\n\n[B]\nb=2\n[C]\n", RemoveSection("A"), true, "[B]\nb=2\n[C]\n"},
        {"empty section before another", "[A]\n[B]\nb=1\n", RemoveSection("A"), true, "[B]\nb=1\n"},
        {"unended section line", "[A]\na=1\n[B]", RemoveSection("B"), true, "[A]\na=1\n"},
        {"first of duplicates", "[A]\na=1\n[A]\na=2\n", RemoveSection("A"), true, "[A]\na=2\n"},
        {"byte-order mark kept", kBom + "[A]\r\na=1\r\n[B]\r\n", RemoveSection("A"), true, kBom + "[B]\r\n"},
        {"missing section", "[A]\na=1\n", RemoveSection("B"), false, "[A]\na=1\n"},
        {"the unnamed section has no line", "k=1\n[A]\n", RemoveSection(""), false, "k=1\n[A]\n"},
    });
}

TEST(IniEdit, WhatEditsCreate)
{
    hvxtest::TempDir dir;
    const std::string path = dir.Str() + "/Tavrin.ini";
    {
        IniFile ini(path);
        // Makes sure that the file is missing whether or not the constructor made one; removing a
        // missing file is no error.
        fs::remove(path);
        EXPECT_FALSE(ini.RemoveKey("Logging", "Name"));
        EXPECT_FALSE(ini.RemoveSection("Logging"));
        // A refused name must be turned down before the file is created, or the exists check below
        // fails.
        EXPECT_FALSE(ini.SetValue("Log]ging", "Name", "x"));
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(ini.SetValue("Logging", "Name", "x"));
        EXPECT_EQ(ReadBytes(path), "[Logging]\r\nName=x\r\n");
        EXPECT_EQ(ini.GetString("Logging", "Name", ""), "x");
    }
    IniFile nowhere(dir.Str() + "/missing/x.ini");
    EXPECT_FALSE(nowhere.SetValue("S", "k", "v"));
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

TEST(IniEdit, FailedWritesAndResizesAreReported)
{
    IniDir dir;
    FaultyFiles files;
    // The switches are flipped after this point and still take effect, because ini works through
    // this very object; files is declared first so that it outlives ini.
    IniFile ini(dir.path, files);
    const std::string before = "[S]\nk=a long old value\nz=1\n[T]\n";

    // A failed resize leaves the rewritten content with the old length.
    files.failTruncate = true;
    dir.Write(before);
    EXPECT_FALSE(ini.SetValue("S", "k", "v"));
    const std::string rewritten = "[S]\nk=v\r\nz=1\n[T]\n";
    // The new content takes 17 bytes and the file keeps its 31, so 14 stale bytes remain behind
    // it.
    EXPECT_EQ(dir.Bytes().substr(0, rewritten.size()), rewritten);
    EXPECT_EQ(dir.Bytes().size(), before.size());
    // Resizing must work again, so that the failures below come from the writes alone.
    files.failTruncate = false;

    // Writes that fail: nothing is resized, so the file keeps every byte.
    files.readOnly = true;
    const std::function<bool()> edits[] = {
        [&] { return ini.SetValue("S", "k", "v"); },   // replace, shrinking
        [&] { return ini.SetValue("S", "new", "v"); }, // insert
        [&] { return ini.SetValue("U", "k", "v"); },   // append a section
        [&] { return ini.RemoveKey("S", "k"); },
        [&] { return ini.RemoveSection("S"); },
    };
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        // WriteBytes opens the path itself and bypasses FaultyFiles, so readOnly does not hinder
        // this reset.
        dir.Write(before);
        EXPECT_FALSE(edits[i]()) << "edit " << i;
        EXPECT_EQ(dir.Bytes(), before) << "edit " << i;
    }
}

TEST(IniEdit, WriteFailingWhenTheStreamIsClosedSkipsTheResize)
{
    // Short edits sit in the stream's buffer until close; a full disk shows only then.
    std::fstream full("/dev/full", std::ios::in | std::ios::out | std::ios::binary);
    if (!full.is_open()) GTEST_SKIP() << "no /dev/full";
    IniDir dir;
    dir.Write("[S]\n");
    FaultyFiles files;
    IniFile ini(dir.path, files);
    // The stream and the file named by ini differ here: writes go to the full device, while a
    // resize would go through files and be counted. The five bytes fit in the buffer, so the error
    // appears only on closing.
    EXPECT_FALSE(ini.InsertAndResizeFile(full, "k=v\r\n", 0, 0));
    EXPECT_EQ(files.truncates, 0);
    EXPECT_EQ(dir.Bytes(), "[S]\n");
}

TEST(IniEdit, StreamHelpersMoveTheTailAndRejectBadRanges)
{
    IniDir dir;
    dir.Write("0123456789");
    std::fstream stream(dir.path, std::ios::in | std::ios::out | std::ios::binary);
    using Util = IniFile::Util;
    stream.seekg(4);
    // Replaces bytes 2 to 4 with "ab" and moves the tail "56789" down to 4. The result is the new
    // content length, 10 - 3 + 2 = 9; the file still has ten bytes, "01ab567899".
    EXPECT_EQ(Util::InsertIntoStream(stream, "ab", 2, 5), 9);
    EXPECT_EQ(Util::GetReadPosition(stream), 4); // positions restored
    // Returns the number of bytes cut. The tail is moved up to the file's real end, stale "9"
    // included: "ab567899" lands at 0 and the old last two bytes stay, which gives the
    // "ab56789999" below.
    EXPECT_EQ(Util::SnipFromStream(stream, 0, 2), 2);
    // An end beyond the file, an end before the start and a negative start are each refused
    // without writing, as the bytes checked below show.
    EXPECT_EQ(Util::InsertIntoStream(stream, "x", 3, 99), -1);
    EXPECT_EQ(Util::InsertIntoStream(stream, "x", 3, 2), -1);
    EXPECT_EQ(Util::SnipFromStream(stream, -1, 2), -1);
    // Closing flushes the buffer; ReadBytes opens a stream of its own and would miss unwritten
    // bytes.
    stream.close();
    // The helpers never shorten the file: the stale tail stays until a resize.
    EXPECT_EQ(ReadBytes(dir.path), "ab56789999");
    // Seven is the 9 from the insert less the 2 cut.
    EXPECT_TRUE(Util::ResizeFile(dir.path, 7));
    EXPECT_EQ(ReadBytes(dir.path), "ab56789");
    EXPECT_FALSE(Util::ResizeFile(dir.path + ".missing", 0));
}
