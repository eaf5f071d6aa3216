/*
 * Tells the kind of a log from its first bytes, trying the most distinctive mark first.
 */
#include "Logging/LogFiles/FileKind.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "Logging/LogFiles/LogLine.h"

namespace HVX::Logging::LogFiles {

FileKind RecogniseKind(std::span<const unsigned char> bytes)
{
    // The second signature is that of an empty archive. This test precedes the one for units
    // because P and K, read as a little-endian length, give 19280, a multiple of 8.
    if (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
        ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6)))
        return FileKind::Zip;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    LineHead head;
    if (ParseLineHead(text.substr(0, 200), head)) return FileKind::Plain;
    if (bytes.size() >= 3) {
        std::uint16_t length = 0;
        std::memcpy(&length, bytes.data(), sizeof length);
        // The size is checked before the line feed is read: a length of 16 needs 19 bytes, with
        // the line feed at index 18.
        if (length != 0 && length % 8 == 0 && bytes.size() >= std::size_t{length} + 3 && bytes[2 + length] == '\n')
            return FileKind::Units;
    }
    return FileKind::Unknown;
}

const char* KindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Plain: return "plain";
    case FileKind::Units: return "units";
    case FileKind::Zip: return "zip";
    case FileKind::Unknown: break;
    }
    return "unknown";
}

} // namespace HVX::Logging::LogFiles
