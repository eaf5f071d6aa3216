#pragma once

// Which of the six state buttons the console offers in each scanner state.

#include <vector>

namespace HVX::TavrinConsole {

enum class StateButton { StartUp,
                         ShutDown,
                         EnableOptions,
                         StartFeeding,
                         StopFeeding,
                         PrepareToChangeOptions };

// All six, in the order in which they are disabled.
inline constexpr StateButton kAllStateButtons[] = {StateButton::StartUp, StateButton::ShutDown,
                                                   StateButton::EnableOptions, StateButton::StartFeeding,
                                                   StateButton::StopFeeding, StateButton::PrepareToChangeOptions};

// The buttons to enable, in order, for a state taken as a 32-bit integer: 0 start-up;
// 2 enable options and shut down; 4 start feeding, shut down and prepare to change options;
// 5 stop feeding; every other state (-1 when there is no library) none.
std::vector<StateButton> ButtonsEnabledInState(long state);

} // namespace HVX::TavrinConsole
