#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"

#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"

namespace HVX::Logging::TavrinRemote {

namespace {

Sources::EncryptedSourceSettings ReadSettings()
{
    return Sources::ReadEncryptedSourceSettings("/Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini", "TRMemVw", 256);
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

} // namespace HVX::Logging::TavrinRemote
