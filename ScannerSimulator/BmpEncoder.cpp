/*
 * Builds an uncompressed BMP in memory: file header, info header, a palette for one-channel
 * pictures, then the pixel rows. The sizes are worked out first, so that everything is appended in
 * file order and nothing is patched later. Numbers go out low byte first, whatever the host's byte
 * order.
 */
#include "ScannerSimulator/ImageEncoders.h"

namespace HVX::ScannerSimulator {
namespace {

void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

Bytes EncodeBmp(const Raster& picture)
{
    const bool gray = picture.Channels() == 1;
    const auto width = static_cast<std::uint32_t>(picture.Width());
    const auto height = static_cast<std::uint32_t>(picture.Height());
    // BMP rows fill whole groups of 4 bytes: 5 colour pixels take 15 bytes, rounded up to 16.
    const std::uint32_t rowBytes = (width * (gray ? 1 : 3) + 3) & ~3u;
    const std::uint32_t paletteBytes = gray ? 256 * 4 : 0;
    const std::uint32_t dataOffset = 14 + 40 + paletteBytes;

    Bytes out;
    out.reserve(dataOffset + rowBytes * height);
    out.push_back('B');
    out.push_back('M');
    Put32(out, dataOffset + rowBytes * height);
    Put32(out, 0);
    Put32(out, dataOffset);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height); // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, gray ? 8 : 24);
    Put32(out, 0); // no compression
    Put32(out, rowBytes * height);
    Put32(out, 3937); // 100 dpi in pixels per metre
    Put32(out, 3937);
    Put32(out, gray ? 256 : 0);
    Put32(out, 0);
    // Entry i is the gray of level i, so a gray pixel's byte serves as its own palette index.
    for (std::uint32_t i = 0; gray && i < 256; ++i) Put32(out, i * 0x010101u);

    for (int y = picture.Height() - 1; y >= 0; --y) {
        const std::uint8_t* row = picture.Row(y);
        const std::size_t start = out.size();
        for (std::uint32_t x = 0; x < width; ++x) {
            if (gray) {
                out.push_back(row[x]);
            } else {
                // BMP wants blue, green, red, the reverse of the raster's order.
                out.push_back(row[3 * x + 2]);
                out.push_back(row[3 * x + 1]);
                out.push_back(row[std::size_t{3} * x]);
            }
        }
        // Zero bytes fill the row up to rowBytes, which the sizes in the headers count on.
        out.resize(start + rowBytes, 0);
    }
    return out;
}

} // namespace HVX::ScannerSimulator
