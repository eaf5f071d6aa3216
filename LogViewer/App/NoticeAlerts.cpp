/*
 * Wraps each notice in a zero-delay timer whose context is the window, so an alert still pending
 * when the window is destroyed is dropped.
 */
#include "LogViewer/App/NoticeAlerts.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace HVX::LogViewer::App {

std::function<void(const QString&)> AlertEachNotice(QWidget& window)
{
    return [&window](const QString& text) {
        QTimer::singleShot(0, &window, [&window, text] { QMessageBox::warning(&window, window.windowTitle(), text); });
    };
}

} // namespace HVX::LogViewer::App
