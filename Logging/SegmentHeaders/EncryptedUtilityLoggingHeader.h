#pragma once

// The utility log source: segment "UMemVw", enciphered entries, settings in
// /Halvex/Logging/Default.ini (an absolute path, not below HOME).

#include <cstdint>
#include <string>

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

namespace HVX::Logging::Utility {

// Segment name, "NumberOfRecords" (default 10000) and "LengthOfRecord" (default 1024).
void GetMemoryConstants(std::string& name, std::uint32_t& numberOfRecords, std::uint32_t& lengthOfRecord);

// As the remote source's opening, with this source's file, name and defaults. Always true.
[[nodiscard]] bool OpenSharedMemLoggingForUtility(HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger>& logger);

// The settings file, rooted as the tools root it.
std::string SettingsFilePath();

// The cipher settings the file holds now: what a writer opening the log now enciphers with.
// Reading creates a missing file, as the opening does.
Sources::CipherSettings ReadCipherSettings();

} // namespace HVX::Logging::Utility
