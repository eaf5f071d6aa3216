#include "TavrinConsole/FeedSettings.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace HVX::TavrinConsole {

int SelectFeedType(bool mainHopperOn, bool manualDropOn, bool cardScanOn, int current)
{
    if (mainHopperOn) return kFeedMainHopper;
    if (manualDropOn) return kFeedManualDrop;
    if (cardScanOn) return kFeedCardScan;
    return current;
}

int ItemCountFromText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    // from_chars accepts a leading minus but no plus, so a plus is stepped over here.
    if (i < text.size() && text[i] == '+') ++i;
    // Only decimal numbers count: no "inf", "nan" or hexadecimal forms.
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const char* digits = first < last && *first == '-' ? first + 1 : first;
    // The end test comes first, so a lone "-" or empty text gives 0 without reading past the view.
    if (digits == last || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return 0;
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // value is left unset in this case, so the sign picks the limit: "1e999" gives INT_MAX.
    if (result.ec == std::errc::result_out_of_range) return *first == '-' ? INT_MIN : INT_MAX;
    if (result.ec != std::errc() || std::isnan(value)) return 0;
    value = std::trunc(value);
    // Limits are applied before the cast, because converting a double outside int's range is
    // undefined: "3e9" gives INT_MAX, "2.9" gives 2.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace HVX::TavrinConsole
