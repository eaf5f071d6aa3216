#pragma once

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

#include <memory>
#include <string>

namespace HVX::LogViewer::Model {

using MainLogger = HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger>;
using EncryptedLogger = HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger>;

// How the viewer reaches the product's three logs. Each Open* attaches a logger that the
// caller constructed and later destroys; an unattached logger reads as an empty log.
// Tests supply logs of their own; ProductLogSources opens the real ones.
class LogSources {
public:
    virtual ~LogSources() = default;
    virtual void OpenMain(MainLogger& logger) = 0;
    virtual void OpenRemote(EncryptedLogger& logger) = 0;
    virtual void OpenUtility(EncryptedLogger& logger) = 0;
    // Holds whatever must stay open while the logs are cleared (the shared record-number
    // counter); released when the returned object is destroyed. May be null.
    virtual std::shared_ptr<void> HoldForClearing() = 0;
    // After a log was cleared without its lock word (lockNotice, the logger's LockNotice(),
    // says why; logName is its data segment): writers were not kept out meanwhile. Sources
    // that tell the user override this; the default says nothing.
    virtual void TellClearedWithoutLock(const std::string& lockNotice, const std::string& logName)
    {
        static_cast<void>(lockNotice);
        static_cast<void>(logName);
    }
};

} // namespace HVX::LogViewer::Model
