// The time grammar of --since and --until: any text either fails or gives a span whose end is
// not before its beginning, and a text that parses parses the same again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Tools/hvx-log-cat/CatOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto span = HVX::LogCat::ParseTime(text);
    if (!span) return 0;
    if (span->end < span->begin) std::abort();
    const auto again = HVX::LogCat::ParseTime(text);
    if (!again || again->begin != span->begin || again->end != span->end) std::abort();
    return 0;
}
