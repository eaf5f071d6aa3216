/*
 * Supplies the remote log's path, segment name and default record length of 256 to the shared
 * encrypted-source code. Opening, geometry and cipher queries all go through ReadSettings, so they
 * agree as long as the file is unchanged between calls.
 */
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"

#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"

namespace HVX::Logging::TavrinRemote {

namespace {

// Kept without the root: ReadEncryptedSourceSettings and SettingsFilePath each apply FixedPath
// once, and rooting it here would add the root twice.
constexpr const char* SettingsFile = "/Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini";

Sources::EncryptedSourceSettings ReadSettings()
{
    return Sources::ReadEncryptedSourceSettings(SettingsFile, "TRMemVw", 256);
}

} // namespace

void GetMemoryConstants(std::string& name, std::uint32_t& numberOfRecords, std::uint32_t& lengthOfRecord)
{
    Sources::FillMemoryConstants(ReadSettings(), name, numberOfRecords, lengthOfRecord);
}

bool OpenSharedMemLoggingForTavrinRemote(
    HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger>& logger)
{
    Sources::OpenEncryptedSource(logger, ReadSettings());
    return true;
}

std::string SettingsFilePath() { return Sources::FixedPath(SettingsFile); }

// Reads all settings but opens no log.
Sources::CipherSettings ReadCipherSettings() { return ReadSettings().cipher; }

} // namespace HVX::Logging::TavrinRemote
