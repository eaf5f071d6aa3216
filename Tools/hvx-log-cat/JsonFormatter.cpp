/*
 * Writes the part of an entry's JSON object up to its text, straight into memory the caller
 * provides. PutTime and PutHead check no bounds, so room for MostHeadBytes has to be there first.
 * Two caches save work over runs of similar entries: the time text of the last second, and the
 * escaped station and source names.
 */
#include "Tools/hvx-log-cat/JsonFormatter.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "StringFormat/Common/MicroTime.h"
#include "Tools/hvx-log-cat/JsonText.h"

namespace HVX::Tools::LogCat {

void JsonFormatter::PutTime(char* p, std::int64_t micros)
{
    const auto [seconds, rest] = HVX::StringFormat::SplitMicros(micros);
    // Within one second only the milliseconds change, so localtime_r and the formatting run once
    // for it.
    if (seconds != m_Second) {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        ::localtime_r(&t, &tm);
        const long offset = tm.tm_gmtoff;
        const long absOffset = offset < 0 ? -offset : offset;
        // A year past 9999 would not fit the fixed width: such stamps are cut, not overrun.
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000%c%02ld:%02ld", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+',
                      absOffset / 3600 % 100, (absOffset % 3600) / 60);
        std::memcpy(m_Time, text, kTimeSize);
        m_Second = seconds;
    }
    std::memcpy(p, m_Time, kTimeSize);
    // rest is in microseconds: 123456 gives 123, whose digits replace the zeros at places 20 to
    // 22.
    const auto ms = static_cast<unsigned>(rest / 1000);
    p[20] = static_cast<char>('0' + ms / 100);
    p[21] = static_cast<char>('0' + ms / 10 % 10);
    p[22] = static_cast<char>('0' + ms % 10);
}

std::size_t JsonFormatter::MostHeadBytes(const HVX::Logging::LogFiles::Entry& entry)
{
    // The fixed parts come to some 140 bytes; every byte of a name to at most six.
    return 256 + kJsonBytesPerByte * (entry.source.size() + entry.station.size());
}

char* JsonFormatter::PutHead(char* p, const HVX::Logging::LogFiles::Entry& entry)
{
    // m_Head is never empty once made, so empty means that no entry has come yet.
    if (m_Head.empty() || entry.source != m_Source || entry.station != m_Station) {
        m_Source = entry.source;
        m_Station = entry.station;
        m_Head.clear();
        if (!entry.station.empty()) {
            m_Head = "\",\"station\":\"";
            AppendJsonString(m_Head, entry.station);
        }
        m_Head += "\",\"source\":\"";
        AppendJsonString(m_Head, entry.source);
        m_Head += "\",\"type\":";
    }
    const auto put = [&p](std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    };
    put("{\"time\":\"");
    PutTime(p, entry.timeStamp);
    // A local time that names two instants the order could not decide: as written, no offset.
    constexpr std::size_t kWithoutOffset = 23; // 2026-12-20T09:30:00.123
    // PutTime has written the offset in any case; stopping at 23 lets the next bytes overwrite it.
    p += entry.laterBy == 0 ? kTimeSize : kWithoutOffset;
    if (entry.laterBy != 0) put("\",\"timeAmbiguous\":true");
    put(m_Head);
    p = std::to_chars(p, p + 10, entry.type).ptr;
    put(",\"thread\":\"0x");
    static constexpr char Hex[] = "0123456789abcdef";
    // The highest four bits come first, with shifts from 60 down to 0, and leading zeros stay:
    // 0x1a gives fourteen zeros and 1a.
    for (int i = 0; i < 16; ++i) *p++ = Hex[(entry.thread >> (60 - 4 * i)) & 0xF];
    put("\",\"indent\":");
    p = std::to_chars(p, p + 5, entry.indent).ptr;
    // The head ends inside the open text string, so the escaped text and the closing quote have to
    // follow.
    put(",\"text\":\"");
    return p;
}

void JsonFormatter::Append(std::string& out, const HVX::Logging::LogFiles::Entry& entry)
{
    std::size_t start = 0;
    Write(
        entry,
        [&](std::size_t n) {
            // The string grows by the room asked for and is cut back afterwards: 10 bytes held,
            // 300 reserved and 180 used leave 190. The pointer is taken after resize, which may
            // move the bytes.
            start = out.size();
            out.resize(start + n);
            return out.data() + start;
        },
        [&](std::size_t used) { out.resize(start + used); });
}

} // namespace HVX::Tools::LogCat
