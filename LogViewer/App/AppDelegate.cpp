#include "LogViewer/App/AppDelegate.h"

namespace HVX::LogViewer {

AppDelegate::AppDelegate(LogSources& sources, QSettings& settings, bool readLiveLog)
    : m_Controller(sources, nullptr, readLiveLog), m_Window(m_Controller, settings)
{
}

} // namespace HVX::LogViewer
