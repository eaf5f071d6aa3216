#include "BlowFish/BlowfishBuffer.h"

#include <cstdint>

namespace HVX::BlowFish {
namespace {

constexpr std::size_t kConvertKeyBytes = 32;
constexpr unsigned char kConvertMask[10] = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0xF4, 0x2B, 0x9D, 0x36, 0xE8};
const SBlock kConvertChain(0x4A1D3C58u, 0x97E2B60Fu);

} // namespace

bool BlowfishEncrypt(CBlowFish& cipher, HVX::Util::ByteBuffer& buffer)
{
    const std::uint64_t rest = buffer.GetSize() % 8;
    // Size 13 leaves rest 5 and grows by 3 to 16. Address and size are read after this, so the
    // call covers the padding.
    if (rest != 0) buffer.Resize(buffer.GetSize() + 8 - rest);
    cipher.Encrypt(buffer.GetAddress(), buffer.GetSize(), CBlowFish::ECB);
    return true;
}

bool BlowfishDecrypt(CBlowFish& cipher, HVX::Util::ByteBuffer& buffer)
{
    if (buffer.GetSize() % 8 != 0) return false;
    cipher.Decrypt(buffer.GetAddress(), buffer.GetSize(), CBlowFish::ECB);
    return true;
}

bool BlowfishConvert(const std::string& passphrase, HVX::Util::ByteBuffer& buffer, bool encipher)
{
    if (passphrase.empty()) return false;
    std::string text = passphrase;
    while (text.size() < kConvertKeyBytes) text += passphrase;

    unsigned char key[kConvertKeyBytes];
    for (std::size_t i = 0; i < kConvertKeyBytes; ++i)
        key[i] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ kConvertMask[i % 10]);

    CBlowFish cipher(key, kConvertKeyBytes, kConvertChain);
    return encipher ? BlowfishEncrypt(cipher, buffer) : BlowfishDecrypt(cipher, buffer);
}

} // namespace HVX::BlowFish
