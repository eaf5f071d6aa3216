// Feeds the output-unit reader arbitrary bytes, read with the encrypted logger's default key.
// ASan catches any read outside the input; the checks below are what must hold for any input.

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/OutputUnitReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& cipher = HVX::Logging::EncryptedMemoryLogger::DefaultEncrypter();
    const auto units = HVX::Logging::ReadOutputUnits(size == 0 ? nullptr : data, size, cipher);

    std::uint64_t nextOffset = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto& u = units[i];
        // Units are reported in input order, each starting where the previous one ended.
        if (u.m_Offset < nextOffset || u.m_Offset >= size) std::abort();
        if (u.m_Ok != u.m_Error.empty()) std::abort();
        if (u.m_Ok) {
            if (u.m_Text.find('\0') != std::string::npos) std::abort();
            if (u.m_Offset + 2 + u.m_Text.size() > size) std::abort();
        } else if (u.m_Error.find("truncated") != std::string::npos ||
                   u.m_Error.find("line feed") != std::string::npos) {
            if (i + 1 != units.size()) std::abort(); // framing lost: nothing may follow
        }
        nextOffset = u.m_Offset + 3;
    }
    if (size != 0 && units.empty()) std::abort();
    return 0;
}
