/*
 * Ties the shared encrypted-source code to one settings file, one segment name and a default
 * record length of 1024. Both entry points call ReadSettings anew, so geometry reported after an
 * edit can differ from that of a log opened before it.
 */
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"

#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"

namespace HVX::Logging::Utility {

namespace {

Sources::EncryptedSourceSettings ReadSettings()
{
    return Sources::ReadEncryptedSourceSettings("/Halvex/Logging/Default.ini", "UMemVw", 1024);
}

} // namespace

void GetMemoryConstants(std::string& name, std::uint32_t& numberOfRecords, std::uint32_t& lengthOfRecord)
{
    Sources::FillMemoryConstants(ReadSettings(), name, numberOfRecords, lengthOfRecord);
}

bool OpenSharedMemLoggingForUtility(
    HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger>& logger)
{
    Sources::OpenEncryptedSource(logger, ReadSettings());
    return true;
}

} // namespace HVX::Logging::Utility
