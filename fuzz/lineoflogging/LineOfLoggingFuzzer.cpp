// One line of arbitrary bytes goes the way a refreshed log line goes: cut at a zero byte,
// decoded, split. The split must agree with ICU's engine and never touch memory it does not own.

#include "IcuFieldReference.h"
#include "LogViewer/Model/LineOfLogging.h"
#include "LogViewer/Model/LineText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString text = HVX::LogViewer::Model::LineTextFromBytes(bytes);
    const HVX::LogViewer::Model::LineOfLogging line = HVX::LogViewer::Model::LineOfLogging::FromBytes(bytes);

    if (line.Raw() != text) std::abort();
    const auto reference = hvxtest::IcuFields(text);
    if (!reference) return 0;
    if (line.time() != (*reference)[0] || line.threadId() != (*reference)[2] || line.logging() != (*reference)[3] ||
        line.typeOfLogging() != HVX::LogViewer::Model::IntegerValueOf((*reference)[1]))
        std::abort();
    // The field's own tail is found in it (a tail that starts inside a surrogate pair is no text).
    const QString tail = line.logging().right(3);
    if (!tail.isEmpty() && !tail.front().isLowSurrogate() && !line.LoggingContains(tail)) std::abort();
    return 0;
}
