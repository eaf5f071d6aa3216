#pragma once

// An uncompressed picture, one byte per channel, rows top to bottom, with the few drawing
// operations the simulated check images need.

#include <cstdint>
#include <string_view>
#include <vector>

namespace HVX::ScannerSimulator {

struct Rgb {
    std::uint8_t r, g, b;
};

class Raster {
public:
    // channels: 1 (gray) or 3 (RGB).
    Raster(int width, int height, int channels, Rgb fill = {255, 255, 255});

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Channels() const { return m_Channels; }
    const std::uint8_t* Row(int y) const { return m_Pixels.data() + RowOffset(y); }
    const std::vector<std::uint8_t>& Pixels() const { return m_Pixels; }

    // Points outside the picture are clipped.
    void Set(int x, int y, Rgb colour);
    void FillRect(int x, int y, int w, int h, Rgb colour);
    void FrameRect(int x, int y, int w, int h, int thickness, Rgb colour);
    void Line(int x0, int y0, int x1, int y1, int thickness, Rgb colour);
    // UTF-8 text in the built-in 5x7 font, each dot scale x scale pixels; lower case prints as
    // upper, any character outside the font as one "?".
    // Returns the x just past the text.
    int Text(int x, int y, std::string_view text, int scale, Rgb colour);
    static int TextWidth(std::string_view text, int scale);

    // A gray copy (luma), and a two-level copy (0 or 255) of it.
    Raster ToGray() const;
    Raster ToBitonal(std::uint8_t threshold = 160) const;

private:
    std::size_t RowOffset(int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Width * m_Channels); }

    int m_Width;
    int m_Height;
    int m_Channels;
    std::vector<std::uint8_t> m_Pixels;
};

} // namespace HVX::ScannerSimulator
