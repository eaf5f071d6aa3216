#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace HVX::ScannerSimulator {

// Base64 with "\r\n" after every 72 input bytes (96 output characters), and none at the end.
std::string EncodeBase64Lines(const std::uint8_t* data, std::size_t size);

} // namespace HVX::ScannerSimulator
