#include "LogViewer/App/AppDelegate.h"
#include "LogViewer/App/CommandLine.h"
#include "LogViewer/App/ProductLogSources.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char** argv)
{
    if (const auto status = HVX::LogViewer::CommandLine::AnswerInformational(argc, argv)) return *status;
    QApplication app(argc, argv);
    const auto files = HVX::LogViewer::CommandLine::FilesToOpen(QApplication::arguments());
    if (!files) return 2;
    QApplication::setOrganizationName(QStringLiteral("Halvex"));
    QApplication::setApplicationName(QStringLiteral("HVX-Log-Viewer"));
    QApplication::setDesktopFileName(QStringLiteral("HVX-Log-Viewer"));
    QApplication::setQuitOnLastWindowClosed(HVX::LogViewer::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    QSettings settings;
    HVX::LogViewer::ProductLogSources sources;
    HVX::LogViewer::AppDelegate delegate(sources, settings);
    delegate.window().show();
    if (!files->isEmpty()) delegate.window().OpenFiles(*files);
    return QApplication::exec();
}
