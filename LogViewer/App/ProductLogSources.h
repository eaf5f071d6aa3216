#pragma once

#include "LogViewer/Model/LogSources.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Util/Failure.h"

namespace HVX::LogViewer::App {

// The main, remote and utility sources as their settings files describe them.
//
// A source whose shared log exists but cannot be opened is read from its private log, and a
// log without its lock word is cleared without it; the viewer then says so, once per log and
// run: each such notice goes to the notice sink, or, before one is set, waits for it.
class ProductLogSources final : public Model::LogSources {
public:
    using NoticeSink = std::function<void(const QString&)>;

    void OpenMain(Model::MainLogger& logger) override;
    void OpenRemote(Model::EncryptedLogger& logger) override;
    void OpenUtility(Model::EncryptedLogger& logger) override;
    std::shared_ptr<void> HoldForClearing() override;
    void TellClearedWithoutLock(const std::string& lockNotice, const std::string& logName) override;

    void SetNoticeSink(NoticeSink sink);

private:
    template <class Logger>
    void TellFallBack(const Logger& logger);
    static void SayOpenFailures(const std::vector<HVX::Util::Failure>& failures);
    void Tell(const std::string& notice, const QString& text);

    NoticeSink m_Sink;
    QStringList m_Waiting;
    std::set<std::string> m_Told;
};

} // namespace HVX::LogViewer::App
