#pragma once

// A time in microseconds since 1970 split into whole seconds and the microseconds past them,
// the fraction never negative (before 1970 the seconds round down), as calendar functions want.

#include <cstdint>

namespace HVX::StringFormat {

struct SecondsAndMicros {
    std::int64_t seconds = 0;
    std::int64_t micros = 0; // 0 to 999999
};

SecondsAndMicros SplitMicros(std::int64_t micros);

} // namespace HVX::StringFormat
