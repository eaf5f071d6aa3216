#pragma once

// One JSON object per entry: time (ISO 8601 local time with milliseconds and the offset;
// without it, and "timeAmbiguous":true after it, for a local time that names two instants, see
// RepeatedHourResolver), station (entries collected from one), source, type, thread, indent,
// text. The local time is converted once per second of the stamps, not per entry, and the
// source's name escaped once per source; the object is written in place, field after field.
// One per thread.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Logging/LogFiles/LogEntry.h"
#include "Tools/hvx-log-cat/JsonText.h"

namespace HVX::Tools::LogCat {

class JsonFormatter {
public:
    // Writes entry's object and its line feed a piece at a time: reserve(n) gives room for n
    // bytes (a char*), commit(used) keeps what was written there. The text goes in pieces of at
    // most kTextPiece bytes, so no piece needs room for more than a few hundred KiB, however
    // long the text (an entry of 63 MiB would otherwise want six times that at once).
    template <class Reserve, class Commit>
    void Write(const HVX::Logging::LogFiles::Entry& entry, Reserve reserve, Commit commit)
    {
        char* out = reserve(MostHeadBytes(entry));
        commit(static_cast<std::size_t>(PutHead(out, entry) - out));
        const std::string_view text = entry.text;
        std::size_t at = 0;
        do {
            const std::size_t end = JsonPieceEnd(text, at, kTextPiece);
            char* piece = reserve(kJsonBytesPerByte * (end - at) + kTail.size());
            char* p = PutJsonString(piece, text.substr(at, end - at));
            if (end == text.size()) {
                std::memcpy(p, kTail.data(), kTail.size());
                p += kTail.size();
            }
            commit(static_cast<std::size_t>(p - piece));
            at = end;
        } while (at < text.size());
    }
    // The same appended to a string.
    void Append(std::string& out, const HVX::Logging::LogFiles::Entry& entry);

    static constexpr std::size_t kTextPiece = std::size_t{64} << 10;

private:
    static constexpr std::string_view kTail = "\"}\n";
    // The most bytes PutHead writes for entry.
    static std::size_t MostHeadBytes(const HVX::Logging::LogFiles::Entry& entry);
    // Writes the object up to its text's opening quote at out; returns the end.
    char* PutHead(char* out, const HVX::Logging::LogFiles::Entry& entry);

    // Writes the stamp's time at p (kTimeSize bytes), converting when the second changes.
    void PutTime(char* p, std::int64_t micros);

    static constexpr std::size_t kTimeSize = 29; // 2026-12-20T09:30:00.123+01:00
    std::int64_t m_Second = INT64_MIN;
    char m_Time[kTimeSize + 1] = {}; // the second's text; the milliseconds are filled in
    std::string m_Source;            // the name whose escaped form follows
    std::string m_Station;           // and the station (collected entries only), before it
    std::string m_Head;              // ["\",\"station\":\"" + escaped station] + "\",\"source\":\"" + escaped name + "\",\"type\":"
};

} // namespace HVX::Tools::LogCat
