#include "ScannerSimulator/QualityTests.h"

namespace HVX::ScannerSimulator {

const char* QualityTestName(int test)
{
    static constexpr const char* kNames[kQualityTestCount] = {
        "Undersize image",
        "Oversize image",
        "Below minimum compressed size",
        "Above maximum compressed size",
        "Front-rear dimension mismatch",
        "Image too light",
        "Image too dark",
        "Horizontal streaks",
        "Excessive skew",
        "Torn edges",
        "Torn corners",
        "Piggyback",
        "Out of focus",
        "Excessive spot noise",
    };
    return test >= 1 && test <= kQualityTestCount ? kNames[test - 1] : "";
}

std::vector<QualityFailure> QualityFailuresForItem(long itemNumber)
{
    std::vector<QualityFailure> failures;
    // Item 3 fails test 4 on the rear with index 1; item 15 fails test 2 there and also test 6 on
    // the front.
    if (itemNumber % 3 == 0)
        failures.push_back({static_cast<int>(itemNumber / 3 % 2), static_cast<int>(itemNumber % 2),
                            static_cast<int>(itemNumber % kQualityTestCount) + 1});
    if (itemNumber % 5 == 0) failures.push_back({0, 0, 6});
    return failures;
}

} // namespace HVX::ScannerSimulator
