#include "StringFormat/Common/TerminalSafeText.h"

namespace HVX::StringFormat {
namespace {

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at text[i] that encodes a code point from
// U+00A0 up (no overlong forms, no surrogates, nothing past U+10FFFF); 0 when there is none.
std::size_t ShowableSequenceLength(const unsigned char* text, std::size_t i, std::size_t length)
{
    const unsigned char lead = text[i];
    const std::size_t left = length - i;
    unsigned char low = 0x80; // bounds of the second byte, which rule out the bad forms
    unsigned char high = 0xBF;
    std::size_t size = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        if (lead == 0xC2) low = 0xA0; // U+0080-U+009F are the C1 controls
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < size || text[i + 1] < low || text[i + 1] > high) return 0;
    for (std::size_t k = 2; k < size; ++k)
        if (!IsContinuation(text[i + k])) return 0;
    return size;
}

} // namespace

std::size_t WriteTerminalSafeText(char* out, const char* text, std::size_t length)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = in[i];
        if ((c >= 0x20 && c < 0x7F) || c == '\t') {
            out[n++] = static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t size = ShowableSequenceLength(in, i, length)) {
                for (std::size_t k = 0; k < size; ++k) out[n++] = static_cast<char>(in[i + k]);
                i += size;
                continue;
            }
        }
        out[n++] = '\\';
        out[n++] = 'x';
        out[n++] = Hex[c >> 4];
        out[n++] = Hex[c & 0xF];
        ++i;
    }
    return n;
}

void AppendTerminalSafeText(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    out.resize(start + TerminalSafeGrowth * text.size());
    out.resize(start + WriteTerminalSafeText(out.data() + start, text.data(), text.size()));
}

std::string TerminalSafeText(std::string_view text)
{
    std::string out;
    AppendTerminalSafeText(out, text);
    return out;
}

} // namespace HVX::StringFormat
