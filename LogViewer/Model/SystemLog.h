#pragma once

#include <QString>

#include "Util/SystemLog.h"

namespace HVX::LogViewer::Model {

// A message of the viewer's for the administrator, in the local encoding, to the system log
// (Util/SystemLog.h, where tests capture it).
inline void WriteSystemLog(const QString& message)
{
    HVX::Util::WriteSystemLog(message.toLocal8Bit().toStdString());
}

} // namespace HVX::LogViewer::Model
