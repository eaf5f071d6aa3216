#pragma once

#include <string>
#include <vector>

namespace hvxtest {

// "0123AB" -> {0x01, 0x23, 0xAB}; the text must hold an even number of hex digits.
inline std::vector<unsigned char> HexBytes(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace hvxtest
