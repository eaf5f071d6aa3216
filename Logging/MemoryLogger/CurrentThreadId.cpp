/*
 * Gives the calling thread's pthread_self() handle as a number; a value may recur once its thread
 * has ended.
 */
#include "Logging/MemoryLogger/CurrentThreadId.h"

#include <pthread.h>

#include <type_traits>

namespace HVX::Logging {

std::uint64_t CurrentThreadId()
{
    const pthread_t self = ::pthread_self();
    if constexpr (std::is_pointer_v<pthread_t>)
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(self));
    else
        return static_cast<std::uint64_t>(self);
}

} // namespace HVX::Logging
