#pragma once

#include <cstdint>

namespace HVX::BlowFish {

// One 64-bit cipher block. A buffer's bytes b0..b7 map to the halves big-endian:
// left = b0 b1 b2 b3, right = b4 b5 b6 b7. Also serves as the CBC/CFB chaining block.
struct SBlock {
    SBlock() = default;
    SBlock(std::uint32_t left, std::uint32_t right) : m_uiLeft(left), m_uiRight(right) {}

    friend bool operator==(const SBlock&, const SBlock&) = default;

    std::uint32_t m_uiLeft = 0;
    std::uint32_t m_uiRight = 0;
};

} // namespace HVX::BlowFish
