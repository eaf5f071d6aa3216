/*
 * The controller is built first because the window's constructor uses it.
 */
#include "LogViewer/App/AppDelegate.h"

namespace HVX::LogViewer {

AppDelegate::AppDelegate(LogSources& sources, QSettings& settings)
    : m_Controller(sources), m_Window(m_Controller, settings)
{
}

} // namespace HVX::LogViewer
