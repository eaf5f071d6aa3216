#pragma once

// Builds the bytes of log files for the reader's tests: formatted lines and output units
// enciphered the way the encrypted logger writes them.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"

namespace hvxtest {

inline std::string Line(const std::string& time, std::uint32_t type, const std::string& text, int indent = 0)
{
    char head[80];
    std::snprintf(head, sizeof head, "%s %010u 0x%016llx ", time.c_str(), type, 0x1fULL);
    return head + std::string(2 * static_cast<std::size_t>(indent), ' ') + text + "\n";
}

// One output unit: length, ECB ciphertext of line + NUL padded to 8, line feed.
inline std::string Unit(const HVX::BlowFish::CBlowFish& cipher, const std::string& line)
{
    std::vector<unsigned char> clear(line.begin(), line.end());
    clear.push_back(0);
    clear.resize((clear.size() + 7) / 8 * 8, 0);
    cipher.Encrypt(clear.data(), clear.size());
    const auto length = static_cast<std::uint16_t>(clear.size());
    std::string unit(2, '\0');
    std::memcpy(unit.data(), &length, 2);
    unit.append(clear.begin(), clear.end());
    unit += '\n';
    return unit;
}

inline HVX::BlowFish::CBlowFish Cipher(const char* key8)
{
    return HVX::BlowFish::CBlowFish(reinterpret_cast<const unsigned char*>(key8), 8, HVX::BlowFish::SBlock(1, 2));
}

inline std::span<const unsigned char> Span(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

} // namespace hvxtest
