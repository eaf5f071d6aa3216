#pragma once

// The remote log source: segment "TRMemVw", enciphered entries, settings in
// /Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini (an absolute path, not below HOME).

#include <cstdint>
#include <string>

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

namespace HVX::Logging::TavrinRemote {

// Segment name, "NumberOfRecords" (default 10000) and "LengthOfRecord" (default 256).
void GetMemoryConstants(std::string& name, std::uint32_t& numberOfRecords, std::uint32_t& lengthOfRecord);

// Opens the source on logger (constructed, not yet opened): Global, else Local; automatic
// snapshots off; the cipher of the settings file ("EncryptionKeyA", "EncryptionKeyB",
// "EncryptionChainBlock", built-in defaults otherwise) installed. Always true: whether a
// segment was attached shows in logger.m_Logger.IsAttached().
[[nodiscard]] bool OpenSharedMemLoggingForTavrinRemote(
    HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger>& logger);

// The settings file, rooted as the tools root it.
std::string SettingsFilePath();

// The cipher settings the file holds now: what a writer opening the log now enciphers with.
// Reading creates a missing file, as the opening does.
Sources::CipherSettings ReadCipherSettings();

} // namespace HVX::Logging::TavrinRemote
