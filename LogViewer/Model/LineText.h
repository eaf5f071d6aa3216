#pragma once

#include <QString>

#include <string_view>

namespace HVX::LogViewer {

// The text of one line of the read-out: its bytes up to the first zero byte, decoded in the
// locale's 8-bit encoding (Qt takes that to be UTF-8 on this platform; bytes that do not
// decode become U+FFFD). Never a null text.
QString LineTextFromBytes(std::string_view bytes);

} // namespace HVX::LogViewer
