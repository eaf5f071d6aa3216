/*
 * Drives ZeraWindowController with a fake view and a real TavrinDllClass bound to the scripted
 * scanner library. Tests script the library's answers, then either call the controller as the
 * window would or raise an event through the library's handler. What comes back is checked on two
 * sides: the fields of the fake view and the list of calls the library recorded. Both the test and
 * the controller open the same library path, so they share one script, and that script outlives a
 * single test unless it is reset. The test without the fixture covers a library that is absent or
 * exports none of the expected names.
 */
#include "TavrinConsole/ZeraWindowController.h"
#include "TavrinConsole/TavrinCallBack.h"

#include "FakeConsoleView.h"
#include "QtTestApp.h"
#include "TestLibrary.h"
#include "TestSegments.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <sstream>
#include <thread>

using HVX::TavrinConsole::globalTavrinCallBack;
using HVX::TavrinConsole::TavrinDllClass;
using HVX::TavrinConsole::ZeraWindowController;

using namespace HVX::TavrinConsole;
using consoletest::FakeConsoleView;
using consoletest::LibraryDir;
using B = StateButton;

namespace {

// Turns the library's call log into one entry per line. The newline that ends the last call adds
// no empty entry, and an empty log gives an empty vector, so tests can compare whole lists.
std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps the matching calls in their recorded order. Searching backwards from position 0 can match
// only at the start of a call, so a prefix that turns up inside a path or text does not count.
// Callers end the prefix with a blank to match the complete call name.
std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> matching;
    for (const auto& c : calls)
        if (c.rfind(prefix, 0) == 0) matching.push_back(c);
    return matching;
}

// Yields real encoded bytes held in memory, so the controller has something it can decode. The
// format is the name of a Qt image writer, such as JPG.
QByteArray EncodedImage(const char* format)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Members are destroyed in reverse order, so the controller goes first, while the view, the log
// and the temporary home it was given still exist. The library handle is declared first and closes
// last, which keeps the resolved hook pointers valid throughout.
class ZeraWindowControllerTest : public ::testing::Test {
protected:
    ZeraWindowControllerTest() : m_Lib("scripted")
    {
        consoletest::EnsureQtApp();
        // The script is a global inside the loaded library and may still hold an earlier test's
        // answers. The reset also drops the event handler, so it has to run before the controller
        // is set up; afterwards raise would reach nobody.
        m_Lib.Get<void (*)()>("Script_Reset")();
        setState = m_Lib.Get<void (*)(long, const char*)>("Script_SetState");
        raise = m_Lib.Get<void (*)(long long, unsigned long long)>("Script_Raise");
        setImage = m_Lib.Get<void (*)(long, long, const unsigned char*, long)>("Script_SetImage");
        setFailure = m_Lib.Get<void (*)(long, long, long, const char*)>("Script_SetFailure");
        m_Controller = std::make_unique<ZeraWindowController>(
            m_View, std::make_unique<TavrinDllClass>(LibraryDir("scripted").c_str(), m_Log));
        // Images are saved below this directory, so it is set before any event can arrive and the
        // tests write only into the temporary home.
        m_Controller->SetHomeDirectory(m_Home.Str());
        m_Controller->AwakeFromNib();
        // Forgets the calls made while loading, so that each test's expected list starts with its
        // own first action.
        m_Lib.Get<void (*)()>("Script_ClearCalls")();
    }

    // The library reuses one buffer for the joined log; splitting it at once gives the test a copy
    // that later calls cannot change.
    std::vector<std::string> Calls() const { return SplitLines(m_Lib.Get<const char* (*)()>("Script_Calls")()); }
    void ClearCalls() const { m_Lib.Get<void (*)()>("Script_ClearCalls")(); }
    // The event carries no state itself. The script has to be changed first, because the
    // controller reads number and text back from the library while it handles event 0.
    void NewState(long state, const char* text)
    {
        setState(state, text);
        raise(0, 0);
    }

    consoletest::TestLibrary m_Lib;
    void (*setState)(long, const char*) = nullptr;
    void (*raise)(long long, unsigned long long) = nullptr;
    void (*setImage)(long, long, const unsigned char*, long) = nullptr;
    void (*setFailure)(long, long, long, const char*) = nullptr;
    hvxtest::TempDir m_Home;
    std::ostringstream m_Log;
    FakeConsoleView m_View;
    std::unique_ptr<ZeraWindowController> m_Controller;
};

} // namespace

TEST_F(ZeraWindowControllerTest, ButtonsFollowEachNewState)
{
    EXPECT_EQ(m_View.m_Enabled, (std::set<B>{B::StartUp})) << "after loading, whatever the state";

    // The steps run on one controller, so each also proves that the buttons of the step before are
    // switched off: going from state 4 to 5 must take away three buttons and leave only
    // StopFeeding.
    const struct {
        long state;
        const char* text;
        std::set<B> enabled;
    } steps[] = {
        {2, "StartedUp", {B::EnableOptions, B::ShutDown}},
        {4, "OptionsEnabled", {B::StartFeeding, B::ShutDown, B::PrepareToChangeOptions}},
        {5, "Feeding", {B::StopFeeding}},
        {3, "EnablingOptions", {}},
        {0, "ShutDown", {B::StartUp}},
        {-1, "", {}},
    };
    for (const auto& step : steps) {
        NewState(step.state, step.text);
        EXPECT_EQ(m_View.m_Enabled, step.enabled) << step.state;
        EXPECT_EQ(m_View.m_StateText, step.text);
        EXPECT_EQ(m_Controller->IsButtonEnabled(B::StopFeeding), step.enabled.count(B::StopFeeding) == 1);
    }
}

// The count field is free text: "12.9" is cut to 12 and "many" becomes 0. With two radios set the
// source sent is 2, not the 3 that CardScan alone gives. An empty endorsement is still sent, which
// clears whatever text the library held from the start before.
TEST_F(ZeraWindowControllerTest, StartFeedingSendsTheEndorsementFirst)
{
    m_View.m_Endorse = "ABC";
    m_View.m_FeedCount = "12.9";
    m_View.m_Radios = {FeedRadio::ManualDrop, FeedRadio::CardScan};
    m_Controller->FeedType();
    m_Controller->StartFeedingTavrin();
    m_View.m_FeedCount = "many";
    m_View.m_Endorse = "";
    m_Controller->StartFeedingTavrin();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetFixedEndorseText 1 1 ABC", "StartFeeding 2 12",
                                                 "SetFixedEndorseText 1 1 ", "StartFeeding 2 0"}));
}

// Event 19 asks for an endorsement, and its data picks the prefix put before the text of the view.
// Values 1 to 5 have one each; 7 has none, so the text goes out bare. Every request is answered by
// exactly one call.
TEST_F(ZeraWindowControllerTest, EndorsementRequestsCarryTheirPrefix)
{
    m_View.m_Endorse = "ABC";
    for (unsigned long long data : {1ULL, 2ULL, 3ULL, 4ULL, 5ULL, 7ULL}) raise(19, data);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "SetFixedEndorseText 1 1 OEM-Batch: ABC", "SetFixedEndorseText 1 1 CurrentItem: ABC",
                           "SetFixedEndorseText 1 1 NextItem: ABC", "SetFixedEndorseText 1 1 NextItemEarly: ABC",
                           "SetFixedEndorseText 1 1 NextItemLate: ABC", "SetFixedEndorseText 1 1 ABC"}));
}

TEST_F(ZeraWindowControllerTest, EventsFromAnotherThreadAreHandledOnTheMainThreadWhileTheSenderWaits)
{
    setState(4, "OptionsEnabled");
    std::atomic<bool> done{false};
    int updatesSeenBySender = -1;
    // The sender blocks inside raise until the main thread has handled the event, so the main
    // thread has to keep processing events. Joining straight away would leave both threads waiting
    // for each other. The done flag is atomic because it is polled meanwhile; the plain int is
    // read only after the join.
    std::thread library([&] {
        raise(0, 0);
        updatesSeenBySender = m_View.m_StateUpdates; // the hop has handled the event by now
        for (long long code : {2LL, 6LL, 13LL, 99LL}) raise(code, 5);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    library.join();

    EXPECT_EQ(updatesSeenBySender, 1);
    EXPECT_EQ(m_View.m_StateThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(m_View.m_StateText, "OptionsEnabled");
    EXPECT_EQ(m_View.m_Enabled, (std::set<B>{B::StartFeeding, B::ShutDown, B::PrepareToChangeOptions}));
    EXPECT_EQ(m_View.m_StateUpdates, 1) << "codes 2, 6, 13 and others change nothing";
    // Reading the state leaves no entry in the log, so an empty list shows that none of these
    // events sent the scanner a command.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ZeraWindowControllerTest, ClosingIsRefusedUntilTheScannerIsShutDown)
{
    // No event is raised here, so the controller has not been told of the change. That the alert
    // quotes OptionsEnabled shows that it asks the library at the moment of closing.
    setState(4, "OptionsEnabled");
    EXPECT_FALSE(m_Controller->WindowShouldClose());
    ASSERT_EQ(m_View.m_Alerts.size(), 1u);
    EXPECT_EQ(m_View.m_Alerts[0], "Tavrin needs to be ShutDown before exiting.\n Current State is\n [OptionsEnabled].");
    EXPECT_NE(m_Controller->Tavrin(), nullptr);

    setState(0, "ShutDown");
    EXPECT_TRUE(m_Controller->WindowShouldClose());
    // Closing gives up the binding, which is why Tavrin() turns null and DLLShutDown is recorded.
    // The log can still be read because the fixture holds its own handle on the library.
    m_Controller->WindowWillClose();
    EXPECT_EQ(m_Controller->Tavrin(), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DLLShutDown"}));
    EXPECT_EQ(m_View.m_Alerts.size(), 1u);
}

TEST(ZeraWindowControllerNoLibraryTest, WithoutLibraryOrEntryPointsNothingHappensAndClosingIsAllowed)
{
    consoletest::EnsureQtApp();
    const struct {
        std::string directory;
        const char* startUpError;
    } cases[] = {
        {"/nonexistent", "Error: StartUp[Dll not loaded.]"},
        {LibraryDir("empty"), "Error: StartUp[Method not loaded.]"},
    };
    for (const auto& c : cases) {
        std::ostringstream log;
        FakeConsoleView view;
        hvxtest::TempDir home;
        ZeraWindowController controller(view, std::make_unique<TavrinDllClass>(c.directory.c_str(), log));
        controller.SetHomeDirectory(home.Str());
        controller.AwakeFromNib();
        controller.StartUpTavrin();
        // There is no library to raise events here, so the callbacks are called directly. They
        // have to cope without an item, texts or images to fetch.
        controller.CBTavrinItemInPocket(1);
        controller.CBTavrinNewState(0);
        EXPECT_EQ(view.m_Enabled, (std::set<B>{})) << "state -1 offers nothing";
        EXPECT_NE(log.str().find(c.startUpError), std::string::npos) << c.directory;
        EXPECT_TRUE(view.m_Images.empty());
        EXPECT_TRUE(view.m_Micr.isEmpty());
        EXPECT_TRUE(controller.WindowShouldClose());
        EXPECT_TRUE(view.m_Alerts.empty());
    }
}

// One item carries a different kind of image answer in each slot: decodable, undecodable, an
// absurd count, a zero count and a null address. The view and the file name judge them separately,
// so an image may be left undisplayed and still be saved under a fitting extension.
TEST_F(ZeraWindowControllerTest, ItemInPocketLogsFindingsShowsTextsAndImagesAndSavesSevenFiles)
{
    const QByteArray jpeg = EncodedImage("JPG");
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(10, '\0');
    static const unsigned char littleTiff[] = {'I', 'I', 42, 0, 0, 0, 0, 8};
    static const unsigned char bmpHead[] = {'B', 'M', 0, 0, 0, 0, 0, 0};
    static const unsigned char oneByte[] = {0xFF};
    setImage(0, 0, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size());
    setImage(1, 0, oneByte, 1);
    setImage(0, 1, littleTiff, sizeof littleTiff);
    setImage(1, 1, bmpHead, LONG_MAX); // a count nobody should believe
    setImage(0, 2, oneByte, 0);        // no image: the view keeps the old one
    setImage(1, 2, reinterpret_cast<const unsigned char*>(gif.constData()), gif.size());
    setImage(0, 3, nullptr, LONG_MAX);
    // Streaks is scripted first but logged second: the log follows the order of the queries, and
    // test 2 is asked before test 5.
    setFailure(1, 1, 5, "Streaks");
    setFailure(0, 0, 2, "Skew");
    m_Lib.Get<void (*)(const char*, const char*)>("Script_SetTexts")("T0210T 123U", "ALICE 12.50");
    // Its size differs from that of the encoded 40 by 20 image, so a slot that still equals it was
    // certainly not replaced.
    const QImage old(8, 8, QImage::Format_RGB32);
    m_View.m_Images[ImageSlot::FrontColor] = old;
    m_View.m_Images[ImageSlot::RearGrayscale] = old;

    raise(14, 17);

    const auto calls = Calls();
    const auto queries = CallsStartingWith(calls, "IQAGetTestResultValue ");
    // 14 tests times 2 sides times 2 indexes make 56. The test number changes slowest and the
    // index fastest, so side 1, index 1 of test 14 is at 13 * 4 + 3 = 55.
    ASSERT_EQ(queries.size(), 56u);
    EXPECT_EQ(queries[0], "IQAGetTestResultValue 0 0 1 1");
    EXPECT_EQ(queries[1], "IQAGetTestResultValue 0 1 1 1");
    EXPECT_EQ(queries[2], "IQAGetTestResultValue 1 0 1 1");
    EXPECT_EQ(queries[4], "IQAGetTestResultValue 0 0 2 1");
    EXPECT_EQ(queries[55], "IQAGetTestResultValue 1 1 14 1");
    EXPECT_EQ(calls.front(), "IQAAnyTestFailed");
    EXPECT_EQ(CallsStartingWith(calls, "WriteLogDebugMessage "),
              (std::vector<std::string>{"WriteLogDebugMessage Front Skew defect present.",
                                        "WriteLogDebugMessage Rear Streaks defect present."}));

    EXPECT_EQ(m_View.m_Micr, "T0210T 123U");
    EXPECT_EQ(m_View.m_Ocr, "ALICE 12.50");
    EXPECT_FALSE(m_View.m_Images.at(ImageSlot::FrontBitonal).isNull()) << "decoded";
    // The entry has to exist and hold a null image. This differs from a zero or absurd count,
    // where the old image stays.
    EXPECT_TRUE(m_View.m_Images.at(ImageSlot::RearBitonal).isNull()) << "undecodable bytes empty the view";
    EXPECT_EQ(m_View.m_Images.at(ImageSlot::FrontColor), old);
    EXPECT_EQ(m_View.m_Images.at(ImageSlot::RearGrayscale), old);

    const std::string dir = m_Home.Str() + "/ZeraImages/";
    // The scripted library writes no files, so the folder can only have been made by the
    // controller.
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // A name is made of the slot, the event's data (17) and an extension taken from the first
    // bytes. Bytes that are too few or absent give tif, and the save is requested even then.
    EXPECT_EQ(CallsStartingWith(calls, "SaveImageToFile "),
              (std::vector<std::string>{
                  "SaveImageToFile 0 0 " + dir + "FrontBitonal17.jpg", "SaveImageToFile 1 0 " + dir + "RearBitonal17.tif",
                  "SaveImageToFile 0 1 " + dir + "FrontGrayscale17.tif", "SaveImageToFile 1 1 " + dir + "RearGrayscale17.bmp",
                  "SaveImageToFile 0 2 " + dir + "FrontColor17.tif", "SaveImageToFile 1 2 " + dir + "RearColor17.gif",
                  "SaveImageToFile 0 3 " + dir + "Front17.tif"}));

    // A second item without failures: still 56 queries, nothing logged; the folder exists already.
    m_Lib.Get<void (*)()>("Script_Reset")();
    // The reset above wiped the handler together with the images and failures. Without registering
    // it again, raising event 14 would do nothing.
    m_Controller->Tavrin()->SetMsgHandler(globalTavrinCallBack);
    static const unsigned char bigTiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8};
    static const unsigned char shortGif[] = {'G', 'I', 'F', '8', '9', 'a', 1};
    setImage(1, 0, bigTiff, sizeof bigTiff);
    setImage(1, 2, shortGif, sizeof shortGif);
    ClearCalls();
    raise(14, 18);
    EXPECT_EQ(CallsStartingWith(Calls(), "IQAGetTestResultValue ").size(), 56u);
    EXPECT_TRUE(CallsStartingWith(Calls(), "WriteLogDebugMessage ").empty());
    const auto saves = CallsStartingWith(Calls(), "SaveImageToFile ");
    ASSERT_EQ(saves.size(), 7u);
    EXPECT_EQ(saves[1], "SaveImageToFile 1 0 " + dir + "RearBitonal18.tif");
    EXPECT_EQ(saves[5], "SaveImageToFile 1 2 " + dir + "RearColor18.tif") << "a GIF shorter than 8 bytes";
    EXPECT_FALSE(m_View.m_Images.at(ImageSlot::FrontBitonal).isNull()) << "missing image keeps the old one";
}
