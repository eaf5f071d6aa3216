#include "LogViewer/Model/LineText.h"

#include <QByteArrayView>

#include <cstring>

namespace HVX::LogViewer {

QString LineTextFromBytes(std::string_view bytes)
{
    const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
    const auto length = zero != nullptr ? static_cast<const char*>(zero) - bytes.data()
                                        : static_cast<std::ptrdiff_t>(bytes.size());
    QString text = QString::fromLocal8Bit(QByteArrayView(bytes.data(), length));
    return text.isNull() ? QString::fromLatin1("") : text;
}

} // namespace HVX::LogViewer
