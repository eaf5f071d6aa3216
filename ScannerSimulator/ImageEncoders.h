#pragma once

// Encoders that turn a Raster into the bytes of an image file. Each returns an empty vector
// when its library reports a failure; none throws for bad pictures.

#include "ScannerSimulator/Raster.h"

#include <cstdint>
#include <vector>

namespace HVX::ScannerSimulator {

using Bytes = std::vector<std::uint8_t>;

enum class ImageFormat { Jpeg,
                         Bmp,
                         TiffLittleEndian,
                         TiffBigEndian,
                         Gif87a,
                         Gif89a };

Bytes EncodeJpeg(const Raster& picture, int quality);
// 8-bit grayscale with a palette for one channel, 24-bit otherwise.
Bytes EncodeBmp(const Raster& picture);
// bitonal: one bit per pixel with CCITT group 4, else 8 bits per channel with LZW.
Bytes EncodeTiff(const Raster& picture, bool bigEndian, bool bitonal);
// Two colours for bitonal, 256 grays, or a 6x6x6 colour cube.
Bytes EncodeGif(const Raster& picture, bool version89a, bool bitonal);

Bytes Encode(const Raster& picture, ImageFormat format, bool bitonal);

} // namespace HVX::ScannerSimulator
