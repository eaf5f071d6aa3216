// TavrinConsole --auto-feed with the simulated scanner library (its test variant, beside the
// console and named on LD_LIBRARY_PATH as well), run as a separate process in a temporary HOME
// with log names of the test's own.

#include "../simulator/SimulatorTestHome.h"
#include "TestSegments.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string ExtensionByContent(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char head[6] = {};
    in.read(head, sizeof head);
    const std::string h(head, static_cast<std::size_t>(in.gcount()));
    if (h.rfind("\xFF\xD8", 0) == 0) return ".jpg";
    if (h.rfind("BM", 0) == 0) return ".bmp";
    if (h.rfind("GIF87a", 0) == 0 || h.rfind("GIF89a", 0) == 0) return ".gif";
    return ".tif";
}

struct FeedRun {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    std::string out, err;
};

// HOME in home, the library found first in libraryFolder, the screen offscreen.
QProcessEnvironment ConsoleEnvironment(const simulatortest::SimulatorTestHome& home, const QString& libraryFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.Home()));
    env.insert("LD_LIBRARY_PATH", libraryFolder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The leak check at exit (sanitizer builds) stops every thread of the process with a tracer
    // that now and then crashes itself on this one, whose threads come from a library it has
    // just unloaded; the console's code is leak-checked in-process by console_tests.
    if (env.contains("ASAN_OPTIONS")) env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    return env;
}

// program --auto-feed items, killed when it has not ended within timeoutMs.
FeedRun RunConsole(const QString& program, const QProcessEnvironment& env, int items, int timeoutMs)
{
    QProcess console;
    console.setProcessEnvironment(env);
    console.setProgram(program);
    console.setArguments({"--auto-feed", QString::number(items)});
    console.start();
    FeedRun run;
    run.ended = console.waitForFinished(timeoutMs);
    if (!run.ended) {
        console.kill();
        console.waitForFinished();
    }
    run.status = console.exitStatus();
    run.exitCode = console.exitCode();
    run.out = console.readAllStandardOutput().toStdString();
    run.err = console.readAllStandardError().toStdString();
    return run;
}

// The console with the simulator, --auto-feed items, in home.
FeedRun AutoFeed(const simulatortest::SimulatorTestHome& home, int items)
{
    QProcessEnvironment env = ConsoleEnvironment(home, SIMULATOR_TEST_DIR);
    env.insert("HVX_TEST_ROOT", QString::fromStdString(home.Root()));
    env.insert("HVX_TEST_SEGMENT_SUFFIX", QString::fromStdString(home.Suffix()));
    return RunConsole(CONSOLE_EXECUTABLE, env, items, 60000);
}

} // namespace

TEST(AutoFeedEndToEndTest, FiveItemsLeaveThirtyFiveImagesAndTheSimulatorsEntriesInTheMainLog)
{
    simulatortest::SimulatorTestHome home;
    const FeedRun run = AutoFeed(home, 5);
    ASSERT_TRUE(run.ended) << "hung";
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Auto-feed: 5 items handled"), std::string::npos);
    EXPECT_NE(run.out.find("<-~TavrinDllClass returned"), std::string::npos) << "the library was unloaded";

    std::set<std::string> stems;
    for (const auto& entry : fs::directory_iterator(fs::path(home.Home()) / "ZeraImages")) {
        const fs::path name = entry.path().filename();
        EXPECT_EQ(name.extension().string(), ExtensionByContent(entry.path())) << name;
        EXPECT_GT(entry.file_size(), 100u) << name;
        stems.insert(name.stem().string());
    }
    std::set<std::string> expected;
    for (int item = 1; item <= 5; ++item)
        for (const char* part : {"FrontBitonal", "RearBitonal", "FrontGrayscale", "RearGrayscale", "FrontColor", "RearColor", "Front"})
            expected.insert(part + std::to_string(item));
    EXPECT_EQ(stems, expected);

    const auto texts = home.MainLogTexts();
    EXPECT_TRUE(simulatortest::AnyContains(texts, "item 5 in pocket"));
    EXPECT_TRUE(simulatortest::AnyContains(texts, "state 0 ShutDown"));
    EXPECT_TRUE(simulatortest::AnyContains(texts, " defect present.")) << "the console's findings (items 3 and 5)";
    EXPECT_GT(home.RemoteEntryCount(), 10u);
}

TEST(AutoFeedEndToEndTest, OneItemIsSummedUpInTheSingular)
{
    simulatortest::SimulatorTestHome home;
    const FeedRun run = AutoFeed(home, 1);
    ASSERT_TRUE(run.ended) << "hung";
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Auto-feed: 1 item handled\n"), std::string::npos) << run.out;
}

// The library beside the build's console is the test variant: a trial run with the tests'
// suffix and no log name in its settings writes the main and remote logs under the suffixed
// names, not the machine's "Tavrin" and "TRMemVw".
TEST(AutoFeedEndToEndTest, TheLibraryBesideTheConsoleKeepsToTheSuffixedNames)
{
    EXPECT_EQ(fs::path(CONSOLE_EXECUTABLE).parent_path(), fs::path(SIMULATOR_TEST_DIR));
    simulatortest::SimulatorTestHome home;
    std::ofstream(fs::path(home.Home()) / "Halvex/Logging/Tavrin/Tavrin.ini") << "[Logging]\nNumberOfRecords=2000\n";
    const std::string mainLog = "Tavrin" + home.Suffix();
    hvxtest::SegmentRemover remover;
    remover.AddLog(mainLog);
    const FeedRun run = AutoFeed(home, 2);
    ASSERT_TRUE(run.ended) << "hung";
    EXPECT_EQ(run.exitCode, 0) << run.err;

    HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> main;
    ASSERT_TRUE(main.Open(mainLog.c_str(), 2000, 256, decltype(main)::Global));
    bool itemTwo = false;
    for (std::uint32_t i = 0; i < main.m_Logger.GetRecordCount(); ++i) {
        if (!main.m_Logger.EntryHasData(i)) continue;
        const std::string text = main.m_Logger.GetEntryDataByIndexFromOldest(static_cast<std::int32_t>(i)).text;
        itemTwo = itemTwo || text.find("item 2 in pocket") != std::string::npos;
    }
    EXPECT_TRUE(itemTwo) << mainLog;
    EXPECT_GT(home.RemoteEntryCount(), 5u);
}

// A copy of the console in a folder of its own, beside no library, a file that is not a library
// or a library without the scanner's entry points: the run says why and ends with status 1 at
// once, instead of staying in its event loop or waiting for events that cannot come.
TEST(AutoFeedEndToEndTest, WithoutAUsableLibraryTheRunEndsWithStatusOneAndSaysWhy)
{
    enum class Beside { Nothing,
                        NotALibrary,
                        NoEntryPoints };
    const struct {
        Beside beside;
        const char* message;
    } cases[] = {
        // The loader's reason, naming the file.
        {Beside::Nothing, "the scanner library could not be loaded (libTavrin.so: cannot open shared object file"},
        {Beside::NotALibrary, "the scanner library could not be loaded (" /* the path */},
        {Beside::NoEntryPoints, "the scanner library lacks Tavrin_SetMsgHandler, Tavrin_GetState, Tavrin_StartUp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.beside));
        simulatortest::SimulatorTestHome home;
        const fs::path alone = fs::path(home.Root()) / "console-alone";
        fs::create_directories(alone);
        fs::copy_file(CONSOLE_EXECUTABLE, alone / "TavrinConsole");
        if (c.beside == Beside::NotALibrary) std::ofstream(alone / "libTavrin.so") << "not a shared library\n";
        if (c.beside == Beside::NoEntryPoints) fs::copy_file(EMPTY_LIBRARY, alone / "libTavrin.so");
        // Named on the search path as well as found through the run-time path: under ASan the
        // loader is called from the sanitizer's runtime, whose own run-time path is searched.
        const FeedRun run = RunConsole(QString::fromStdString((alone / "TavrinConsole").string()),
                                       ConsoleEnvironment(home, QString::fromStdString(alone.string())), 2, 5000);
        ASSERT_TRUE(run.ended) << "the run did not end after its message";
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 1);
        const std::string& err = run.err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        if (c.beside == Beside::NotALibrary) {
            EXPECT_NE(err.find((alone / "libTavrin.so").string() + ": "), std::string::npos) << err;
        }
    }
}
