/*
 * Splits a microsecond count by truncating division, then corrects a negative remainder.
 */
#include "StringFormat/Common/MicroTime.h"

namespace HVX::StringFormat {

SecondsAndMicros SplitMicros(std::int64_t micros)
{
    SecondsAndMicros split{micros / 1000000, micros % 1000000};
    // For -1 the division gives 0 and -1, corrected to -1 and 999999.
    if (split.micros < 0) {
        split.micros += 1000000;
        --split.seconds;
    }
    return split;
}

} // namespace HVX::StringFormat
