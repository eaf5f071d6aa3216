#pragma once

#include <chrono>
#include <cstdint>

namespace HVX::Logging {

// Tells the processor that the caller is in a busy-wait loop (cheaper for the sibling
// hyper-thread and for leaving the loop).
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// One busy wait on another party, bounded in time. Keep() pauses once and reports whether
// the caller may go on waiting; the clock is read only every few hundred rounds so the loop
// stays a plain re-read of the word.
class BoundedSpin {
public:
    explicit BoundedSpin(std::chrono::milliseconds bound)
        : m_Deadline(std::chrono::steady_clock::now() + bound)
    {
    }

    bool Keep()
    {
        CpuPause();
        if (++m_Rounds % 256 != 0) return true;
        return std::chrono::steady_clock::now() < m_Deadline;
    }

private:
    std::chrono::steady_clock::time_point m_Deadline;
    std::uint32_t m_Rounds = 0;
};

} // namespace HVX::Logging
