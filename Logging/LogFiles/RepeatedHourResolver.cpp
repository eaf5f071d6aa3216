/*
 * Wraps an entry source and settles which instant a repeated local time means, judging by where
 * the time stamps step back. Ambiguous entries are copied and held until such a step shows them to
 * be the first pass; an unambiguous entry, the end of the input or too many held bytes releases
 * them still ambiguous. Released entries and then the pending one go out before the inner source
 * is read again, which keeps the order.
 */
#include "Logging/LogFiles/RepeatedHourResolver.h"

#include <algorithm>
#include <ctime>

namespace HVX::Logging::LogFiles {

RepeatedHourResolver::RepeatedHourResolver(EntrySource& inner, std::size_t heldBytesLimit)
    : m_Inner(inner), m_Limit(heldBytesLimit)
{
}

void RepeatedHourResolver::Hold(const Entry& entry)
{
    Held h;
    h.entry = entry;
    h.lines.assign(entry.lines);
    h.hasText = !entry.text.empty();
    // The text is a view into the lines, or (output units) beside them in the same buffer.
    if (h.hasText && entry.text.data() >= entry.lines.data() &&
        entry.text.data() + entry.text.size() <= entry.lines.data() + entry.lines.size())
        h.textOffset = static_cast<std::size_t>(entry.text.data() - entry.lines.data());
    else if (h.hasText) {
        // The text lies outside the lines, so it goes behind them in the one string; HandOut cuts
        // both views apart again by their sizes.
        h.textOffset = h.lines.size();
        h.lines.append(entry.text);
    }
    h.entry.source = entry.source; // the inner source's name outlives its entries
    m_HeldBytes += h.lines.size();
    m_Held.push_back(std::move(h));
}

void RepeatedHourResolver::ReleaseHeld(bool resolved)
{
    for (Held& h : m_Held) {
        if (resolved) h.entry.laterBy = 0; // the first pass: the earlier instant, as it stands
        m_Ready.push_back(std::move(h));
    }
    m_Held.clear();
    m_HeldBytes = 0;
}

void RepeatedHourResolver::HandOut(Entry& entry)
{
    m_Current = std::move(m_Ready.front());
    m_Ready.pop_front();
    entry = m_Current.entry;
    // Viewed only after the move, as moving a short string changes where its bytes lie. The views
    // hold until the next HandOut replaces m_Current.
    const std::string_view copy = m_Current.lines;
    // The sizes of the entry's own views still hold; their bytes are the copy's.
    entry.lines = copy.substr(0, m_Current.entry.lines.size());
    entry.text = m_Current.hasText ? copy.substr(m_Current.textOffset, m_Current.entry.text.size()) : std::string_view();
    m_LastWasCopy = true;
}

bool RepeatedHourResolver::ZoneRepeatsHours()
{
    // Worked out once, on the first call, by comparing the offsets at days 0, 91, 182 and 273 of
    // each year.
    static const bool repeats = [] {
        ::tzset();
        // A zone that changes its offset within a year does so back and forth.
        for (int year = 1970; year <= 2050; ++year) {
            const auto days = static_cast<std::time_t>((year - 1970) * 365.2425 * 86400);
            long offsets[4];
            for (int q = 0; q < 4; ++q) {
                const std::time_t t = days + std::time_t{q} * 91 * 86400;
                std::tm tm{};
                offsets[q] = ::localtime_r(&t, &tm) != nullptr ? tm.tm_gmtoff : 0;
            }
            if (offsets[0] != offsets[1] || offsets[1] != offsets[2] || offsets[2] != offsets[3]) return true;
        }
        return false;
    }();
    return repeats;
}

bool RepeatedHourResolver::Next(Entry& entry)
{
    for (;;) {
        if (!m_Ready.empty()) {
            HandOut(entry);
            return true;
        }
        // The pending entry was not copied, so it must go out before m_Inner.Next runs again.
        if (m_HavePending) {
            m_HavePending = false;
            entry = m_Pending;
            m_LastWasCopy = false;
            return true;
        }
        Entry e;
        if (!m_Inner.Next(e)) {
            if (m_Held.empty()) return false;
            ReleaseHeld(false);
            continue;
        }
        if (e.laterBy == 0) {
            m_InRepeated = false;
            m_SecondPass = false;
            if (m_Held.empty()) {
                entry = e;
                m_LastWasCopy = false;
                return true;
            }
            ReleaseHeld(false);
            m_Pending = e;
            m_HavePending = true;
            continue;
        }
        // Going from 02:59:59 to 02:00:00 is a drop of 3599 seconds; a drop smaller than
        // kStepMicros leaves the pass unchanged.
        if (m_InRepeated && !m_SecondPass && e.timeStamp + kStepMicros <= m_LastEarlier) {
            m_SecondPass = true;
            ReleaseHeld(true);
        }
        m_InRepeated = true;
        m_LastEarlier = e.timeStamp;
        if (m_SecondPass) {
            // With a laterBy of 3600, the stamp moves on by 3,600,000,000 microseconds.
            e.timeStamp += std::int64_t{e.laterBy} * 1000000;
            e.laterBy = 0;
            if (m_Ready.empty()) {
                entry = e;
                m_LastWasCopy = false;
                return true;
            }
            m_Pending = e;
            m_HavePending = true;
            continue;
        }
        Hold(e);
        // These go out with laterBy still set, but m_InRepeated stays true, so a later step back
        // is still noticed.
        if (m_HeldBytes > m_Limit) ReleaseHeld(false);
    }
}

} // namespace HVX::Logging::LogFiles
