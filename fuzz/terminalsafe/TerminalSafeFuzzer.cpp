// Arbitrary bytes as a log text shown on a terminal: the shown form stays within its bound,
// holds no byte a terminal acts on, and is its own shown form (nothing left to escape).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "StringFormat/Common/TerminalSafeText.h"

namespace sf = HVX::StringFormat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string shown = sf::TerminalSafeText(text);
    if (shown.size() > sf::TerminalSafeGrowth * size) std::abort();
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) std::abort();
    }
    if (sf::TerminalSafeText(shown) != shown) std::abort();
    return 0;
}
