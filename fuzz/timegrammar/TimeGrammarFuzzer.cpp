// The one time grammar (hvx-log-cat's --since/--until, the viewer's jump): any text either fails
// or gives a span whose end is not before its beginning; a text that parses parses the same
// again; a text with a day does not depend on the reference day, and one without lands on it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "StringFormat/Common/TimeInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8) return 0;
    std::int64_t reference = 0;
    std::memcpy(&reference, data, 8);
    reference %= std::int64_t{1} << 52; // within the C library's calendar
    const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
    using HVX::StringFormat::ParseTimeInput;
    const auto input = ParseTimeInput(text, reference);
    if (!input) return 0;
    if (input->end < input->begin) std::abort();
    const auto again = ParseTimeInput(text, reference);
    if (!again || again->begin != input->begin || again->end != input->end) std::abort();
    const auto elsewhere = ParseTimeInput(text, reference + 3LL * 86400 * 1000000);
    if (input->dayGiven && (!elsewhere || elsewhere->begin != input->begin)) std::abort();
    if (!input->dayGiven && input->end - input->begin >= 86400LL * 1000000) std::abort();
    return 0;
}
