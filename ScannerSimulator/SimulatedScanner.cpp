#include "ScannerSimulator/SimulatedScanner.h"

#include "ScannerSimulator/SimulatorDiagnostics.h"
#include "ScannerSimulator/StatusCodes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace HVX::ScannerSimulator {
namespace {

// The first three are event codes, the handler's first argument. The last is the data value sent
// with kEventReadyToSetEndorsement, not a code of its own.
constexpr long long kEventNewState = 0;
constexpr long long kEventItemInPocket = 14;
constexpr long long kEventReadyToSetEndorsement = 19;
constexpr unsigned long long kEndorseCurrentItem = 2;

} // namespace

// The diagnostics are made first so that they outlive the scanner and its thread.
SimulatedScanner::SimulatedScanner() { Diagnostics(); }

SimulatedScanner& SimulatedScanner::Instance()
{
    // Built on the first call; the language makes this initialisation happen once even when
    // several threads arrive together.
    static SimulatedScanner scanner;
    return scanner;
}

const char* SimulatedScanner::StateName(long state)
{
    switch (state) {
    case 0: return "ShutDown";
    case 1: return "StartingUp";
    case 2: return "StartedUp";
    case 3: return "EnablingOptions";
    case 4: return "OptionsEnabled";
    case 5: return "Feeding";
    case 6: return "ShuttingDown";
    default: return "Unknown";
    }
}

long SimulatedScanner::DLLStartUp()
{
    std::lock_guard lock(m_Mutex);
    // Calls are not counted: a second one opens no new logs and still succeeds, and a single
    // DLLShutDown ends the library however many start-ups came before.
    if (!m_Started) {
        Diagnostics().OpenLogs();
        Diagnostics().Write("DLLStartUp: simulated scanner library ready");
    }
    m_Started = true;
    return kSuccess;
}

// Works in three steps: refuse new work under the lock, stop the pump without it, then lock again
// to reset. The jobs take m_Mutex themselves, so waiting for them while holding it would never
// end.
long SimulatedScanner::DLLShutDown()
{
    {
        std::lock_guard lock(m_Mutex);
        if (!m_Started) return kNotStarted;
        // Cleared before the pump stops, so that an EnterState still to come in a running job
        // returns without changing the state or raising an event.
        m_Started = false;
        m_StopFeeding = true;
    }
    m_Pump.Stop();
    std::lock_guard lock(m_Mutex);
    // The handler, the stored texts and numbers and the next item number are left alone, so a
    // later DLLStartUp carries on with them.
    m_PreviousState = m_State;
    m_State = 0;
    m_Item.reset();
    // Has to come before CloseLogs, since lines written afterwards reach only the history in
    // memory.
    Diagnostics().Write("DLLShutDown: simulated scanner library released");
    Diagnostics().CloseLogs();
    return kSuccess;
}

long SimulatedScanner::SetMsgHandler(MessageHandler handler)
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    m_Handler = handler;
    return kSuccess;
}

long SimulatedScanner::GetState(long* state) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (state == nullptr) return kBadArgument;
    *state = m_State;
    return kSuccess;
}

long SimulatedScanner::GetPreviousState(long* state) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (state == nullptr) return kBadArgument;
    *state = m_PreviousState;
    return kSuccess;
}

// The caller must hold m_Mutex, which is not recursive and is not taken here. Requests with only
// one permitted starting state pass it twice. A refusal leaves both state fields as they were.
long SimulatedScanner::ChangeState(long from1, long from2, long transient)
{
    if (!m_Started) return kNotStarted;
    if (m_State != from1 && m_State != from2) {
        Diagnostics().WriteError(std::string("refused: not allowed in state ") + StateName(m_State));
        return kWrongState;
    }
    m_PreviousState = m_State;
    m_State = transient;
    return kSuccess;
}

void SimulatedScanner::EnterState(long state)
{
    {
        std::lock_guard lock(m_Mutex);
        if (!m_Started) return; // shut down from inside a handler
        // A transient state was already set by ChangeState, and storing it again would spoil
        // m_PreviousState. For StartUp the pair (previous, current) goes (0, 1) in ChangeState,
        // stays (0, 1) in EnterState(1) and becomes (1, 2) in EnterState(2).
        if (m_State != state) {
            m_PreviousState = m_State;
            m_State = state;
        }
    }
    Diagnostics().Write(std::string("state ") + std::to_string(state) + " " + StateName(state));
    // Raised after the lock is released, so the handler can call back into the scanner without
    // deadlock.
    Raise(kEventNewState, 0);
}

void SimulatedScanner::Raise(long long code, unsigned long long data)
{
    // Read once, so the null check and the call use the same pointer even if SetMsgHandler
    // replaces it in between.
    const MessageHandler handler = m_Handler;
    if (handler != nullptr && !m_EventsDisabled && !m_Pump.StopRequested()) handler(code, data);
}

long SimulatedScanner::StartUp()
{
    std::lock_guard lock(m_Mutex);
    const long status = ChangeState(0, 0, 1);
    // Posted only when the change was accepted; a refused call therefore raises no event.
    if (status == kSuccess) m_Pump.Post([this] { EnterState(1); EnterState(2); });
    return status;
}

long SimulatedScanner::ShutDown()
{
    std::lock_guard lock(m_Mutex);
    const long status = ChangeState(2, 4, 6);
    if (status == kSuccess) m_Pump.Post([this] { EnterState(6); EnterState(0); });
    return status;
}

long SimulatedScanner::EnableOptions()
{
    std::lock_guard lock(m_Mutex);
    const long status = ChangeState(2, 2, 3);
    if (status == kSuccess) m_Pump.Post([this] { EnterState(3); EnterState(4); });
    return status;
}

long SimulatedScanner::PrepareToChangeOptions()
{
    std::lock_guard lock(m_Mutex);
    // There is no transient state here: ChangeState already sets the final state 2, and the job
    // only announces it.
    const long status = ChangeState(4, 4, 2);
    if (status == kSuccess) m_Pump.Post([this] { EnterState(2); });
    return status;
}

long SimulatedScanner::StartFeeding(long feedSource, long itemCount)
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    // Arguments are checked before the state, so a bad source gives kBadArgument even while
    // feeding.
    if ((feedSource != 0 && feedSource != 2 && feedSource != 3) || itemCount < 0) return kBadArgument;
    const long count = itemCount > 0 ? itemCount : kHopperItems;
    const long status = ChangeState(4, 4, 5);
    if (status != kSuccess) return status;
    // The counters and the stop flag are reset before the job is posted and under the same lock,
    // so Feed cannot start with values left from the previous run.
    m_FeedSource = feedSource;
    m_ItemsRequested = count;
    m_ItemsFed = 0;
    m_StopFeeding = false;
    Diagnostics().Write("StartFeeding: source " + std::to_string(feedSource) + ", " + std::to_string(count) + " items");
    m_Pump.Post([this, count] {
        EnterState(5);
        Feed(count);
        EnterState(4);
    });
    return kSuccess;
}

// Runs on the pump thread and takes m_Mutex only for short steps, never while an item is rendered
// or the handler runs. Other threads can therefore query the scanner or stop it in the middle of a
// feed.
void SimulatedScanner::Feed(long count)
{
    for (long i = 0; i < count; ++i) {
        long number = 0;
        {
            std::lock_guard lock(m_Mutex);
            // Checked once per item, before a number is taken. A StopFeeding made while an item is
            // in progress lets that item finish and ends the loop ahead of the next one.
            if (m_StopFeeding) break;
            // Numbers run on across feeds: after a first feed of 10 items the next feed begins
            // with 11, while m_ItemsFed starts again at 0.
            number = m_NextItemNumber++;
        }
        if (m_Pump.StopRequested()) break;
        // Must come before the item is built, because the endorsement text is read and printed
        // during construction. A handler that sets the fixed text now still changes this item.
        Raise(kEventReadyToSetEndorsement, kEndorseCurrentItem);
        auto item = std::make_shared<const SimulatedItem>(number, FixedEndorseText());
        {
            std::lock_guard lock(m_Mutex);
            // Replaces the previous item, which is freed here unless SaveImageToFile still holds a
            // reference. The item is set before event 14 so that the handler can read it.
            m_Item = item;
            ++m_ItemsFed;
        }
        Diagnostics().Write("item " + std::to_string(number) + " in pocket, code line " + item->CodeLine());
        for (const auto& f : item->Failures())
            Diagnostics().Write("item " + std::to_string(number) + " failed image test " + std::to_string(f.test) + " (" +
                                QualityTestName(f.test) + ") on the " + (f.side == 0 ? "front" : "rear"));
        Raise(kEventItemInPocket, static_cast<unsigned long long>(number));
    }
}

// Only sets a flag and returns at once; the state stays 5 until Feed notices the flag and the job
// enters state 4.
long SimulatedScanner::StopFeeding()
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (m_State != 5) return kWrongState;
    m_StopFeeding = true;
    Diagnostics().Write("StopFeeding requested");
    return kSuccess;
}

// Moves and changes nothing; the answer only tells whether the scanner is in one of its two
// resting states after start-up.
long SimulatedScanner::ClearTrack()
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    return m_State == 2 || m_State == 4 ? kSuccess : kWrongState;
}

long SimulatedScanner::DisableEvents(long disable)
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    m_EventsDisabled = disable != 0;
    return kSuccess;
}

long SimulatedScanner::GetItemFeedSource(long* source) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (source == nullptr) return kBadArgument;
    *source = m_FeedSource;
    return kSuccess;
}

long SimulatedScanner::GetItemsFed(long* count) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (count == nullptr) return kBadArgument;
    *count = m_ItemsFed;
    return kSuccess;
}

long SimulatedScanner::GetItemsRequested(long* count) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (count == nullptr) return kBadArgument;
    *count = m_ItemsRequested;
    return kSuccess;
}

long SimulatedScanner::GetItemID(long* id) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (id == nullptr) return kBadArgument;
    if (!m_Item) return kNoItem;
    *id = m_Item->Number();
    return kSuccess;
}

// Hands out a pointer into the current item, not a copy. The output is set to null first, so a
// caller that ignores the status after a missing item or image does not keep an old pointer.
long SimulatedScanner::GetImage(long side, long colour, const Bytes** image) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (image == nullptr) return kBadArgument;
    *image = nullptr;
    if (!m_Item) return kNoItem;
    const Bytes* bytes = m_Item->Image(side, colour);
    if (bytes == nullptr) return kBadArgument;
    // A valid side and colour whose encoded bytes are empty is reported apart from a pair that
    // does not exist.
    if (bytes->empty()) return kNoImage;
    *image = bytes;
    return kSuccess;
}

long SimulatedScanner::SaveImageToFile(long side, long colour, const char* path) const
{
    if (path == nullptr || *path == '\0') return kBadArgument;
    std::shared_ptr<const SimulatedItem> item;
    {
        std::lock_guard lock(m_Mutex);
        if (!m_Started) return kNotStarted;
        item = m_Item;
    }
    if (!item) return kNoItem;
    const Bytes* bytes = item->Image(side, colour);
    if (bytes == nullptr) return kBadArgument;
    if (bytes->empty()) return kNoImage;
    const auto fail = [path] {
        const std::string reason = std::generic_category().message(errno);
        Diagnostics().WriteError(std::string("SaveImageToFile: cannot write ") + path + ": " + reason);
        return kFileError;
    };
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return fail();
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
    // The close may be where buffered data first fails to land; either failure's errno is kept.
    int error = written ? 0 : errno;
    const bool closed = std::fclose(file) == 0;
    if (written && !closed) error = errno;
    if (written && closed) return kSuccess;
    errno = error;
    return fail();
}

// The text pointer must not be null; unlike the numeric getters this one does not check it.
long SimulatedScanner::GetMicrText(std::string* text) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (!m_Item) return kNoItem;
    *text = m_Item->CodeLine();
    return kSuccess;
}

long SimulatedScanner::GetOcrText(std::string* text) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (!m_Item) return kNoItem;
    *text = m_Item->OcrText();
    return kSuccess;
}

long SimulatedScanner::IQAAnyTestFailed(long* any) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (any == nullptr) return kBadArgument;
    if (!m_Item) return kNoItem;
    *any = m_Item->Failures().empty() ? 0 : 1;
    return kSuccess;
}

// A null result together with kSuccess means the test passed. A non-null one points into the
// current item and must be read before that item is replaced. The failure pointer itself must not
// be null.
long SimulatedScanner::IQAGetTestResult(long side, long index, long test, const QualityFailure** failure) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (side < 0 || side > 1 || index < 0 || index > 1 || test < 1 || test > kQualityTestCount) return kBadArgument;
    if (!m_Item) return kNoItem;
    *failure = m_Item->FindFailure(side, index, test);
    return kSuccess;
}

long SimulatedScanner::SetValue(const std::string& key, std::string value)
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    m_Values[key] = std::move(value);
    return kSuccess;
}

// An unknown key is no error: it gives an empty text and kSuccess, so the caller cannot tell it
// from a key set to an empty text.
long SimulatedScanner::GetValue(const std::string& key, std::string* value) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    const auto it = m_Values.find(key);
    *value = it != m_Values.end() ? it->second : std::string();
    return kSuccess;
}

long SimulatedScanner::SetNumber(const std::string& key, long value)
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    m_Numbers[key] = value;
    return kSuccess;
}

// The fallback is returned for a key that was never set, again with kSuccess; it is not stored.
long SimulatedScanner::GetNumber(const std::string& key, long* value, long fallback) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Started) return kNotStarted;
    if (value == nullptr) return kBadArgument;
    const auto it = m_Numbers.find(key);
    *value = it != m_Numbers.end() ? it->second : fallback;
    return kSuccess;
}

// Returns a copy made under the lock, so Feed can use it while a client sets a new text. It has no
// started check because it returns no status.
std::string SimulatedScanner::FixedEndorseText() const
{
    std::lock_guard lock(m_Mutex);
    const auto it = m_Values.find("FixedEndorseText");
    return it != m_Values.end() ? it->second : std::string();
}

} // namespace HVX::ScannerSimulator
