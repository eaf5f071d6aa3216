#pragma once

// The fourteen image-quality tests and which simulated items fail which of them.

#include <string>
#include <vector>

namespace HVX::ScannerSimulator {

inline constexpr int kQualityTestCount = 14;

struct QualityFailure {
    int side;  // 0 front, 1 rear
    int index; // second index, 0 or 1
    int test;  // 1 to 14
};

// "" for a test number outside 1 to 14.
const char* QualityTestName(int test);

// Deterministic: every third item fails one test, every fifth an extra one on the front.
std::vector<QualityFailure> QualityFailuresForItem(long itemNumber);

} // namespace HVX::ScannerSimulator
