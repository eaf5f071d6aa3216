#pragma once

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace HVX::Logging::LineLock {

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

// One wait on another party, bounded in time. Keep() waits a little and reports whether the
// caller may go on waiting. Most waits end within microseconds (a writer leaving LogStr), so
// the first rounds only pause the processor; waits of up to a few milliseconds (a clear, a
// snapshot copy) yield the processor so the caller still starts soon after the other party
// leaves; longer waits (a party that may never leave) sleep, with a pause that grows to
// about a millisecond, so that a waiter held off for the whole bound costs next to nothing.
class BoundedWait {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds SpinPhase{50};
    static constexpr std::chrono::microseconds YieldPhase{2000};
    static constexpr std::chrono::microseconds FirstSleep{50};
    static constexpr std::chrono::microseconds LongestSleep{1000};

    explicit BoundedWait(std::chrono::microseconds bound)
        : m_Start(Clock::now()), m_Deadline(m_Start + bound)
    {
    }

    bool Keep()
    {
        switch (m_Phase) {
        case Phase::Spin: {
            CpuPause();
            // The clock is read only every few rounds while spinning, so the loop stays a
            // plain re-read of the word.
            if (++m_Rounds % 64 != 0) return true;
            const auto now = Clock::now();
            if (now - m_Start >= SpinPhase) m_Phase = Phase::Yield;
            return now < m_Deadline;
        }
        case Phase::Yield: {
            ::sched_yield();
            const auto now = Clock::now();
            if (now - m_Start >= YieldPhase) m_Phase = Phase::Sleep;
            return now < m_Deadline;
        }
        case Phase::Sleep: break;
        }
        const auto now = Clock::now();
        if (now >= m_Deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(m_Sleep, m_Deadline - now));
        m_Sleep = std::min(m_Sleep * 2, LongestSleep);
        return Clock::now() < m_Deadline;
    }

private:
    Clock::time_point m_Start;
    Clock::time_point m_Deadline;
    enum class Phase { Spin,
                       Yield,
                       Sleep };
    Phase m_Phase = Phase::Spin;
    std::chrono::microseconds m_Sleep = FirstSleep;
    std::uint32_t m_Rounds = 0;
};

} // namespace HVX::Logging::LineLock
