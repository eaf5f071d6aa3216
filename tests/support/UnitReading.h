#pragma once

// Output units read back the way the programs read them (the file reader's cursor, as
// hvx-log-cat and the viewer use it), for the tests of everything that writes them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "Logging/LogFiles/EntryCursor.h"

namespace hvxtest {

struct ReadUnits {
    std::vector<std::string> lines; // each good unit's formatted line, with its line feed
    HVX::Logging::LogFiles::ReadReport report;
    std::string Joined() const
    {
        std::string all;
        for (const auto& line : lines) all += line;
        return all;
    }
};

inline ReadUnits ReadUnitsWith(const HVX::BlowFish::CBlowFish& cipher, const void* data, std::size_t size)
{
    using namespace HVX::Logging::LogFiles;
    ReadUnits read;
    EntryCursor cursor(std::span(static_cast<const unsigned char*>(data), size), FileKind::Units, "units",
                       {HVX::Logging::Sources::KeyCandidate{"key", cipher}}, 1);
    cursor.SetLinesOnly(true);
    Entry entry;
    while (cursor.Next(entry)) read.lines.emplace_back(entry.lines);
    read.report = cursor.Report();
    return read;
}

inline ReadUnits ReadUnitsWith(const HVX::BlowFish::CBlowFish& cipher, std::string_view bytes)
{
    return ReadUnitsWith(cipher, bytes.data(), bytes.size());
}

} // namespace hvxtest
