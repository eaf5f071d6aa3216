#include "TavrinConsole/ScannerButtons.h"

#include <cstdint>

namespace HVX::TavrinConsole {

std::vector<StateButton> ButtonsEnabledInState(long state)
{
    // Only the low 32 bits of a wider long count.
    switch (static_cast<std::int32_t>(state)) {
    case 0: return {StateButton::StartUp};
    case 2: return {StateButton::EnableOptions, StateButton::ShutDown};
    case 4: return {StateButton::StartFeeding, StateButton::ShutDown, StateButton::PrepareToChangeOptions};
    case 5: return {StateButton::StopFeeding};
    default: return {};
    }
}

} // namespace HVX::TavrinConsole
