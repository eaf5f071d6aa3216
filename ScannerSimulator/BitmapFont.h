#pragma once

#include <array>
#include <cstdint>

namespace HVX::ScannerSimulator {

// A 5x7 dot font for the printable ASCII range " " to "Z" and "_": five columns per glyph,
// bit 0 the top row. Characters outside it (after upper-casing) print as "?".
std::array<std::uint8_t, 5> GlyphColumns(char c);

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

} // namespace HVX::ScannerSimulator
