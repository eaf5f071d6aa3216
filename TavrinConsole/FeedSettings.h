#pragma once

// The feed request's two numbers as the window's controls give them.

#include <string_view>

namespace HVX::TavrinConsole {

inline constexpr int kFeedMainHopper = 0;
inline constexpr int kFeedManualDrop = 2;
inline constexpr int kFeedCardScan = 3;

// The first radio button that is on, in the order main hopper, manual drop, card scan, gives
// the feed source; none on keeps the current one.
int SelectFeedType(bool mainHopperOn, bool manualDropOn, bool cardScanOn, int current);

// The text's leading floating-point number (after blanks; 0 when there is none), truncated
// toward zero and held within the range of int.
int ItemCountFromText(std::string_view text);

} // namespace HVX::TavrinConsole
