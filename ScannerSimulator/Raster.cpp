#include "ScannerSimulator/Raster.h"

#include "ScannerSimulator/BitmapFont.h"

#include <algorithm>
#include <cstdlib>

namespace HVX::ScannerSimulator {

// Sizes below 1 become 1 and any channel count but 1 becomes 3, so the buffer is never empty. Its
// size is computed from the other members, which must therefore stay declared before it.
Raster::Raster(int width, int height, int channels, Rgb fill)
    : m_Width(std::max(width, 1)), m_Height(std::max(height, 1)), m_Channels(channels == 1 ? 1 : 3),
      m_Pixels(static_cast<std::size_t>(m_Width) * static_cast<std::size_t>(m_Height) * static_cast<std::size_t>(m_Channels))
{
    FillRect(0, 0, m_Width, m_Height, fill);
}

void Raster::Set(int x, int y, Rgb colour)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return;
    std::uint8_t* p = m_Pixels.data() + RowOffset(y) + static_cast<std::size_t>(x * m_Channels);
    if (m_Channels == 1) {
        // The weights add up to 1000, so white stays 255 and an equal-channel gray keeps its
        // value.
        p[0] = static_cast<std::uint8_t>((colour.r * 299 + colour.g * 587 + colour.b * 114) / 1000);
    } else {
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }
}

void Raster::FillRect(int x, int y, int w, int h, Rgb colour)
{
    // Clipping first keeps the loops inside the picture; a zero or negative size paints nothing.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, m_Width), y1 = std::min(y + h, m_Height);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) Set(xx, yy, colour);
}

void Raster::FrameRect(int x, int y, int w, int h, int thickness, Rgb colour)
{
    FillRect(x, y, w, thickness, colour);
    FillRect(x, y + h - thickness, w, thickness, colour);
    FillRect(x, y, thickness, h, colour);
    FillRect(x + w - thickness, y, thickness, h, colour);
}

void Raster::Line(int x0, int y0, int x1, int y1, int thickness, Rgb colour)
{
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        FillRect(x0 - thickness / 2, y0 - thickness / 2, thickness, thickness, colour);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

namespace {

// Texts come as UTF-8: only a character's first byte takes a place, so that a character outside
// the font prints as one "?".
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

int Raster::Text(int x, int y, std::string_view text, int scale, Rgb colour)
{
    for (char c : text) {
        if (IsContinuationByte(c)) continue;
        const auto columns = GlyphColumns(c);
        for (int col = 0; col < kGlyphWidth; ++col)
            for (int row = 0; row < kGlyphHeight; ++row)
                if ((columns[static_cast<std::size_t>(col)] >> row) & 1)
                    FillRect(x + col * scale, y + row * scale, scale, scale, colour);
        // Five columns of dots plus one blank one as spacing.
        x += kGlyphAdvance * scale;
    }
    return x;
}

int Raster::TextWidth(std::string_view text, int scale)
{
    // Counts characters just as Text does, so the width equals the distance Text advances,
    // including the last blank column.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); })) *
           kGlyphAdvance * scale;
}

Raster Raster::ToGray() const
{
    Raster gray(m_Width, m_Height, 1);
    for (int y = 0; y < m_Height; ++y) {
        const std::uint8_t* src = Row(y);
        for (int x = 0; x < m_Width; ++x) {
            const std::uint8_t* p = src + std::ptrdiff_t{x} * m_Channels;
            gray.Set(x, y, m_Channels == 1 ? Rgb{p[0], p[0], p[0]} : Rgb{p[0], p[1], p[2]});
        }
    }
    return gray;
}

Raster Raster::ToBitonal(std::uint8_t threshold) const
{
    Raster bitonal = ToGray();
    // The threshold itself counts as white: at 160, a value of 159 becomes 0 and 160 becomes 255.
    for (auto& v : bitonal.m_Pixels) v = v < threshold ? 0 : 255;
    return bitonal;
}

} // namespace HVX::ScannerSimulator
