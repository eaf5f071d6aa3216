#include "TavrinConsole/ImageFileNaming.h"

#include <cstring>

namespace HVX::TavrinConsole {

const char* ImageExtension(const unsigned char* bytes, long count)
{
    if (bytes == nullptr || count <= 1) return ".tif";
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) return ".jpg";
    if (bytes[0] == 'B' && bytes[1] == 'M') return ".bmp";
    if (bytes[0] == 'I' && bytes[1] == 'I') return ".tif";
    // The length test comes first, so memcmp reads six bytes only when they exist.
    if (count >= 8 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0)) return ".gif";
    return ".tif";
}

std::string ImageFileName(const std::string& directory, int side, int colour, int item, const char* extension)
{
    // No separator is added, so directory must end with one: "out/", 1, 2, 5, ".jpg" gives
    // "out/RearColor5.jpg".
    std::string name = directory;
    name += side == 0 ? "Front" : "Rear";
    switch (colour) {
    case 0: name += "Bitonal"; break;
    case 1: name += "Grayscale"; break;
    case 2: name += "Color"; break;
    default: break;
    }
    return name + std::to_string(item) + extension;
}

} // namespace HVX::TavrinConsole
