#include "ScannerSimulator/ImageEncoders.h"

#include <gif_lib.h>

namespace HVX::ScannerSimulator {
namespace {

// The library passes back the vector given to EGifOpen as UserData; returning less than length
// would count as a write error.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

std::uint8_t CubeIndex(const std::uint8_t* rgb)
{
    // Maps 0..255 to levels 0..5. For example 255, 128, 0 gives 5 * 36 + 3 * 6 + 0 = 198, whose
    // palette entry is 255, 153, 0.
    const auto level = [](std::uint8_t v) { return v * 6 / 256; };
    return static_cast<std::uint8_t>(level(rgb[0]) * 36 + level(rgb[1]) * 6 + level(rgb[2]));
}

} // namespace

Bytes EncodeGif(const Raster& picture, bool version89a, bool bitonal)
{
    const Raster source = bitonal ? picture.ToBitonal() : picture;
    const bool gray = source.Channels() == 1;
    GifColorType colours[256] = {};
    const int colourCount = bitonal ? 2 : 256;
    for (int i = 0; i < 256; ++i) {
        if (bitonal) {
            const GifByteType v = i == 1 ? 255 : 0;
            colours[i] = {v, v, v};
        } else if (gray) {
            const auto v = static_cast<GifByteType>(i);
            colours[i] = {v, v, v};
        } else if (i < 216) {
            colours[i] = {static_cast<GifByteType>(i / 36 * 51), static_cast<GifByteType>(i / 6 % 6 * 51),
                          static_cast<GifByteType>(i % 6 * 51)};
        }
    }

    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    if (gif == nullptr) return {};
    ColorMapObject* map = GifMakeMapObject(colourCount, colours);
    EGifSetGifVersion(gif, version89a);
    bool ok = map != nullptr && EGifPutScreenDesc(gif, source.Width(), source.Height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, source.Width(), source.Height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(source.Width()));
    for (int y = 0; ok && y < source.Height(); ++y) {
        const std::uint8_t* row = source.Row(y);
        for (int x = 0; x < source.Width(); ++x)
            line[static_cast<std::size_t>(x)] = bitonal ? (row[x] != 0 ? 1 : 0) : gray ? row[x]
                                                                                       : CubeIndex(row + std::ptrdiff_t{3} * x);
        ok = EGifPutLine(gif, line.data(), source.Width()) == GIF_OK;
    }
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    return ok ? out : Bytes{};
}

} // namespace HVX::ScannerSimulator
