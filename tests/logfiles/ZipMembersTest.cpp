// Members of real zip archives, made by the zip program, read in memory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "LogFileBytes.h"
#include "Logging/LogFiles/ZipMembers.h"
#include "TestSegments.h"

using namespace HVX::Logging::LogFiles;
using namespace hvxtest;

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    // Binary mode keeps the archive's bytes exactly as they are on disk.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Zips the files (name, content) as the viewer's export does: from inside the folder.
std::string MakeZip(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files)
{
    // The staging folder lies beside a.zip, not around it, so the archive is never packed into
    // itself.
    const auto staging = dir.Path() / "staging";
    std::filesystem::create_directories(staging);
    // Each temporary stream closes at the end of its statement, so the content is on disk before
    // zip starts.
    for (const auto& [name, content] : files) std::ofstream(staging / name, std::ios::binary) << content;
    const auto archive = dir.Path() / "a.zip";
    // Zipping "." takes in dot files such as .Mac, which a bare shell * would skip; the quotes
    // leave the pattern to zip.
    const std::string command = "cd '" + staging.string() + "' && /usr/bin/zip -r -q '" + archive.string() + "' . -i '*'";
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must
    // return a string.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadBytes(archive);
}

} // namespace

TEST(ZipArchive, ListsAndReadsMembersAndMarksTheMarker)
{
    TempDir dir;
    const std::string log = Line("2020/05/07 09:04:31.007", 2, "text");
    const std::string zip = MakeZip(dir, {{".Mac", ""}, {"Tavrin.log", log}, {"big.txt", std::string(100000, 'x')}});
    const ZipMembers members(Span(zip));
    ASSERT_TRUE(members.IsOpen()) << members.Error();
    ASSERT_EQ(members.Count(), 3u);
    // Keyed by name, because the order of members is up to zip and need not be that of the list
    // above.
    std::map<std::string, std::string> read;
    for (std::uint64_t i = 0; i < members.Count(); ++i) {
        const auto m = members.Stat(i);
        EXPECT_EQ(ZipMembers::IsMarkerOrDirectory(m), m.name == ".Mac") << m.name;
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(members.Read(i, bytes, error)) << error;
        EXPECT_EQ(bytes.size(), m.declaredSize);
        read[m.name] = std::string(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(read["Tavrin.log"], log);
    EXPECT_EQ(read["big.txt"], std::string(100000, 'x'));

    // Above the bound a member is refused, by what it claims.
    const ZipMembers bounded(Span(zip), 1000);
    // Opening, counting and Stat still work under the bound of 1000; only Read refuses. big.txt
    // claims 100000 bytes but deflates to far fewer than 1000, so the claimed size decides, not
    // the packed one.
    for (std::uint64_t i = 0; i < bounded.Count(); ++i) {
        std::vector<unsigned char> bytes;
        std::string error;
        const bool big = bounded.Stat(i).name == "big.txt";
        EXPECT_EQ(bounded.Read(i, bytes, error), !big);
        if (big) {
            EXPECT_NE(error.find("limit"), std::string::npos) << error;
        }
    }
}

TEST(ZipArchive, DamagedArchivesAreRefusedWithAReason)
{
    TempDir dir;
    const std::string zip = MakeZip(dir, {{"Tavrin.log", Line("2020/05/07 09:04:31.007", 2, "text")}});
    // Half an archive has lost the central directory, which zip keeps at the end; the second input
    // is only the signature of a local header; the third is empty.
    for (const std::string& bytes : {zip.substr(0, zip.size() / 2), std::string("PK\3\4"), std::string()}) {
        const ZipMembers members(Span(bytes));
        EXPECT_FALSE(members.IsOpen());
        EXPECT_FALSE(members.Error().empty());
    }
}
