#pragma once

#include <QString>

#include <string_view>

namespace HVX::LogViewer::Model {

// The text of one line of the read-out: its bytes up to the first zero byte, decoded as UTF-8;
// a line that is not valid UTF-8 is taken byte for byte as Latin-1. Never a null text.
QString LineTextFromBytes(std::string_view bytes);

} // namespace HVX::LogViewer::Model
