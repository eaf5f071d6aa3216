#pragma once

// The text form of one slot: "<date> <time>.<ms> <type> <thread> " + indentation + text + LF,
// written straight into a caller's buffer.

#include <cstddef>
#include <cstdint>

#include "Logging/MemoryLogger/MemoryLogger.h"

namespace HVX::Logging {

// How a slot's text is put into its line.
enum class TextForm {
    AsStored,     // byte for byte, up to its first NUL
    TerminalSafe, // control characters shown as "\xHH" (see TerminalSafeText.h)
};

// Indent levels above this are formatted as this many: the level comes from whatever process
// wrote the slot, and 65535 levels would turn each short entry into 128 KiB of blanks.
inline constexpr std::uint16_t MaxIndentLevel = 64;

// The longest line WriteFormattedLine can produce for slots with a text area of recordLength.
std::size_t MaxFormattedLineLength(std::uint32_t recordLength, TextForm form);

// Writes the line of record, whose text area is recordLength bytes (it may lack its NUL), to
// out, which must hold MaxFormattedLineLength(recordLength, form) bytes. Returns its length.
std::size_t WriteFormattedLine(char* out, const MemoryLogger::recordHeader* record, std::uint32_t recordLength,
                               TextForm form);

} // namespace HVX::Logging
