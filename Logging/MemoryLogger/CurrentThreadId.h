#pragma once

#include <cstdint>

namespace HVX::Logging {

// The calling thread's identifier as writers store it in a log slot: the native thread
// handle value (pthread_self()) widened to 64 bits.
std::uint64_t CurrentThreadId();

} // namespace HVX::Logging
