#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"

namespace HVX::Logging {

// One output unit of an encrypted log's file or stream, as read back.
struct OutputUnit {
    std::uint64_t m_Offset = 0; // where the unit's length field starts in the input
    bool m_Ok = false;
    std::string m_Text;  // when ok: the deciphered bytes up to their first NUL (a formatted line)
    std::string m_Error; // when not ok: what is wrong with the unit
};

// Reads the output units in data[0, size): each is a 16-bit length n (host byte order), n bytes
// of ECB ciphertext and one line feed. Trusts nothing it reads and never reads outside the input.
//
// A unit whose extent is known (length and line feed in place) but whose length is 0 or no
// multiple of 8 is reported as an error and skipped; reading goes on with the next unit. A unit
// cut off by the end of the input, or one without its line feed, is reported as an error and
// ends the reading, since the next unit's start is then unknown. Empty input gives no units.
std::vector<OutputUnit> ReadOutputUnits(const unsigned char* data, std::size_t size,
                                        const HVX::BlowFish::CBlowFish& cipher);

} // namespace HVX::Logging
