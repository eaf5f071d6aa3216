#pragma once

// Decides, by the order of a file's entries, which of its two instants a local time of the hour
// repeated when the clocks go back means. A log is written oldest first, so within the repeated
// hour the local time steps back exactly once, where the clocks went back: the entries before
// that step are the first pass (the earlier instants, summer time), those from it on the second
// (standard time). Entries of a repeated hour with no step among them could be either: they are
// handed out as they came, laterBy still set, so that a reader says the time is ambiguous
// rather than guess. Only whole steps back count: writers in several threads can put entries a
// moment out of order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "Logging/LogFiles/EntryCursor.h"

namespace HVX::Logging::LogFiles {

class RepeatedHourResolver : public EntrySource {
public:
    // inner must outlive the resolver. Entries of a repeated hour are held back (copied) until
    // their side is known, at most heldBytesLimit bytes of lines; past that, the entries held are
    // handed out unresolved.
    explicit RepeatedHourResolver(EntrySource& inner, std::size_t heldBytesLimit = std::size_t{64} << 20);

    // Views stay valid until the next call.
    bool Next(Entry& entry) override;
    // Whether the last entry handed out is a copy of the resolver's (its views then do not
    // point into the inner source's input).
    bool LastWasCopy() const { return m_LastWasCopy; }

    // A step back in local time smaller than this is taken for writers racing, not the clocks.
    static constexpr std::int64_t kStepMicros = 1000000;

    // Whether the local time zone sets its clocks back in some year from 1970 to 2050 (looked at
    // once): without, no local time names two instants and readers need not keep the order.
    static bool ZoneRepeatsHours();

private:
    struct Held {
        Entry entry;
        std::string lines;
        std::size_t textOffset = 0;
        bool hasText = false;
    };
    void Hold(const Entry& entry);
    void ReleaseHeld(bool resolved);
    void HandOut(Entry& entry);

    EntrySource& m_Inner;
    std::size_t m_Limit;
    std::deque<Held> m_Held;  // of the current repeated hour, side not yet known
    std::deque<Held> m_Ready; // resolved or given up on, to be handed out first
    std::size_t m_HeldBytes = 0;
    Held m_Current; // the copy last handed out
    bool m_InRepeated = false;
    bool m_SecondPass = false; // the step back was seen in the current repeated hour
    std::int64_t m_LastEarlier = 0;
    bool m_HavePending = false; // an entry of the inner source waits behind m_Ready
    Entry m_Pending;
    bool m_LastWasCopy = false;
};

} // namespace HVX::Logging::LogFiles
