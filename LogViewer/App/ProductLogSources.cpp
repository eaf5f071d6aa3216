#include "LogViewer/App/ProductLogSources.h"

#include "Logging/RecordIdentifier/RecordIdentifier.h"
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"

namespace HVX::LogViewer {

void ProductLogSources::OpenMain(MainLogger& logger) { OpenSharedMemLoggingForTavrin(logger); }

void ProductLogSources::OpenRemote(EncryptedLogger& logger)
{
    HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(logger);
}

void ProductLogSources::OpenUtility(EncryptedLogger& logger)
{
    HVX::Logging::Utility::OpenSharedMemLoggingForUtility(logger);
}

std::shared_ptr<void> ProductLogSources::HoldForClearing()
{
    return std::make_shared<HVX::Logging::RecordIdentifier::RecordIdentifier>();
}

} // namespace HVX::LogViewer
