// The three log sources' settings and opening, in-process, with HOME and the fixed paths in
// a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "ToolWorld.h"
#include "UnitReading.h"

using namespace hvxtest;
using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::MemoryLogger;
using HVX::Logging::SharedMemoryLogger;
using HVX::Logging::Sources::MainSourceSettings;
using HVX::Logging::Sources::ReadMainSourceSettings;

namespace {

// Sets (or, with no value, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_Name(name)
    {
        // The old value is copied before setenv, which may overwrite the memory getenv points to.
        // If the variable was not set, m_Old stays empty and the destructor unsets it again, so a
        // variable that was empty and one that was missing are both restored as they were.
        if (const char* old = std::getenv(name)) m_Old = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_Old) ::setenv(m_Name, m_Old->c_str(), 1);
        else ::unsetenv(m_Name);
    }
    // A copy would put the old value back a second time, perhaps after another scope had changed
    // it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_Name;
    std::optional<std::string> m_Old;
};

class SourceOpeningTest : public ToolWorld {};

} // namespace

TEST_F(SourceOpeningTest, MainSettingsComeFromTavrinIniWithTheirDefaults)
{
    const ScopedEnv home("HOME", Home().string());
    // The snapshot folder expected when the ini names none: with HOME at /tmp/h it is
    // /tmp/h/Halvex/Logging/Logs.
    const std::string logs = Home().string() + "/Halvex/Logging/Logs";
    struct Case {
        const char* what;
        // Puts the ini file in the state the case needs. It runs inside the loop, after the folder
        // of the case before is removed.
        std::function<void()> prepare;
        MainSourceSettings expected;
    };
    const MainSourceSettings defaults{DefaultMainName(), 10000, 256, false, logs};
    // Returns a function that writes the file later, not now. The text is captured by copy because
    // the argument is gone by the time the loop calls it.
    auto ini = [this](const std::string& text) { return [this, text] { WriteFile(MainIni(), text); }; };
    // Section names and the value TRUE are expected to match in either case. The number -5 wraps
    // in 32 bits to 4294967296 - 5 = 4294967291, and abc reads as 0. The binary text is built with
    // an explicit length because a plain literal would end at its first zero byte. The long line,
    // about 1000000 bytes, keeps its file below 1 MiB (1048576), so the key after it still counts,
    // while the case with 1 << 20 filler bytes goes over and even its short Name is dropped.
    const Case cases[] = {
        {"no folder", [] {}, defaults},
        {"Name=Scanner2", ini("[Logging]\nName=Scanner2\n"), {"Scanner2", 10000, 256, false, logs}},
        // Under test the product's own name is never the machine's log, given or not.
        {"Name=Tavrin", ini("[Logging]\nName=Tavrin\n"), defaults},
        {"on without a path", ini("[logging]\nAutoLogToDiskEnabled=TRUE\n"), {DefaultMainName(), 10000, 256, true, logs}},
        {"yes is not true", ini("[Logging]\nAutoLogToDiskEnabled=yes\n"), defaults},
        {"all keys",
         ini("[Logging]\r\nName = Main2\r\nNumberOfRecords=2000\r\nLengthOfRecord=512\r\n"
             "AutoLogToDiskEnabled=false\r\nAutoLogToDiskPath=/var/snap\r\n"),
         {"Main2", 2000, 512, false, "/var/snap"}},
        {"numbers passed on unchecked", ini("[Logging]\nNumberOfRecords=-5\nLengthOfRecord=abc\n"), {DefaultMainName(), 4294967291u, 0, false, logs}},
        {"other section", ini("[Other]\nName=Nope\n"), defaults},
        {"binary file", ini(std::string("\x00\xff[Logging\x00]\nName\x00=x\n\xfe", 17)), defaults},
        {"long line", ini("[Logging]\nName=" + std::string(1000000, 'n') + "x\nNumberOfRecords=2000\n"), {DefaultMainName(), 2000, 256, false, logs}},
        {"file over 1 MiB", ini("[Logging]\nName=Big\n" + std::string(1 << 20, 'n') + "\n"), defaults},
        {"a directory", [this] { std::filesystem::create_directories(MainIni()); }, defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left, be it a file or the directory made in place of the
        // ini, so that each case starts from nothing.
        std::filesystem::remove_all(Home() / "Halvex");
        c.prepare();
        const MainSourceSettings s = ReadMainSourceSettings();
        if (std::string(c.what) == "long line") {
            // 1000000 times n and the closing x: the name arrives uncut. Its length is compared
            // because the table holds only the default name for this case.
            EXPECT_EQ(s.name.size(), 1000001u);
        } else {
            EXPECT_EQ(s.name, c.expected.name);
        }
        EXPECT_EQ(s.numberOfRecords, c.expected.numberOfRecords);
        EXPECT_EQ(s.lengthOfRecord, c.expected.lengthOfRecord);
        EXPECT_EQ(s.autoLogToDisk, c.expected.autoLogToDisk);
        EXPECT_EQ(s.autoLogToDiskPath, c.expected.autoLogToDiskPath);
    }
    // Reading creates no folder.
    std::filesystem::remove_all(Home() / "Halvex");
    ReadMainSourceSettings();
    EXPECT_FALSE(std::filesystem::exists(Home() / "Halvex"));
}

TEST_F(SourceOpeningTest, HomeThatIsEmptyOrAFileGivesDefaultsWithDiskLoggingOff)
{
    // Stands beside the home folder, not in it. Used as HOME, it makes every path below it
    // impossible to open or create.
    const auto homeFile = Home().parent_path() / "home-file";
    WriteFile(homeFile, "not a folder");
    for (const std::string& value : {std::string(), homeFile.string()}) {
        SCOPED_TRACE(value);
        // An empty value leaves HOME set but empty, which is not the same as unset. The object is
        // made anew in each round, so HOME is restored before the next value is tried.
        const ScopedEnv home("HOME", value);
        const MainSourceSettings s = ReadMainSourceSettings();
        EXPECT_EQ(s.name, DefaultMainName());
        EXPECT_EQ(s.numberOfRecords, 10000u);
        EXPECT_EQ(s.lengthOfRecord, 256u);
        EXPECT_FALSE(s.autoLogToDisk);
    }
}

TEST_F(SourceOpeningTest, EncryptedSourcesReadOnlyTheirFixedFiles)
{
    const ScopedEnv home("HOME", Home().string());
    std::string name;
    // These are reused for all four calls below. They start at zero so that the first defaults can
    // only come from the call, and the expected length changes with each call, 256, 1024, 128 and
    // 64, so a value left over from the one before would show.
    std::uint32_t count = 0, length = 0;
    // A remote file below HOME is not the remote source's file.
    WriteFile(Home() / "Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini", "[Logging]\nNumberOfRecords=3000\n");
    HVX::Logging::TavrinRemote::GetMemoryConstants(name, count, length);
    EXPECT_EQ(name, RemoteName());
    // Would be 3000 if the file below HOME had been read.
    EXPECT_EQ(count, 10000u);
    EXPECT_EQ(length, 256u);
    EXPECT_FALSE(std::filesystem::exists(RemoteIni())); // its folder is missing: nothing created
    HVX::Logging::Utility::GetMemoryConstants(name, count, length);
    EXPECT_EQ(name, UtilityName());
    EXPECT_EQ(count, 10000u);
    EXPECT_EQ(length, 1024u);

    // The Name key has no effect here: the segment name stays fixed while the length follows the
    // file.
    WriteRemoteIni("LengthOfRecord=128\nName=Ignored\n");
    WriteUtilityIni("LengthOfRecord=64\n");
    HVX::Logging::TavrinRemote::GetMemoryConstants(name, count, length);
    EXPECT_EQ(name, RemoteName());
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(length, 128u);
    HVX::Logging::Utility::GetMemoryConstants(name, count, length);
    EXPECT_EQ(name, UtilityName());
    EXPECT_EQ(length, 64u);
}

TEST_F(SourceOpeningTest, MainOpeningSetsUpDiskLoggingAndFallsBackToLocal)
{
    const ScopedEnv home("HOME", Home().string());
    WriteMainIni("AutoLogToDiskEnabled=TRUE\n");
    {
        // The block ends the life of this log before the second part opens its own under the same
        // settings.
        SharedMemoryLogger<MemoryLogger> log;
        OpenSharedMemLoggingForTavrin(log);
        ASSERT_TRUE(log.m_Logger.IsAttached());
        EXPECT_EQ(log.DataSegment().GetName(), "Global\\" + MainName());
        EXPECT_EQ(log.m_Logger.GetRecordCount(), 1000u);
        EXPECT_EQ(log.m_Logger.GetRecordLength(), 256u);
        EXPECT_TRUE(log.m_Logger.LoggingToDiskEnabled());
        // The path in use ends with a slash, which the path in the settings does not.
        EXPECT_EQ(log.m_Logger.GetSanitizedPath(), Home().string() + "/Halvex/Logging/Logs/");
    }
    {
        // A segment under the Global name that is no log: the Local one is used instead.
        WriteMainIni();
        SharedMemoryLogger<MemoryLogger> log;
        HVX::SharedMemory::SharedMemory foreign;
        ::shm_unlink(("Global\\" + MainName()).c_str());
        // The name was unlinked just before, so this makes a new 64-byte segment instead of
        // attaching to the log of the first part. It stays open while the log below is opened and
        // so keeps the Global name taken.
        foreign.Open(("Global\\" + MainName()).c_str(), 64);
        ASSERT_NE(foreign.GetAddress(), nullptr);
        OpenSharedMemLoggingForTavrin(log);
        ASSERT_TRUE(log.m_Logger.IsAttached());
        EXPECT_EQ(log.DataSegment().GetName(), MainName());
        // Only the data segment moves to the Local name. The lock keeps its Global one.
        EXPECT_EQ(log.LockName(), "Global\\" + MainName() + "Lk");
        EXPECT_FALSE(log.m_Logger.LoggingToDiskEnabled());
    }
}

TEST_F(SourceOpeningTest, CipherKeysAreSettingsOfTheSourceFile)
{
    WriteRemoteIni("EncryptionKeyA=ABCDEFGH\nEncryptionKeyB=abcdefgh\nEncryptionChainBlock=0011223344556677\n");
    SharedMemoryLogger<EncryptedMemoryLogger> log;
    EXPECT_TRUE(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(log));
    ASSERT_TRUE(log.m_Logger.IsAttached());
    // A fixed stamp, one microsecond after the epoch, so the entry doesn't depend on the clock.
    ASSERT_TRUE(log.m_Logger.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(1)), 0, 1, 0, "secret"));

    // Counted from the oldest of the 1000 slots, 0 is the oldest and 999 the newest, which is the
    // one entry just written.
    const auto unit = log.m_Logger.GetFormattedBufferFromRecord(log.m_Logger.GetEntryPtrByIndexFromOldest(999));
    // Deciphers the unit with the given settings. Anything but exactly one line gives "?", which
    // holds no "secret", so a unit that can't be read also meets the last check below.
    auto read = [&](const HVX::Logging::Sources::CipherSettings& settings) {
        const auto units = hvxtest::ReadUnitsWith(HVX::Logging::Sources::MakeSourceCipher(settings), unit.GetAddress(),
                                                  static_cast<std::size_t>(unit.GetSize()));
        return units.lines.size() == 1 ? units.lines[0] : std::string("?");
    };
    using HVX::Logging::Sources::MakeCipherSettings;
    // Only the end of the line is compared, which leaves out the stamp, type and thread before the
    // text.
    EXPECT_TRUE(read(MakeCipherSettings("ABCDEFGH", "abcdefgh", "")).ends_with(" secret\n"));
    // The counter-check: with settings other than those in the file the text must not come out, so
    // the entry was not stored in the clear.
    EXPECT_EQ(read(MakeCipherSettings("", "", "")).find("secret"), std::string::npos);
}
