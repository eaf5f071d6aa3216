#pragma once

// Log texts come from any process that can write the log. Shown on a terminal, a control
// character in one (an escape sequence, a carriage return, a bell) would act on the terminal
// instead of being seen: retitle it, hide lines, rewrite what was shown. These functions turn
// every such byte into a visible "\xHH" (two lowercase hex digits), the way pagers show them.
//
// Escaped: the C0 controls except tab (0x00-0x08, 0x0a-0x1f), DEL (0x7f), and every byte that
// is not part of a well-formed UTF-8 sequence or that encodes a C1 control (U+0080-U+009F),
// since terminals act on those too. Everything else, printable ASCII, tab and well-formed
// UTF-8, is copied unchanged. A text is escaped byte by byte, so "\x1b" in the output may
// also have been those four characters in the log; the output is for reading, not parsing.

#include <cstddef>
#include <string>
#include <string_view>

namespace HVX::StringFormat {

// The most bytes WriteTerminalSafeText writes for one input byte.
inline constexpr std::size_t TerminalSafeGrowth = 4;

// Writes the terminal-safe form of text[0, length) to out, which must hold
// TerminalSafeGrowth * length bytes. Returns the number of bytes written (no NUL).
std::size_t WriteTerminalSafeText(char* out, const char* text, std::size_t length);

// Appends the terminal-safe form of text to out.
void AppendTerminalSafeText(std::string& out, std::string_view text);

// The terminal-safe form of text.
std::string TerminalSafeText(std::string_view text);

} // namespace HVX::StringFormat
