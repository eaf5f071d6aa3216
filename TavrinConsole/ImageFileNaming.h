#pragma once

// Names of the image files the console asks the library to save.

#include <string>

namespace HVX::TavrinConsole {

// By the first bytes: FF D8 ".jpg", "BM" ".bmp", "II" ".tif", a GIF87a/GIF89a signature (at
// least 8 bytes) ".gif", anything else ".tif". Null bytes or fewer than 2 are not looked at
// (".tif"). Reads at most the first 6 bytes, and only as many as count says there are.
const char* ImageExtension(const unsigned char* bytes, long count);

// directory + "Front"/"Rear" + "Bitonal"/"Grayscale"/"Color" (nothing for other colours)
// + item number + extension, e.g. FrontBitonal17.jpg or Front17.tif.
std::string ImageFileName(const std::string& directory, int side, int colour, int item, const char* extension);

} // namespace HVX::TavrinConsole
