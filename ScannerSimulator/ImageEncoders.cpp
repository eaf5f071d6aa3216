#include "ScannerSimulator/ImageEncoders.h"

namespace HVX::ScannerSimulator {

Bytes Encode(const Raster& picture, ImageFormat format, bool bitonal)
{
    switch (format) {
    case ImageFormat::Jpeg: return EncodeJpeg(bitonal ? picture.ToBitonal() : picture, 80);
    case ImageFormat::Bmp: return EncodeBmp(bitonal ? picture.ToBitonal() : picture);
    case ImageFormat::TiffLittleEndian: return EncodeTiff(picture, false, bitonal);
    case ImageFormat::TiffBigEndian: return EncodeTiff(picture, true, bitonal);
    case ImageFormat::Gif87a: return EncodeGif(picture, false, bitonal);
    case ImageFormat::Gif89a: return EncodeGif(picture, true, bitonal);
    }
    return {};
}

} // namespace HVX::ScannerSimulator
