#pragma once

#include "LogViewer/Model/LogSources.h"

namespace HVX::LogViewer {

// The main, remote and utility sources as their settings files describe them.
class ProductLogSources final : public LogSources {
public:
    void OpenMain(MainLogger& logger) override;
    void OpenRemote(EncryptedLogger& logger) override;
    void OpenUtility(EncryptedLogger& logger) override;
    std::shared_ptr<void> HoldForClearing() override;
};

} // namespace HVX::LogViewer
