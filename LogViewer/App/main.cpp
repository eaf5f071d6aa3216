#include "LogViewer/App/AppDelegate.h"
#include "LogViewer/App/ProductLogSources.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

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
    // A log read from its private copy is told once the window is up (the first reading is
    // done while the window is made).
    sources.SetNoticeSink([&delegate](const QString& text) {
        QTimer::singleShot(0, &delegate.window(), [&delegate, text] {
            QMessageBox::warning(&delegate.window(), delegate.window().windowTitle(), text);
        });
    });
    return QApplication::exec();
}
