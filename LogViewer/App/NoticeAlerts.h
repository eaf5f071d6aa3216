#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace HVX::LogViewer::App {

// A sink for the log sources' notices (a log read from its private copy, a clear without the
// lock word) that shows each one in a warning alert over window. The alert comes once the
// event loop is free: a notice may arise while the window is being made or in the middle of
// a blocking command. window must outlive every call of the sink.
std::function<void(const QString&)> AlertEachNotice(QWidget& window);

} // namespace HVX::LogViewer::App
