#include "TavrinConsole/TavrinDllClass.h"

#include "TestLibrary.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using HVX::TavrinConsole::TavrinDllClass;

using consoletest::LibraryDir;
using consoletest::Lines;
using Log = std::vector<std::string>;

// A null directory counts as an empty one, and neither adds a separator, which would turn the name
// into a path from the root.
TEST(TavrinDllClassTest, LibraryPathAddsOneSeparator)
{
    EXPECT_EQ(TavrinDllClass::LibraryPath(""), "libTavrin.so");
    EXPECT_EQ(TavrinDllClass::LibraryPath(nullptr), "libTavrin.so");
    EXPECT_EQ(TavrinDllClass::LibraryPath("/opt/scan"), "/opt/scan/libTavrin.so");
    EXPECT_EQ(TavrinDllClass::LibraryPath("/opt/scan/"), "/opt/scan/libTavrin.so");
}

TEST(TavrinDllClassTest, MissingLibraryGivesDefaultsAfterOneErrorLineEach)
{
    std::ostringstream out;
    TavrinDllClass tavrin("/nonexistent-directory", out);
    EXPECT_FALSE(tavrin.ApiLoaded());
    // Each nested call indents its lines by two more spaces, while error lines start at the margin
    // at any depth.
    EXPECT_EQ(Lines(out), (Log{"->TavrinDllClass called", "  ->Initialize called", "Error loading Tavrin Library",
                               "  <-Initialize returned", "<-TavrinDllClass returned"}));

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // The default is not a failure value everywhere: SetTargetLogicalPocket answers true even with
    // no library.
    const Case cases[] = {
        {"GetState", [&] { EXPECT_EQ(tavrin.GetState(), -1); }},
        {"GetItemID", [&] { EXPECT_EQ(tavrin.GetItemID(), 0); }},
        {"GetStateString", [&] { EXPECT_EQ(tavrin.GetStateString(), ""); }},
        {"StartUp", [&] { EXPECT_FALSE(tavrin.StartUp()); }},
        {"SetTargetLogicalPocket", [&] { EXPECT_TRUE(tavrin.SetTargetLogicalPocket(1)); }},
        {"SetDriverOptionFileName", [&] { EXPECT_FALSE(tavrin.SetDriverOptionFileName("x")); }},
        {"GetImageAddress", [&] { EXPECT_EQ(tavrin.GetImageAddress(0, 0), nullptr); }},
    };
    for (const auto& c : cases) {
        out.str("");
        c.call();
        const std::string name = c.name;
        EXPECT_EQ(Lines(out), (Log{"->" + name + " called", "Error: " + name + "[Dll not loaded.]", "<-" + name + " returned"}));
    }
    // The padding is shared by all loggers, so a call that failed to restore it would shift the
    // lines of every later log.
    EXPECT_EQ(TavrinDllClass::CallLogger::padding, 0);
}

TEST(TavrinDllClassTest, LibraryWithoutStartUpLogsEightLinesInOrder)
{
    // Declared outside the block, so the stream outlives the binding and still holds the
    // destructor's lines for the last check.
    std::ostringstream out;
    {
        TavrinDllClass tavrin(LibraryDir("nostartup").c_str(), out);
        EXPECT_TRUE(tavrin.ApiLoaded());
        EXPECT_EQ(Lines(out), (Log{"->TavrinDllClass called", "  ->Initialize called", "Loading Tavrin Methods.",
                                   "    ->DLLStartUp called", "Error: DLLStartUp[Method not loaded.]",
                                   "    <-DLLStartUp returned", "  <-Initialize returned", "<-TavrinDllClass returned"}));
        // The library's own answer of 7 shows that a missing DLLStartUp does not keep the other
        // entry points from working.
        EXPECT_EQ(tavrin.GetState(), 7);

        out.str("");
        // With a library already loaded, a second Initialize neither loads again nor repeats
        // DLLStartUp; it logs just its entry and return.
        tavrin.Initialize(LibraryDir("nostartup").c_str());
        EXPECT_EQ(Lines(out), (Log{"->Initialize called", "<-Initialize returned"}));
        out.str("");
    }
    EXPECT_EQ(Lines(out), (Log{"->~TavrinDllClass called", "  ->DLLShutDown called", "Error: DLLShutDown[Method not loaded.]",
                               "  <-DLLShutDown returned", "<-~TavrinDllClass returned"}));
}

TEST(TavrinDllClassTest, LibraryWithoutEntryPointsGivesDefaultsAndNamesEachMissingMethod)
{
    std::ostringstream out;
    TavrinDllClass tavrin(LibraryDir("empty").c_str(), out);
    ASSERT_TRUE(tavrin.ApiLoaded());
    // Drops the lines from loading, so the counts below cover only the calls made here.
    out.str("");

    EXPECT_EQ(tavrin.GetState(), -1);
    EXPECT_EQ(tavrin.GetItemsRequested(), -1);
    EXPECT_EQ(tavrin.GetImageByteCount(0, 0), 0);
    EXPECT_EQ(tavrin.GetImageAddress(0, 0), nullptr);
    EXPECT_EQ(tavrin.GetMicrText(1), "");
    EXPECT_FALSE(tavrin.StartFeeding(0, 5));
    EXPECT_TRUE(tavrin.SetTargetLogicalPocket(2));
    EXPECT_FALSE(tavrin.SetDriverOptionFileName("a.ini"));
    EXPECT_EQ(tavrin.GetImageBase64(0, 0), "");
    const Log lines = Lines(out);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error: StartFeeding[Method not loaded.]"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error: GetImageBase64:GetImageBase64()[Method not loaded.]"), 1);
    EXPECT_EQ(lines.back(), "<-GetImageBase64 returned");
}

TEST(TavrinDllClassTest, ResultConventionsFollowTheLibrarysAnswers)
{
    std::ostringstream out;
    TavrinDllClass tavrin(LibraryDir("quirks").c_str(), out);
    consoletest::TestLibrary lib("quirks");
    const auto lastDisable = lib.Get<long (*)()>("Test_LastDisableEvents");

    // The library answers 3 here, and only a status of 0 counts as success.
    EXPECT_FALSE(tavrin.StartUp()) << "non-zero status";
    // The library returns 0 to both file name setters, yet the driver one reports false and the
    // generic one true.
    EXPECT_FALSE(tavrin.SetDriverOptionFileName("d.ini")) << "inverted: 0 means false";
    EXPECT_TRUE(tavrin.SetGenericOptionFileName("g.ini"));
    // The test library returns the pocket number as its status, so 0 reads as success and 4 as
    // failure.
    EXPECT_TRUE(tavrin.SetTargetLogicalPocket(0));
    EXPECT_FALSE(tavrin.SetTargetLogicalPocket(4));
    EXPECT_EQ(tavrin.GetState(), -1) << "an untouched value keeps its preset";
    EXPECT_EQ(tavrin.GetItemID(), 42);

    // The flag is narrowed before it is passed on: 2 reaches the library as 0, and 1 as 1.
    EXPECT_TRUE(tavrin.DisableEvents(2));
    EXPECT_EQ(lastDisable(), 0);
    tavrin.DisableEvents(1);
    EXPECT_EQ(lastDisable(), 1);

    EXPECT_EQ(tavrin.GetStateString(), "");
    // The library fills the whole buffer and writes no terminator, so the binding itself must end
    // the text at the buffer size.
    EXPECT_EQ(tavrin.GetVersion(), std::string(TavrinDllClass::kTextBufferSize, 'v'));
}

TEST(TavrinDllClassTest, Base64BufferIsSizedFromTheByteCountAndAbsurdCountsAreRefused)
{
    std::ostringstream out;
    TavrinDllClass tavrin(LibraryDir("quirks").c_str(), out);
    consoletest::TestLibrary lib("quirks");
    const auto lastSize = lib.Get<long (*)()>("Test_LastBase64Size");

    EXPECT_EQ(tavrin.GetImageBase64(0, 0), "QUJD");
    // For 100 bytes this is 2 * 2 = 4 for line breaks, 34 * 4 = 136 for the encoded text and 1 for
    // the terminator, 141 in all.
    EXPECT_EQ(lastSize(), (100 + 71) / 72 * 2 + (100 + 2) / 3 * 4 + 1);

    EXPECT_EQ(tavrin.GetImageBase64(1, 0), "") << "LONG_MAX bytes";
    EXPECT_EQ(tavrin.GetImageBase64(2, 0), "") << "negative count";
    // The size recorded for side 0 is still there, so the bad counts were turned down before any
    // buffer was passed.
    EXPECT_EQ(lastSize(), 141) << "the entry point was not called again";
}
