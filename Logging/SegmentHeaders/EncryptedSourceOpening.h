#pragma once

// What the two encrypted log sources (remote and utility) share: their settings file at a
// fixed absolute path, a fixed segment name, and the cipher settings of that file.

#include <cstdint>
#include <string>
#include <string_view>

#include "BlowFish/BlowFish.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

namespace HVX::Logging::Sources {

struct EncryptedSourceSettings {
    std::string name;
    std::uint32_t numberOfRecords = 10000;
    std::uint32_t lengthOfRecord = 0;
    CipherSettings cipher;
    std::string sharedGroup = "hvxlog"; // "SharedGroup": whose segments root writes besides its own
};

// Reads section "Logging" of the file at absoluteIniPath (rooted by FixedPath):
// "NumberOfRecords" (default 10000), "LengthOfRecord" (default defaultLength) and the cipher
// keys, "SharedGroup". The name is fixedName (with the test suffix, if any), never read from the file.
EncryptedSourceSettings ReadEncryptedSourceSettings(std::string_view absoluteIniPath, std::string_view fixedName,
                                                    std::uint32_t defaultLength);

// The three geometry outputs of a source's GetMemoryConstants.
void FillMemoryConstants(const EncryptedSourceSettings& settings, std::string& name, std::uint32_t& numberOfRecords,
                         std::uint32_t& lengthOfRecord);

// The source's cipher: key length 8 and the chaining block of the settings.
HVX::BlowFish::CBlowFish MakeSourceCipher(const CipherSettings& settings);

// Open as Global, else Local (SharedMemoryLogger::OpenGlobalElseLocal), for the use the caller
// set on logger (a writer unless it set Use::Read); snapshots off (left alone in a log that is
// not ours to write); the source's cipher installed. Says nothing: why neither log could be had
// is in logger.OpenFailures().
void OpenEncryptedSource(HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger>& logger,
                         const EncryptedSourceSettings& settings);

} // namespace HVX::Logging::Sources
