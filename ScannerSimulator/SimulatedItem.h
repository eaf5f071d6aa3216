#pragma once

// One simulated item: its texts, its image-quality failures and its seven encoded images.

#include "ScannerSimulator/ImageEncoders.h"
#include "ScannerSimulator/QualityTests.h"

#include <array>
#include <string>
#include <vector>

namespace HVX::ScannerSimulator {

class SimulatedItem {
public:
    // Renders and encodes everything at once; endorsement is printed on the rear.
    SimulatedItem(long number, const std::string& endorsement);

    long Number() const { return m_Number; }
    const std::string& CodeLine() const { return m_CodeLine; }
    const std::string& OcrText() const { return m_OcrText; }
    const std::vector<QualityFailure>& Failures() const { return m_Failures; }
    // side 0 or 1, colour 0 to 2, and colour 3 on the front; null otherwise.
    const Bytes* Image(long side, long colour) const;
    // The failure of that test, or null when it passed.
    const QualityFailure* FindFailure(long side, long index, long test) const;

private:
    long m_Number;
    std::string m_CodeLine;
    std::string m_OcrText;
    std::vector<QualityFailure> m_Failures;
    std::array<Bytes, 7> m_Images; // front 0..3, rear 0..2
};

} // namespace HVX::ScannerSimulator
