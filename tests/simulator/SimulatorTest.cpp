/*
 * Drives the simulated scanner library through the TavrinDllClass binding and checks its states,
 * events, item data, refusals and log entries. The library raises events on a thread of its own;
 * Handler passes them through g_Recorder to a Recorder, which holds that thread until the test's
 * thread has served the event in WaitFor. The handler has to be set before StartUp, and WalkTo4
 * has to run before feeding. The recorder is closed before the binding is destroyed, since a
 * library thread still waiting in Handle could not be stopped. Two tests work without the fixture,
 * on the bare exports and on the log notices.
 */
#include "TavrinConsole/TavrinDllClass.h"

#include "SimulatorTestHome.h"
#include "TestSegments.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using HVX::TavrinConsole::TavrinDllClass;

namespace {

// Before any test loads the library: a home and log names of this process's own.
simulatortest::SimulatorTestHome& TestHome()
{
    // Built on first use, so it exists when the initializer below calls for it, whatever the order
    // of the other globals.
    static simulatortest::SimulatorTestHome home;
    return home;
}
// The value itself is not needed: initializing it runs ApplyToThisProcess before the tests start.
const bool g_HomeApplied = [] {
    TestHome().ApplyToThisProcess();
    return true;
}();

// The routing number of a code line ("T<9 digits>T ..."): one that belongs to no bank (reserved,
// starting 00) and still passes the 3-7-1 checksum.
bool HasReservedRoutingNumber(const std::string& codeLine)
{
    // "T", nine digits and "T" make 11 characters. The length is tested first because the other
    // two tests index up to 10.
    if (codeLine.size() < 11 || codeLine[0] != 'T' || codeLine[10] != 'T') return false;
    static constexpr int weights[] = {3, 7, 1, 3, 7, 1, 3, 7, 1};
    // The weighted digits have to add up to a multiple of 10. For 001234561 that is 1 + 6 + 21 + 4
    // + 15 + 42 + 1 = 90, which passes.
    int sum = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        const char digit = codeLine[1 + i];
        if (digit < '0' || digit > '9') return false;
        sum += weights[i] * (digit - '0');
    }
    return codeLine.compare(1, 2, "00") == 0 && sum % 10 == 0;
}

// Code 0 reports a change of state, 14 an item with its number as data. The state is 0 when Handle
// makes the event and is filled in on the test's thread before the event is recorded.
struct Event {
    long long code;
    unsigned long long data;
    long state;
    bool onCallerThread;
};

// Hands each event from the library's thread to the test's thread and waits until it has been
// handled there, as the console does: the binding is only ever called on the test's thread.
struct Recorder {
    // Guards events, pending and closed. The one condition variable serves both directions, so
    // each change wakes all waiters and each waiter tests its own condition.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    // A single place for the event being handed over. It stays filled until the test's thread has
    // finished with it, which keeps events in order and one at a time.
    std::optional<Event> pending;
    bool closed = false;
    std::thread::id callerThread;
    TavrinDllClass* tavrin = nullptr;
    std::function<void(const Event&)> onEvent;

    // On the library's thread.
    void Handle(long long code, unsigned long long data)
    {
        std::unique_lock lock(mutex);
        // Waits for the place to be empty, so an event not yet served is not overwritten.
        changed.wait(lock, [&] { return closed || !pending; });
        if (closed) return;
        pending = Event{code, data, 0, std::this_thread::get_id() == callerThread};
        changed.notify_all();
        // Holds the library's thread until the event is served. This is what keeps an item current
        // while onEvent asks for its images and texts.
        changed.wait(lock, [&] { return closed || !pending; });
    }

    // On the test's thread: serves events until done holds (false after 20 s).
    bool WaitFor(const std::function<bool(const std::vector<Event>&)>& done)
    {
        // One deadline for the whole call, not 20 seconds for each event.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::unique_lock lock(mutex);
        // Tested before waiting, over all events since the test began. A condition that already
        // holds returns at once, which is why callers must count a state they have seen before.
        while (!done(events)) {
            if (!changed.wait_until(lock, deadline, [&] { return pending.has_value(); })) return false;
            Event e = *pending;
            // The lock is dropped while the binding and onEvent run, since they may take long or
            // call back into the library. The pending event cannot change meanwhile: Handle waits
            // until it is reset.
            lock.unlock();
            // Asked while the library's thread is still held, so this is the state that belongs to
            // the event and not a later one.
            e.state = tavrin->GetState();
            if (onEvent) onEvent(e);
            lock.lock();
            // Recorded only after onEvent has run, so when done holds, the effects of the callback
            // are complete too.
            events.push_back(e);
            pending.reset();
            changed.notify_all();
        }
        return true;
    }

    // Lets a waiting library thread go; later events are dropped.
    void Close()
    {
        std::lock_guard lock(mutex);
        // Both waits in Handle test this flag, so the library's thread leaves whether it was
        // waiting for the place or for its event to be served.
        closed = true;
        changed.notify_all();
    }
};
// The library takes a plain function without a context argument, so Handler finds the current
// test's recorder here. SetUp sets it and TearDown clears it.
Recorder* g_Recorder = nullptr;

void Handler(long long code, unsigned long long data) { g_Recorder->Handle(code, data); }

// Only code 0 counts, because item events carry a state as well. State 4 comes once after
// EnableOptions and again when a run ends, so tests that feed wait for it with times 2.
bool StateReached(const std::vector<Event>& events, long state, std::size_t times = 1)
{
    std::size_t seen = 0;
    for (const auto& e : events) seen += e.code == 0 && e.state == state;
    return seen >= times;
}

std::vector<long> StatesSeen(const std::vector<Event>& events)
{
    std::vector<long> states;
    for (const auto& e : events)
        if (e.code == 0) states.push_back(e.state);
    return states;
}

// Binary mode keeps the bytes as they are for comparing images. A file that cannot be opened gives
// an empty string, which then fails the comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Recorder.callerThread = std::this_thread::get_id();
        // Set before SetMsgHandler, because Handler dereferences it without a test.
        g_Recorder = &m_Recorder;
        m_Tavrin = std::make_unique<TavrinDllClass>(SIMULATOR_DIR, m_Log);
        ASSERT_TRUE(m_Tavrin->ApiLoaded());
        m_Recorder.tavrin = m_Tavrin.get();
        ASSERT_TRUE(m_Tavrin->SetMsgHandler(Handler));
    }
    void TearDown() override
    {
        // Nobody serves events any more at this point. Without closing first, the library's thread
        // could wait in Handle while the shutdown waits for that thread.
        m_Recorder.Close();
        m_Tavrin.reset(); // DLLShutDown stops the library's thread
        g_Recorder = nullptr;
    }

    // Waits for state 2 before enabling the options, since EnableOptions is refused in state 0 and
    // the start goes on after StartUp has returned. It leaves one state 4 among the recorded
    // events.
    void WalkTo4()
    {
        ASSERT_TRUE(m_Tavrin->StartUp());
        ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 2); }));
        ASSERT_TRUE(m_Tavrin->EnableOptions());
        ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 4); }));
    }

    std::ostringstream m_Log;
    Recorder m_Recorder;
    // Declared last and so destroyed first: the binding refers to the log stream, and its library
    // calls into the recorder.
    std::unique_ptr<TavrinDllClass> m_Tavrin;
};

} // namespace

TEST(SimulatorExportsTest, ExportsEveryEntryPointAndNothingBeforeStartUpWorks)
{
    void* library = ::dlopen((std::string(SIMULATOR_DIR) + "/libTavrin.so").c_str(), RTLD_LAZY);
    ASSERT_NE(library, nullptr);
    // The names come from the header's own list of entry points, so an entry added there is
    // checked here without a change to the test.
    const char* names[] = {
#define NAME(n) "Tavrin_" #n,
        TAVRIN_ENTRY_POINTS(NAME)
#undef NAME
    };
    for (const char* name : names) EXPECT_NE(::dlsym(library, name), nullptr) << name;
    EXPECT_EQ(::dlsym(library, "EncodeJpeg"), nullptr) << "internal names stay inside";

    // The function types are taken from the header's declarations without calling or linking to
    // them; the addresses come from dlsym.
    auto startUp = reinterpret_cast<decltype(&Tavrin_StartUp)>(::dlsym(library, "Tavrin_StartUp"));
    auto getState = reinterpret_cast<decltype(&Tavrin_GetState)>(::dlsym(library, "Tavrin_GetState"));
    // A value no state has, to show that the failing call leaves its output untouched.
    long state = 99;
    EXPECT_NE(startUp(), 0);
    EXPECT_NE(getState(&state), 0);
    EXPECT_EQ(state, 99);
    ::dlclose(library);
}

TEST_F(SimulatorTest, WalksThroughItsStatesRaisingEventsOnItsOwnThread)
{
    WalkTo4();
    ASSERT_TRUE(m_Tavrin->SetFixedEndorseText(1, 1, "CurrentItem: SIM"));
    ASSERT_TRUE(m_Tavrin->StartFeeding(0, 3));
    ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 4, 2); }));
    ASSERT_TRUE(m_Tavrin->ShutDown());
    ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 0); }));

    std::lock_guard lock(m_Recorder.mutex);
    // StartUp gives 1 and 2, EnableOptions 3 and 4, the run 5 and back to 4, ShutDown 6 and 0.
    EXPECT_EQ(StatesSeen(m_Recorder.events), (std::vector<long>{1, 2, 3, 4, 5, 4, 6, 0}));
    std::vector<std::pair<long long, unsigned long long>> items;
    for (const auto& e : m_Recorder.events) {
        EXPECT_FALSE(e.onCallerThread);
        if (e.code != 0) items.emplace_back(e.code, e.data);
    }
    // Each item raises code 19 with data 2 and then code 14 with its number, counted from 1.
    EXPECT_EQ(items, (std::vector<std::pair<long long, unsigned long long>>{{19, 2}, {14, 1}, {19, 2}, {14, 2}, {19, 2}, {14, 3}}));
    EXPECT_EQ(m_Tavrin->GetStateString(), "ShutDown");
    EXPECT_EQ(m_Tavrin->GetItemsFed(), 3);
}

TEST_F(SimulatorTest, ItemDataIsThereWhileTheItemEventIsHandled)
{
    hvxtest::TempDir dir;
    std::set<std::string> signatures;
    // Gathered in flags over all images and checked once after the run.
    bool savedMatches = true;
    bool base64Matches = true;
    int failedQueries = 0;
    m_Recorder.onEvent = [&](const Event& e) {
        if (e.code != 14) return;
        TavrinDllClass& t = *m_Tavrin;
        const std::string codeLine = t.GetMicrText(1);
        EXPECT_TRUE(HasReservedRoutingNumber(codeLine)) << codeLine;
        EXPECT_FALSE(t.GetOcrText(1).empty());
        // A result of 1 means the item failed that test, and then a failure text has to exist. The
        // tests run from 1 to 14.
        for (long test = 1; test <= 14; ++test)
            for (long side = 0; side <= 1; ++side)
                for (long k = 0; k <= 1; ++k)
                    if (t.IQAGetTestResultValue(side, k, test, 1) == 1) {
                        ++failedQueries;
                        EXPECT_FALSE(t.IQAGetTestFailureText(side, k, test, 1).empty());
                    }
        const std::pair<long, long> images[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}};
        for (auto [side, colour] : images) {
            const unsigned char* bytes = t.GetImageAddress(side, colour);
            const long n = t.GetImageByteCount(side, colour);
            ASSERT_NE(bytes, nullptr);
            ASSERT_GT(n, 100);
            const std::string content(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
            // GIF is kept with its version, six characters, so that 87a and 89a count apart; the
            // other formats are told by their first two bytes.
            signatures.insert(content.substr(0, content.compare(0, 3, "GIF") == 0 ? 6 : 2));
            const std::string path = dir.Str() + "/img" + std::to_string(e.data) + "_" + std::to_string(side) + std::to_string(colour);
            EXPECT_TRUE(t.SaveImageToFile(side, colour, path.c_str()));
            savedMatches = savedMatches && ReadFile(path) == content;
            if (e.data == 1) {
                const std::string text = t.GetImageBase64(side, colour);
                // Base64 makes 4 characters of each 3 bytes begun: 101 bytes need 103 / 3 = 34
                // groups, 136 characters. At least that many, so line breaks in the text are
                // allowed.
                base64Matches = base64Matches && text.size() >= (content.size() + 2) / 3 * 4;
            }
        }
        EXPECT_EQ(t.GetImageAddress(1, 3), nullptr) << "colour 3 only on the front";
    };
    WalkTo4();
    ASSERT_TRUE(m_Tavrin->StartFeeding(2, 6));
    ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 4, 2); }));

    EXPECT_TRUE(savedMatches);
    EXPECT_TRUE(base64Matches);
    EXPECT_GT(failedQueries, 0) << "some items fail some tests";
    // JPEG, BMP, TIFF in both byte orders and both GIF versions: the six items together have to
    // bring all of them.
    const std::set<std::string> expected{std::string("\xFF\xD8"), "BM", "II", "MM", "GIF87a", "GIF89a"};
    EXPECT_EQ(signatures, expected);
    EXPECT_EQ(m_Tavrin->GetItemFeedSource(), 2);
}

TEST_F(SimulatorTest, StopFeedingEndsTheRunEarly)
{
    // The stop is asked for while the library's thread is held in the first item's event, so no
    // second item can slip in and the count is exactly 1.
    m_Recorder.onEvent = [&](const Event& e) {
        if (e.code == 14 && e.data == 1) {
            EXPECT_TRUE(m_Tavrin->StopFeeding());
        }
    };
    WalkTo4();
    ASSERT_TRUE(m_Tavrin->StartFeeding(0, 1000));
    ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 4, 2); }));
    EXPECT_EQ(m_Tavrin->GetItemsFed(), 1);
    EXPECT_EQ(m_Tavrin->GetItemsRequested(), 1000);
}

TEST_F(SimulatorTest, CallsOutOfOrderOrWithBadArgumentsFailWithoutHarm)
{
    // In state 0 each of these is refused; the item queries that follow must answer null, 0, an
    // empty text or -1 instead of failing some other way.
    EXPECT_FALSE(m_Tavrin->EnableOptions()) << "state 0";
    EXPECT_FALSE(m_Tavrin->StartFeeding(0, 1));
    EXPECT_FALSE(m_Tavrin->StopFeeding());
    EXPECT_FALSE(m_Tavrin->ShutDown());
    EXPECT_EQ(m_Tavrin->GetImageAddress(0, 0), nullptr) << "no item yet";
    EXPECT_EQ(m_Tavrin->GetImageByteCount(0, 0), 0);
    EXPECT_FALSE(m_Tavrin->SaveImageToFile(0, 0, "/nonexistent/x.tif"));
    EXPECT_EQ(m_Tavrin->GetMicrText(1), "");
    EXPECT_EQ(m_Tavrin->IQAGetTestResultValue(0, 0, 1, 1), -1);

    WalkTo4();
    EXPECT_FALSE(m_Tavrin->StartUp()) << "already started";
    EXPECT_FALSE(m_Tavrin->StartFeeding(1, 5)) << "no feed source 1";
    EXPECT_FALSE(m_Tavrin->StartFeeding(0, -3));
    EXPECT_FALSE(m_Tavrin->SetEncodeText(nullptr));
    // The image tests end at 14, so 15 must not be reported as a failed test.
    EXPECT_FALSE(m_Tavrin->IQAGetTestResultValue(0, 0, 15, 1) == 1);
    EXPECT_TRUE(m_Tavrin->SetDriverOptionFileName("driver.ini")) << "non-zero answer is success for this one";
    EXPECT_EQ(m_Tavrin->GetDriverOptionFileName(), "driver.ini");
    EXPECT_EQ(m_Tavrin->ReturnValueToString(2), "Not allowed in the current state");
    EXPECT_EQ(m_Tavrin->GetState(), 4) << "nothing above changed the state";
}

TEST_F(SimulatorTest, UnloadingWhileFeedingStopsTheLibrarysThread)
{
    WalkTo4();
    ASSERT_TRUE(m_Tavrin->StartFeeding(0, 1000));
    ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 5); }));
    // From here on events are dropped and the library's thread no longer waits for the test, so
    // destroying the binding in the middle of the run can end it. TearDown repeats both steps on a
    // closed recorder and an empty pointer.
    m_Recorder.Close();
    m_Tavrin.reset();
    std::lock_guard lock(m_Recorder.mutex);
    const std::size_t count = m_Recorder.events.size();
    // Only served events are recorded, here those up to state 5, so a run of 1000 items leaves far
    // fewer than 100.
    EXPECT_LT(count, 100u);
}

TEST_F(SimulatorTest, WritesItsDiagnosticsIntoTheMainAndRemoteLogs)
{
    WalkTo4();
    ASSERT_TRUE(m_Tavrin->StartFeeding(0, 3));
    ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 4, 2); }));
    ASSERT_TRUE(m_Tavrin->WriteLogDebugMessage("Front Streaks defect present."));

    // Read after the second state 4, when all three items have been through, and before TearDown
    // unloads the library.
    const auto texts = TestHome().MainLogTexts();
    EXPECT_TRUE(simulatortest::AnyContains(texts, "DLLStartUp"));
    EXPECT_TRUE(simulatortest::AnyContains(texts, "state 4 OptionsEnabled"));
    EXPECT_TRUE(simulatortest::AnyContains(texts, "item 3 in pocket"));
    EXPECT_TRUE(simulatortest::AnyContains(texts, "item 3 failed image test"));
    EXPECT_TRUE(simulatortest::AnyContains(texts, "Front Streaks defect present."));
    EXPECT_GT(TestHome().RemoteEntryCount(), 5u);
}

// A save that cannot open, write or close its file says so in the main log, naming the file and
// the reason, besides failing.
TEST_F(SimulatorTest, AFailedImageSaveIsLoggedWithTheFileAndTheReason)
{
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/nonexistent/folder/x.tif", "No such file or directory"}, // cannot open
        {"/dev/full", "No space left on device"},                   // opens; the data never lands
    };
    std::vector<bool> saved;
    // Saving needs a current item, so it is tried inside the first item's event. Outside one it
    // would fail for want of an image and not for the path.
    m_Recorder.onEvent = [&](const Event& e) {
        if (e.code != 14 || e.data != 1) return;
        for (const auto& c : cases) saved.push_back(m_Tavrin->SaveImageToFile(0, 0, c.path));
    };
    WalkTo4();
    ASSERT_TRUE(m_Tavrin->StartFeeding(0, 1));
    ASSERT_TRUE(m_Recorder.WaitFor([](auto& e) { return StateReached(e, 4, 2); }));

    // Compares the length too: had the callback not run, the empty vector would differ from two
    // times false.
    EXPECT_EQ(saved, std::vector<bool>(std::size(cases), false));
    const auto texts = TestHome().MainLogTexts();
    for (const auto& c : cases)
        EXPECT_TRUE(simulatortest::AnyContains(texts, std::string("SaveImageToFile: cannot write ") + c.path + ": " + c.reason))
            << c.path;
}

// The simulator opens the product's logs as their writers do: a main log that falls back to its
// private copy (here a few bytes planted under the shared name), or one without its lock word
// (a few bytes under the lock's name), is said in the log it does write, with the segment and
// the reason, and what it means in the next entry.
TEST(SimulatorLogNoticesTest, AFallbackOrAMissingLockWordIsSaidInTheLogWritten)
{
    namespace fs = std::filesystem;
    // The library takes the name of its main log from this file when it starts, so each case
    // writes the file before loading it.
    const fs::path ini = fs::path(TestHome().Home()) / "Halvex/Logging/Tavrin/Tavrin.ini";
    const struct {
        const char* planted; // after "Global\" and the log's name
        bool readPrivate;
        const char* start; // the notice, after the log's name
        const char* meaning;
    } cases[] = {
        {"", true, "\" is not a log segment (", "the simulated scanner library writes into the private log \"NAME\" instead"},
        {"Lk", false, "Lk\" is not a lock segment (",
         "the simulated scanner library writes into the log \"Global\\NAME\" without its lock, so a clear or a "
         "snapshot may cut an entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planted);
        const std::string name = hvxtest::UniqueLogName("SimulatorNotice");
        hvxtest::SegmentRemover remover;
        remover.AddLog(name);
        const std::string planted = "Global\\" + name + c.planted;
        // O_EXCL makes the call fail if the segment exists already, so the planted bytes are
        // certain to be the first thing under that name.
        const int fd = ::shm_open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "hello", 5), 5);
        ::close(fd);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the library reads it.
        std::ofstream(ini) << "[Logging]\nName=" << name << "\nNumberOfRecords=2000\n";

        std::vector<std::string> texts;
        {
            std::ostringstream log;
            TavrinDllClass tavrin(SIMULATOR_DIR, log); // DLLStartUp opens the logs
            ASSERT_TRUE(tavrin.ApiLoaded());
            HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> main;
            // With the log's own name taken, the entries are in the private copy; with only the
            // lock's name taken, they are in the shared log.
            const auto type = c.readPrivate ? decltype(main)::Local : decltype(main)::Global;
            ASSERT_TRUE(main.Open(name.c_str(), 2000, 256, type));
            // Walks from the oldest slot to the newest and skips those without data, so the texts
            // stand in the order written, which the search for neighbours below depends on.
            for (std::uint32_t i = 0; i < main.m_Logger.GetRecordCount(); ++i)
                if (main.m_Logger.EntryHasData(i))
                    texts.push_back(main.m_Logger.GetEntryDataByIndexFromOldest(static_cast<std::int32_t>(i)).text);
        }
        // Puts the home's own main log back, so that a library loaded later writes there again.
        std::ofstream(ini) << "[Logging]\nName=" << TestHome().MainLog() << "\nNumberOfRecords=2000\n";

        std::string meaning = c.meaning;
        meaning.replace(meaning.find("NAME"), 4, name);
        // For the planted lock this gives: the lock segment "Global\NAMELk" is not a lock segment
        // ( with the case's log name for NAME. The reason that follows is left open and only its
        // closing bracket is checked.
        const std::string start = "the " + std::string(*c.planted ? "lock segment" : "log") + " \"Global\\" + name + c.start;
        bool found = false;
        // Looks for the notice with its meaning in the very next entry. Writing i + 1 < size, not
        // i < size - 1, keeps an empty list from wrapping round to a huge bound.
        for (std::size_t i = 0; i + 1 < texts.size(); ++i)
            found = found || (texts[i].rfind(start, 0) == 0 && texts[i].ends_with(")") && texts[i + 1] == meaning);
        EXPECT_TRUE(found) << start << " ...), then " << meaning << "\n in " << texts.size() << " entries";
        EXPECT_TRUE(simulatortest::AnyContains(texts, "DLLStartUp")) << "the simulator's other lines go there too";
    }
}
