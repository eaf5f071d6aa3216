/*
 * Turns bytes into Base64 text in one pass, three bytes to four characters, with line breaks
 * between groups.
 */
#include "ScannerSimulator/Base64.h"

namespace HVX::ScannerSimulator {

std::string EncodeBase64Lines(const std::uint8_t* data, std::size_t size)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4 + (size + 71) / 72 * 2);
    for (std::size_t i = 0; i < size; i += 3) {
        // 72 is a multiple of 3, so a break never splits a group; 72 bytes give none, 73 give one.
        if (i > 0 && i % 72 == 0) out += "\r\n";
        const std::uint32_t b0 = data[i];
        const std::uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const std::uint32_t triple = b0 << 16 | b1 << 8 | b2;
        out += kAlphabet[triple >> 18 & 63];
        out += kAlphabet[triple >> 12 & 63];
        // Missing input bytes count as zero above and show as padding here: the single byte 0x4D
        // gives "TQ==".
        out += i + 1 < size ? kAlphabet[triple >> 6 & 63] : '=';
        out += i + 2 < size ? kAlphabet[triple & 63] : '=';
    }
    return out;
}

} // namespace HVX::ScannerSimulator
