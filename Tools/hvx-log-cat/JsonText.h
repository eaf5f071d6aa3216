#pragma once

// Text as the inside of a JSON string: quotes, backslashes and control characters (DEL too)
// escaped, well-formed UTF-8 as it stands, each byte that starts no well-formed sequence
// replaced by U+FFFD. Runs of bytes that need nothing are found a word at a time and copied
// whole, so a usual log text costs little more than its copy.

#include <cstddef>
#include <string>
#include <string_view>

namespace HVX::Tools::LogCat {

// The most bytes one byte of text can come to (a control character as \u00XX).
inline constexpr std::size_t kJsonBytesPerByte = 6;

// Writes text's JSON form at out, which must have room for kJsonBytesPerByte * text.size()
// bytes; returns the end of what was written.
char* PutJsonString(char* out, std::string_view text);

// The same appended to a string.
void AppendJsonString(std::string& out, std::string_view text);

// Where a piece of text that starts at from and holds at most most bytes (at least 4) may end
// so that its JSON form, written piece after piece, is the same as the whole text's: never
// inside a sequence that would be well-formed whole.
std::size_t JsonPieceEnd(std::string_view text, std::size_t from, std::size_t most);

} // namespace HVX::Tools::LogCat
