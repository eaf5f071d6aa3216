// Feeds the output-unit framing arbitrary bytes, deciphered with the encrypted logger's default
// key, and seals the bytes as a unit's line and frames that back. ASan catches any read outside
// the input; the checks below are what must hold for any input.

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/OutputUnit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace HVX::Logging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& cipher = EncryptedMemoryLogger::DefaultEncrypter();
    const std::span<const unsigned char> bytes(size == 0 ? nullptr : data, size);
    std::vector<unsigned char> clear;

    // Unit after unit until the framing is lost; each unit lies inside the input.
    std::size_t pos = 0;
    while (pos < size) {
        const long framed = FrameUnitAt(bytes, pos);
        if (framed < 0) {
            if (UnitFramingError(bytes, pos).empty()) std::abort();
            break;
        }
        if (!UnitFramingError(bytes, pos).empty()) std::abort();
        const auto length = static_cast<std::size_t>(framed);
        if (UnitSize(length) > size - pos || bytes[pos + UnitSize(length) - 1] != kUnitSeparator) std::abort();
        const std::string_view text = DecipherUnitPrefix(bytes, pos, length, cipher, clear);
        if (UnitDecipherable(length) ? text.size() > length : !text.empty()) std::abort();
        if (text.find('\0') != std::string_view::npos) std::abort();
        // A prefix of the clear text is the start of the whole one.
        const std::string whole(text);
        const std::string_view head = DecipherUnitPrefix(bytes, pos, 1 + size % 17, cipher, clear);
        if (whole.compare(0, head.size(), head) != 0) std::abort();
        pos += UnitSize(length);
    }
    // Past the end or anywhere inside, never a read outside the input.
    (void)DecipherUnitPrefix(bytes, size, 64, cipher, clear);
    if (size > 0) (void)DecipherUnitPrefix(bytes, data[0] % size, 1024, cipher, clear);

    // The input as a unit's line: one unit, framed whole, that deciphers to the line up to its
    // first NUL (cut where the length field ends).
    HVX::Util::ByteBuffer unit;
    unit.Append(data, size);
    const std::uint64_t start = BeginOutputUnit(unit);
    unit.Append(data, size);
    SealOutputUnit(unit, start, cipher);
    const std::span<const unsigned char> sealed(unit.GetAddress(), unit.GetSize());
    const long framed = FrameUnitAt(sealed, start);
    if (framed < 0 || !UnitDecipherable(static_cast<std::size_t>(framed)) ||
        start + UnitSize(static_cast<std::size_t>(framed)) != sealed.size())
        std::abort();
    const std::string_view line = DecipherUnitPrefix(sealed, start, static_cast<std::size_t>(framed), cipher, clear);
    const std::string_view given(reinterpret_cast<const char*>(data), size);
    if (line != given.substr(0, std::min({given.find('\0'), given.size(), kUnitMaxCipherBytes - 1}))) std::abort();
    return 0;
}
