/*
 * Tells a log's kind from its first bytes, and the first test that fits decides. The zip signature
 * comes first, then the first line or unit, and last the beginnings of the next few lines.
 * KindName turns the result into a word.
 */
#include "Logging/LogFiles/FileKind.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "Logging/LogFiles/CollectorLine.h"
#include "Logging/LogFiles/LogLine.h"

namespace HVX::Logging::LogFiles {

FileKind RecogniseKind(std::span<const unsigned char> bytes)
{
    // 3, 4 marks an archive's first member; 5, 6 marks the end record, with which an empty archive
    // starts.
    if (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
        ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6)))
        return FileKind::Zip;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    LineHead head;
    if (ParseLineHead(text.substr(0, 200), head)) return FileKind::Plain;
    CollectorMessage message;
    const auto isCollected = [&message](std::string_view line) {
        // The forwarder's heartbeats and gap reports count too: a collector keeps them in files
        // of their own, which read as files without entries.
        const CollectorLineKind kind = ParseCollectorLine(line.substr(0, line.find('\n')), message);
        return kind == CollectorLineKind::Entry || kind == CollectorLineKind::Heartbeat || kind == CollectorLineKind::Gap;
    };
    if (isCollected(text.substr(0, 65536))) return FileKind::Collected;
    if (bytes.size() >= 3) {
        std::uint16_t length = 0;
        std::memcpy(&length, bytes.data(), sizeof length);
        // A length of 16 needs at least 19 bytes, with the line feed at index 18; the size test
        // must come before that access.
        if (length != 0 && length % 8 == 0 && bytes.size() >= std::size_t{length} + 3 && bytes[2 + length] == '\n')
            return FileKind::Units;
    }
    // A few lines of something else before the first entry (they are reported when read).
    std::size_t pos = 0;
    for (int line = 0; line < 8; ++line) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos || lf > 65536) break;
        // At most the size, so the substr calls below cannot throw; after a final line feed they
        // give empty text.
        pos = lf + 1;
        if (ParseLineHead(text.substr(pos, 200), head)) return FileKind::Plain;
        if (isCollected(text.substr(pos, 65536))) return FileKind::Collected;
    }
    return FileKind::Unknown;
}

const char* KindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Plain: return "plain";
    case FileKind::Units: return "units";
    case FileKind::Zip: return "zip";
    case FileKind::Collected: return "collected";
    case FileKind::Unknown: break;
    }
    // Reached by Unknown and by a value outside the enumeration.
    return "unknown";
}

} // namespace HVX::Logging::LogFiles
