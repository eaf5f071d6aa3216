#include "LogViewer/Model/ClearLogsCommand.h"

#include "LogViewer/Model/LogSources.h"
#include "LogViewer/Model/LoggingTableView.h"

#include <memory>

namespace HVX::LogViewer::Model {

bool ClearLogsCommand::Run(const std::function<void()>& refresh)
{
    bool busy = false;
    {
        const std::shared_ptr<void> hold = m_Sources.HoldForClearing();
        // A log that is not attached is skipped; one whose clear gave up kept its entries.
        const auto clear = [this, &busy](auto& log) {
            if (!log.m_Logger.IsAttached()) return;
            if (!log.m_Logger.ClearLogging()) busy = true;
            if (!log.LockNotice().empty()) m_Sources.TellClearedWithoutLock(log.LockNotice(), log.DataSegment().GetName());
        };
        MainLogger main;
        m_Sources.OpenMain(main);
        clear(main);
        EncryptedLogger remote;
        m_Sources.OpenRemote(remote);
        clear(remote);
        EncryptedLogger utility;
        m_Sources.OpenUtility(utility);
        clear(utility);
        if (refresh) refresh();
        // utility, remote and main are closed here in that order, then the hold is released.
    }
    if (busy && m_View != nullptr) m_View->ShowAlert(QString::fromLatin1(kBusyText), QString());
    return !busy;
}

} // namespace HVX::LogViewer::Model
