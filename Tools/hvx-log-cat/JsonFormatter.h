#pragma once

// One JSON object per entry, appended to a string: time (ISO 8601 local time with milliseconds
// and the offset; without it, and "timeAmbiguous":true after it, for a local time that names
// two instants, see RepeatedHourResolver), station (entries collected from one), source, type,
// thread, indent, text. The local time is converted once per
// second of the stamps, not per entry, and the source's name escaped once per source. One per
// thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "Logging/LogFiles/LogEntry.h"

namespace HVX::Tools::LogCat {

class JsonFormatter {
public:
    void Append(std::string& out, const HVX::Logging::LogFiles::Entry& entry);

private:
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
