#pragma once

#include <cstddef>
#include <span>

namespace HVX::Logging::LogFiles {

// What a log file holds, recognised by its content, never by its name.
enum class FileKind {
    Unknown,   // none of the below (also: empty)
    Plain,     // formatted lines: a main log's dump, snapshot or archive member
    Units,     // enciphered output units: a remote or utility log's dump, snapshot or member
    Zip,       // a zip archive such as the viewer's Save writes
    Collected, // RFC 5424 lines of a syslog collector holding the forwarder's entries
};

// Looks at the start of bytes only: a zip signature, a well-formed first formatted line, a first
// output unit whose length is a multiple of 8 and is followed by its line feed, or else a
// formatted line or a collector's line of one of the forwarder's messages (an entry, a
// heartbeat, a gap report) among the first few lines.
FileKind RecogniseKind(std::span<const unsigned char> bytes);

// "plain", "units", "zip", "collected", "unknown".
const char* KindName(FileKind kind);

} // namespace HVX::Logging::LogFiles
