/*
 * Turns an unsigned number into zero-padded decimal text, collecting its digits last to first and
 * then copying them out reversed.
 */
#include "StringFormat/Common/HvxFormat_formatter.h"

namespace HVX::StringFormat {

std::size_t WriteZeroPaddedDecimal(char* out, std::uint64_t value, unsigned width)
{
    if (width == 10 && value <= 0xFFFFFFFFu) return WriteTenDigits(out, static_cast<std::uint32_t>(value));
    char digits[20];
    unsigned n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::size_t written = 0;
    // Width 5 with value 42: n is 2, so three zeros come first, giving 00042.
    for (unsigned pad = n; pad < width; ++pad) out[written++] = '0';
    while (n > 0) out[written++] = digits[--n];
    return written;
}

} // namespace HVX::StringFormat
