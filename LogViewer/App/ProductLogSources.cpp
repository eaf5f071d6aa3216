#include "LogViewer/App/ProductLogSources.h"

#include "Logging/RecordIdentifier/RecordIdentifier.h"
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"

#include <cstdio>
#include <utility>

namespace HVX::LogViewer::App {

template <class Logger>
void ProductLogSources::TellFallBack(const Logger& logger)
{
    const std::string& notice = logger.FallbackNotice();
    if (notice.empty()) return;
    Tell(notice, QStringLiteral("; the viewer uses the private log \"") + QString::fromStdString(logger.DataSegment().GetName()) +
                     QStringLiteral("\" instead, which the product's programs do not write."));
}

void ProductLogSources::TellClearedWithoutLock(const std::string& lockNotice, const std::string& logName)
{
    Tell(lockNotice, QStringLiteral("; the log \"") + QString::fromStdString(logName) +
                         QStringLiteral("\" was cleared without its lock, so an entry written meanwhile may have been cut."));
}

// What the system said when a segment could not be had, on standard error as the command-line
// programs say it.
void ProductLogSources::SayOpenFailures(const std::vector<HVX::Util::Failure>& failures)
{
    std::fputs(HVX::Util::DescribeEach(failures).c_str(), stderr);
}

// Each notice once per run, whatever was done when it came up.
void ProductLogSources::Tell(const std::string& notice, const QString& what)
{
    if (notice.empty() || !m_Told.insert(notice).second) return;
    QString text = QString::fromStdString(notice);
    text[0] = text[0].toUpper();
    text += what;
    if (m_Sink)
        m_Sink(text);
    else
        m_Waiting.append(text);
}

void ProductLogSources::OpenMain(Model::MainLogger& logger)
{
    OpenSharedMemLoggingForTavrinReader(logger);
    SayOpenFailures(logger.OpenFailures());
    TellFallBack(logger);
}

void ProductLogSources::OpenRemote(Model::EncryptedLogger& logger)
{
    // Whether it attached shows in the logger, which the reader looks at.
    static_cast<void>(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(logger));
    SayOpenFailures(logger.OpenFailures());
    TellFallBack(logger);
}

void ProductLogSources::OpenUtility(Model::EncryptedLogger& logger)
{
    // Whether it attached shows in the logger, which the reader looks at.
    static_cast<void>(HVX::Logging::Utility::OpenSharedMemLoggingForUtility(logger));
    SayOpenFailures(logger.OpenFailures());
    TellFallBack(logger);
}

std::shared_ptr<void> ProductLogSources::HoldForClearing()
{
    auto counter = std::make_shared<HVX::Logging::RecordIdentifier::RecordIdentifier>();
    SayOpenFailures(counter->OpenFailures());
    return counter;
}

void ProductLogSources::SetNoticeSink(NoticeSink sink)
{
    m_Sink = std::move(sink);
    if (!m_Sink) return;
    // The list is emptied before the sink runs, so a sink set from within a call cannot deliver
    // the same notices twice.
    const QStringList waiting = std::exchange(m_Waiting, {});
    for (const QString& text : waiting) m_Sink(text);
}

} // namespace HVX::LogViewer::App
