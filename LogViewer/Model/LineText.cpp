#include "LogViewer/Model/LineText.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <cstring>

namespace HVX::LogViewer::Model {

QString LineTextFromBytes(std::string_view bytes)
{
    if (bytes.empty()) return QString::fromLatin1(""); // its data may be null
    const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
    const auto length = zero != nullptr ? static_cast<const char*>(zero) - bytes.data()
                                        : static_cast<std::ptrdiff_t>(bytes.size());
    const QByteArrayView view(bytes.data(), length);
    // A line that is no valid UTF-8 is shown byte for byte, each byte its Latin-1 character,
    // so nothing is lost behind replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (utf8.hasError()) text = QString::fromLatin1(view);
    return text.isNull() ? QString::fromLatin1("") : text;
}

} // namespace HVX::LogViewer::Model
