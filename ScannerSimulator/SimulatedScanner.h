#pragma once

// The simulated check scanner behind the exported entry points.
//
// States: 0 shut down, 1 starting up, 2 started (options may be enabled), 3 enabling options,
// 4 options enabled (feeding may start), 5 feeding, 6 shutting down. Start-up goes 0 -> 1 -> 2,
// enabling options 2 -> 3 -> 4, preparing to change options 4 -> 2, feeding 4 -> 5 -> 4 and
// shut-down (from 2 or 4) -> 6 -> 0. A call changes the state at once to the transient state and
// leaves the rest to the library's own thread, which raises event 0 for every state it enters
// and, per item, event 19 (data 2, endorsement for the current item) and event 14 (the item
// number). The thread waits until the handler returns each time.
//
// Threads: every public member may be called from any thread, also from inside the handler.
// No lock is held while the handler runs. Image bytes handed out stay valid until the next item
// replaces them, so in particular while event 14 is being handled.
//
// Every call returns a Status (StatusCodes.h); calls before DLLStartUp give kNotStarted.

#include "ScannerSimulator/EventPump.h"
#include "ScannerSimulator/SimulatedItem.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace HVX::ScannerSimulator {

using MessageHandler = void (*)(long long code, unsigned long long data);

class SimulatedScanner {
public:
    static constexpr long kHopperItems = 10; // what a feed request for 0 items takes; fewer is refused

    static SimulatedScanner& Instance();

    long DLLStartUp();
    long DLLShutDown();
    long SetMsgHandler(MessageHandler handler);
    long GetState(long* state) const;
    long GetPreviousState(long* state) const;
    static const char* StateName(long state);

    long StartUp();
    long ShutDown();
    long EnableOptions();
    long PrepareToChangeOptions();
    long StartFeeding(long feedSource, long itemCount);
    long StopFeeding();
    long ClearTrack();
    long DisableEvents(long disable);

    long GetItemFeedSource(long* source) const;
    long GetItemsFed(long* count) const;
    long GetItemsRequested(long* count) const;
    long GetItemID(long* id) const;

    // Image and item data of the current item.
    long GetImage(long side, long colour, const Bytes** image) const;
    long SaveImageToFile(long side, long colour, const char* path) const;
    long GetMicrText(std::string* text) const;
    long GetOcrText(std::string* text) const;
    long IQAAnyTestFailed(long* any) const;
    long IQAGetTestResult(long side, long index, long test, const QualityFailure** failure) const;

    // Texts and numbers kept for the client ("SetX" followed by "GetX" gives it back).
    long SetValue(const std::string& key, std::string value);
    long GetValue(const std::string& key, std::string* value) const;
    long SetNumber(const std::string& key, long value);
    long GetNumber(const std::string& key, long* value, long fallback = 0) const;
    std::string FixedEndorseText() const;

private:
    SimulatedScanner();
    long ChangeState(long from1, long from2, long transient); // checks and enters a transient state
    void EnterState(long state);                              // on the pump thread: set and raise
    void Raise(long long code, unsigned long long data);
    void Feed(long count);
    bool Started() const { return m_Started; }

    mutable std::mutex m_Mutex;
    bool m_Started = false;
    long m_State = 0;
    long m_PreviousState = -1;
    long m_FeedSource = -1;
    long m_ItemsRequested = 0;
    long m_ItemsFed = 0;
    long m_NextItemNumber = 1;
    bool m_StopFeeding = false;
    std::shared_ptr<const SimulatedItem> m_Item;
    std::map<std::string, std::string> m_Values;
    std::map<std::string, long> m_Numbers;
    std::atomic<MessageHandler> m_Handler{nullptr};
    std::atomic<bool> m_EventsDisabled{false};
    EventPump m_Pump; // last: stopped before the fields its jobs use are destroyed
};

} // namespace HVX::ScannerSimulator
