#pragma once

#include <string>

#include "BlowFish/BlowFish.h"
#include "Util/ByteBuffer.h"

namespace HVX::BlowFish {

// Pads buffer with 1 to 7 zero bytes up to a multiple of 8 (none if it already is one) and
// enciphers it in place in ECB. Returns true. An empty buffer throws the cipher's
// std::length_error (length 0).
[[nodiscard]] bool BlowfishEncrypt(CBlowFish& cipher, HVX::Util::ByteBuffer& buffer);

// Deciphers buffer in place in ECB. Returns false, buffer untouched, if its size is no multiple
// of 8; padding is kept (readers stop at the first zero byte). An empty buffer throws.
[[nodiscard]] bool BlowfishDecrypt(CBlowFish& cipher, HVX::Util::ByteBuffer& buffer);

// Builds a cipher from a 32-byte key derived from passphrase (repeated to 32 characters, each
// XORed with a fixed mask) and runs BlowfishEncrypt (encipher true) or BlowfishDecrypt on buffer.
// False for an empty passphrase, buffer untouched.
[[nodiscard]] bool BlowfishConvert(const std::string& passphrase, HVX::Util::ByteBuffer& buffer, bool encipher);

} // namespace HVX::BlowFish
