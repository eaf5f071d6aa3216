#include "LogViewer/App/AppDelegate.h"
#include "LogViewer/App/ProductLogSources.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halvex"));
    QApplication::setApplicationName(QStringLiteral("HVX-Log-Viewer"));
    QApplication::setDesktopFileName(QStringLiteral("HVX-Log-Viewer"));
    QApplication::setQuitOnLastWindowClosed(HVX::LogViewer::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    QSettings settings;
    HVX::LogViewer::ProductLogSources sources;
    HVX::LogViewer::AppDelegate delegate(sources, settings);
    delegate.window().show();
    return QApplication::exec();
}
