#pragma once

#include <cstdint>
#include <string>

// String helpers shared by the INI reader and the command-line tools. All of them work on
// bytes: only ASCII letters fold case and only the six ASCII whitespace characters (space,
// tab, LF, VT, FF, CR) are whitespace; bytes of 0x80 and above are never either. No locale
// is consulted, so results do not change when a program calls setlocale.
namespace HVX::Util::stdString {

// True for space, \t, \n, \v, \f and \r.
bool isWhitespace(char c);

// Removes leading and trailing whitespace in place; whitespace only becomes empty.
void trim(std::string& text);

// Same length and same bytes once A-Z are lowered.
bool equalToNoCase(const std::string& a, const std::string& b);

// Three-way comparison of the lower-cased strings, bytes compared as unsigned values;
// on an equal common part the shorter orders first. Negative, 0 or positive.
std::int32_t compareNoCase(const std::string& a, const std::string& b);

} // namespace HVX::Util::stdString
