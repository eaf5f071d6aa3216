#pragma once

// Fatal check of the log store's calling contract: prints the expression, the function and
// the source file, then aborts. Never used for anything read from a block or a file.
#define HVX_LOG_ASSERT(expr)                                           \
    do {                                                               \
        if (!(expr)) ::HVX::Logging::AssertionFailed(#expr, __func__); \
    } while (false)

namespace HVX::Logging {
[[noreturn]] void AssertionFailed(const char* expression, const char* function);
} // namespace HVX::Logging
