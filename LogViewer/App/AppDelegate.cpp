/*
 * Constructs the controller before the window, whose constructor takes a reference to it.
 */
#include "LogViewer/App/AppDelegate.h"

namespace HVX::LogViewer::App {

AppDelegate::AppDelegate(Model::LogSources& sources, QSettings& settings, bool readLiveLog)
    : m_Controller(sources, nullptr, readLiveLog), m_Window(m_Controller, settings)
{
}

} // namespace HVX::LogViewer::App
