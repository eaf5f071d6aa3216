#include "TavrinConsole/EndorsementText.h"

#include <cstdint>

namespace HVX::TavrinConsole {

const char* EndorsementPrefix(unsigned long long data)
{
    // The cast keeps the low 32 bits, so 0x100000002 selects case 2.
    switch (static_cast<std::int32_t>(data)) {
    case 1: return "OEM-Batch: ";
    case 2: return "CurrentItem: ";
    case 3: return "NextItem: ";
    case 4: return "NextItemEarly: ";
    case 5: return "NextItemLate: ";
    default: return "";
    }
}

std::string EndorsementText(unsigned long long data, const std::string& typed) { return EndorsementPrefix(data) + typed; }

} // namespace HVX::TavrinConsole
