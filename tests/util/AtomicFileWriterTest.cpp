#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSegments.h"
#include "Util/AtomicFileWriter.h"

using HVX::Util::AtomicFileWriter;
namespace fs = std::filesystem;
using hvxtest::Names;
using hvxtest::ReadAll;

namespace {

} // namespace

// The name receives the new content only on Commit; until then, and when the writer is
// dropped, it keeps the old one and no temporary remains.
TEST(AtomicFileWriter, ReplacesWholeOrNotAtAll)
{
    hvxtest::TempDir dir;
    const fs::path target = dir.Path() / "file.log";
    std::ofstream(target) << "old";
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(target.string()));
        ASSERT_TRUE(writer.Write("new content", 11));
        EXPECT_EQ(ReadAll(target), "old");
        EXPECT_EQ(Names(dir.Path()).size(), 2u);
        EXPECT_EQ(fs::path(writer.TemporaryPath()).parent_path(), dir.Path());
        EXPECT_EQ(AtomicFileWriter::WriterOfTemporary(fs::path(writer.TemporaryPath()).filename()), ::getpid());
    } // dropped without Commit
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"file.log"});

    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target.string()));
    const std::string big(300000, 'x');
    ASSERT_TRUE(writer.Write(big.data(), big.size()));
    ASSERT_TRUE(writer.Commit(true));
    EXPECT_EQ(ReadAll(target), big);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"file.log"});
    EXPECT_FALSE(writer.Open(target.string())); // one object, one file
}

// A failure keeps its cause and the final path; later calls fail the same way.
TEST(AtomicFileWriter, FailuresTellTheCauseAndThePath)
{
    hvxtest::TempDir dir;
    const std::string missing = dir.Str() + "/missing/file.log";
    AtomicFileWriter writer;
    EXPECT_FALSE(writer.Open(missing));
    EXPECT_EQ(writer.Error(), ENOENT);
    EXPECT_EQ(writer.ErrorText(), std::strerror(ENOENT));
    EXPECT_EQ(writer.Path(), missing);
    errno = 0;
    EXPECT_FALSE(writer.Write("x", 1));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(writer.Commit());
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// A link under the final name is replaced by the file, its target never written.
TEST(AtomicFileWriter, LinksAreReplacedNotFollowed)
{
    hvxtest::TempDir dir;
    const fs::path victim = dir.Path() / "victim";
    std::ofstream(victim) << "untouched";
    const fs::path target = dir.Path() / "file.log";
    fs::create_symlink(victim, target);
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target.string()));
    ASSERT_TRUE(writer.Write("mine", 4));
    ASSERT_TRUE(writer.Commit());
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadAll(target), "mine");
    EXPECT_EQ(ReadAll(victim), "untouched");
}

// Something other than a file under the final name (a device, a FIFO, a folder) is left as it
// is: replacing /dev/full with a log, as root may, is not what a dump is for.
TEST(AtomicFileWriter, OnlyFilesAndLinksAreReplaced)
{
    hvxtest::TempDir dir;
    const fs::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.Path() / "folder");
    const struct {
        std::string path;
        int error;
    } cases[] = {{"/dev/null", EEXIST}, {fifo.string(), EEXIST}, {(dir.Path() / "folder").string(), EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        AtomicFileWriter writer;
        EXPECT_FALSE(writer.Open(c.path));
        EXPECT_EQ(writer.Error(), c.error);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fifo", "folder"}));

    // Asked to, a device is written through, never replaced; a folder or a link to a device
    // still is not written through.
    ASSERT_EQ(::symlink("/dev/null", (dir.Path() / "link").c_str()), 0);
    const struct {
        std::string path;
        bool opened;
    } through[] = {{"/dev/null", true}, {(dir.Path() / "folder").string(), false}};
    for (const auto& c : through) {
        SCOPED_TRACE(c.path);
        AtomicFileWriter writer;
        ASSERT_EQ(writer.Open(c.path, 0666, AtomicFileWriter::AtDevice::WriteThrough), c.opened);
        if (!c.opened) continue;
        EXPECT_TRUE(writer.WritesThrough());
        EXPECT_TRUE(writer.Write("x", 1));
        EXPECT_TRUE(writer.Commit(true));
    }
    AtomicFileWriter linked;
    ASSERT_TRUE(linked.Open((dir.Path() / "link").string(), 0666, AtomicFileWriter::AtDevice::WriteThrough));
    EXPECT_FALSE(linked.WritesThrough());
    ASSERT_TRUE(linked.Write("y", 1) && linked.Commit());
    EXPECT_FALSE(fs::is_symlink(dir.Path() / "link"));
    EXPECT_EQ(hvxtest::ReadAll(dir.Path() / "link"), "y");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A new file never replaces what is there, a planted link included: it takes the next free
// name, numbered before the extension, and Path() says which.
TEST(AtomicFileWriter, ANewFileTakesTheNextFreeName)
{
    hvxtest::TempDir dir;
    fs::create_directories(dir.Path() / "a.folder");
    std::ofstream(dir.Path() / "victim") << "untouched";
    const struct {
        const char* path;
        std::vector<const char*> taken;
        const char* made;
    } cases[] = {
        {"free.log", {}, "free.log"},
        {"one.log", {"one.log"}, "one-2.log"},
        {"two.log", {"two.log", "two-2.log"}, "two-3.log"},
        {"a.folder/plain", {"a.folder/plain"}, "a.folder/plain-2"},
        {"link.log", {}, "link-2.log"},
    };
    fs::create_symlink(dir.Path() / "victim", dir.Path() / "link.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const char* t : c.taken) std::ofstream(dir.Path() / t) << "kept";
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open((dir.Path() / c.path).string()));
        ASSERT_TRUE(writer.Write("new", 3));
        ASSERT_TRUE(writer.CommitAsNew()) << writer.ErrorText();
        EXPECT_EQ(writer.Path(), (dir.Path() / c.made).string());
        EXPECT_EQ(ReadAll(dir.Path() / c.made), "new");
        for (const char* t : c.taken) EXPECT_EQ(ReadAll(dir.Path() / t), "kept") << t;
    }
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.log"));
    EXPECT_EQ(ReadAll(dir.Path() / "victim"), "untouched");
    for (const auto& name : Names(dir.Path())) EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

TEST(AtomicFileWriter, TemporaryNamesAreRecognisedStrictly)
{
    const struct {
        const char* name;
        pid_t pid;
    } cases[] = {
        {"a.log.1234-0123456789abcdef.partial", 1234},
        {"a.log.1234-0123456789abcdef.partial.x", 0},
        {"a.log.1234-0123456789ABCDEF.partial", 0},
        {"a.log.12x4-0123456789abcdef.partial", 0},
        {"a.log.-0123456789abcdef.partial", 0},
        {"a.log.1234-0123456789abcde.partial", 0},
        {".partial", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(AtomicFileWriter::WriterOfTemporary(c.name), c.pid) << c.name;

    // The order key of a temporary of a.log, and only of a.log's.
    const struct {
        const char* name;
        std::optional<std::uint64_t> key;
    } keyed[] = {
        {"a.log.00000000000000ff.1234-0123456789abcdef.partial", 0xff},
        {"a.log.ffffffffffffffff.1234-0123456789abcdef.partial", ~std::uint64_t{0}},
        {"a.log.1234-0123456789abcdef.partial", std::nullopt},
        {"ab.log.00000000000000ff.1234-0123456789abcdef.partial", std::nullopt},
        {"a.log.00000000000000fg.1234-0123456789abcdef.partial", std::nullopt},
        {"a.log.00000000000000ff.x.1234-0123456789abcdef.partial", std::nullopt},
        {"a.log.00000000000000ff.1234-0123456789abcdef.partial.x", std::nullopt},
        {"a.log.00000000000000ff", std::nullopt},
    };
    for (const auto& c : keyed) EXPECT_EQ(AtomicFileWriter::OrderKeyOfTemporary(c.name, "a.log"), c.key) << c.name;
    hvxtest::TempDir dir;
    AtomicFileWriter writer;
    writer.SetOrderKey(0x1234);
    ASSERT_TRUE(writer.Open((dir.Path() / "a.log").string()));
    EXPECT_EQ(AtomicFileWriter::OrderKeyOfTemporary(fs::path(writer.TemporaryPath()).filename(), "a.log"), 0x1234u);
}
