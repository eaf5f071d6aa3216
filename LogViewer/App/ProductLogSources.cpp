/*
 * Opens the logs and passes on a notice when one of them fell back to its private log. Each Open
 * method calls its opener first and then TellFallBack(), which reads the logger's notice, so that
 * order must stay. With a sink set, a notice goes out at once; before that it waits in m_Waiting
 * until SetNoticeSink() delivers it in order of arrival.
 */
#include "LogViewer/App/ProductLogSources.h"

#include "Logging/RecordIdentifier/RecordIdentifier.h"
#include "Logging/SegmentHeaders/EncryptedUtilityLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"

#include <utility>

namespace HVX::LogViewer {

template <class Logger>
void ProductLogSources::TellFallBack(const Logger& logger)
{
    const std::string& notice = logger.FallbackNotice();
    // insert() reports false for a notice already told, so opening a log again stays silent. The
    // test for empty also makes text[0] below valid.
    if (notice.empty() || !m_Told.insert(notice).second) return;
    QString text = QString::fromStdString(notice);
    text[0] = text[0].toUpper();
    text += QStringLiteral("; the viewer uses the private log \"") + QString::fromStdString(logger.DataSegment().GetName()) +
            QStringLiteral("\" instead, which the product's programs do not write.");
    if (m_Sink)
        m_Sink(text);
    else
        m_Waiting.append(text);
}

void ProductLogSources::OpenMain(MainLogger& logger)
{
    OpenSharedMemLoggingForTavrinReader(logger);
    TellFallBack(logger);
}

void ProductLogSources::OpenRemote(EncryptedLogger& logger)
{
    HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(logger);
    TellFallBack(logger);
}

void ProductLogSources::OpenUtility(EncryptedLogger& logger)
{
    HVX::Logging::Utility::OpenSharedMemLoggingForUtility(logger);
    TellFallBack(logger);
}

std::shared_ptr<void> ProductLogSources::HoldForClearing()
{
    return std::make_shared<HVX::Logging::RecordIdentifier::RecordIdentifier>();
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

} // namespace HVX::LogViewer
