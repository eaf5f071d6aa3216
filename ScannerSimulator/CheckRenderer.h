#pragma once

// Draws the pictures of a simulated check: the front with payee line, amount box and code line,
// the rear with the endorsement, and a strip holding only the code line.

#include "ScannerSimulator/Raster.h"

#include <string>

namespace HVX::ScannerSimulator {

struct CheckContent {
    long number = 0;
    std::string payee;
    std::string amount;      // "125.40"
    std::string amountWords; // "ONE HUNDRED TWENTY-FIVE AND 40/100"
    std::string date;
    std::string memo;
    std::string codeLine;
    std::string endorsement; // printed on the rear
};

inline constexpr int kCheckWidth = 600;
inline constexpr int kCheckHeight = 270;

Raster RenderFront(const CheckContent& check);         // colour
Raster RenderRear(const CheckContent& check);          // colour
Raster RenderCodeLineStrip(const CheckContent& check); // gray

} // namespace HVX::ScannerSimulator
