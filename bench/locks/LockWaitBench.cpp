// How a writer waits on the lock word: ours (spin briefly, yield, then sleep with a growing
// pause) against the pure spin the lock word used before, measured in the same run, rounds
// alternated (ours, peer, ours, peer, ...). Two figures:
//  - the processor time a writer uses while a reader that never leaves holds it off for the
//    whole bound (thread CPU time over the wait, as a share of one core);
//  - how soon a writer starts writing after a reader that held it off for 10 us, 100 us and
//    1 ms releases its share (median per round).
// Prints "NAME: ours X, peer Y, ratio R [min-max] (goal ...)" lines; the goal is for ours.
// HVX_BENCH_LOCK_BOUND_MS sets the bound of the first figure (default 5000, the product's),
// HVX_BENCH_ROUNDS the rounds (default 5).

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Logging/LineLock/SpinWait.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Util/SystemLog.h"

namespace {

using HVX::Logging::MemoryLogger;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t OneReader = 0x10000;

// The wait the lock word used before: re-read the word with a pause hint until it lets the
// writer in or the bound runs out, reading the clock every 256 rounds.
void PeerRegister(std::uint32_t* lock, std::chrono::milliseconds bound)
{
    std::atomic_ref<std::uint32_t> word(*lock);
    const auto deadline = Clock::now() + bound;
    std::uint32_t rounds = 0;
    std::uint32_t v = word.load();
    for (;;) {
        if (v < 0xFFFFu) {
            if (word.compare_exchange_weak(v, v + 1)) return;
            continue;
        }
        HVX::Logging::LineLock::CpuPause();
        if (++rounds % 256 == 0 && Clock::now() >= deadline) return;
        v = word.load();
    }
}

void PeerLeave(std::uint32_t* lock)
{
    std::atomic_ref<std::uint32_t>(*lock).fetch_sub(1);
}

double ThreadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// The share of one core a writer uses while held off for the whole bound by a reader that
// never leaves (ours then takes the share out of the word and writes).
double HeldOffCpuShare(bool ours, std::chrono::milliseconds bound)
{
    std::uint32_t word = OneReader;
    MemoryLogger::SetLockWaitBound(bound);
    const HVX::Util::ScopedSystemLogSink quiet([](const std::string&) {});
    double share = 0;
    std::thread writer([&] {
        const auto start = Clock::now();
        const double cpu = ThreadCpuSeconds();
        if (ours) {
            MemoryLogger::WriteLineLock lock(&word);
        } else {
            PeerRegister(&word, bound);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        share = (ThreadCpuSeconds() - cpu) / wall;
    });
    writer.join();
    MemoryLogger::SetLockWaitBound(MemoryLogger::DefaultLockWaitBound);
    return share;
}

// The median delay, in microseconds, from a reader's release to the waiting writer's start.
double StartAfterRelease(bool ours, std::chrono::microseconds hold, int samples)
{
    std::uint32_t word = 0;
    std::atomic_ref<std::uint32_t> w(word);
    std::atomic<int> asked{0}, waiting{0}, done{0};
    std::atomic<Clock::rep> started{0};
    std::thread writer([&] {
        for (int s = 1; s <= samples; ++s) {
            while (asked.load() < s) HVX::Logging::LineLock::CpuPause();
            waiting.store(s);
            if (ours) {
                MemoryLogger::WriteLineLock lock(&word);
                started.store(Clock::now().time_since_epoch().count());
            } else {
                PeerRegister(&word, std::chrono::milliseconds(5000));
                started.store(Clock::now().time_since_epoch().count());
                PeerLeave(&word);
            }
            done.store(s);
        }
    });
    std::vector<double> delays;
    for (int s = 1; s <= samples; ++s) {
        w.store(OneReader); // a reader holds the word
        asked.store(s);
        while (waiting.load() < s) HVX::Logging::LineLock::CpuPause();
        const auto until = Clock::now() + hold;
        while (Clock::now() < until) HVX::Logging::LineLock::CpuPause();
        const auto released = Clock::now();
        w.fetch_sub(OneReader);
        while (done.load() < s) HVX::Logging::LineLock::CpuPause();
        const auto start = Clock::time_point(Clock::duration(started.load()));
        delays.push_back(std::chrono::duration<double, std::micro>(start - released).count());
    }
    writer.join();
    return Median(delays);
}

template <typename Measure>
void Compare(const std::string& name, int rounds, const char* unit, double scale, const char* goal, Measure measure)
{
    std::vector<double> ours, peer, ratios;
    for (int r = 0; r < rounds; ++r) {
        ours.push_back(measure(true));
        peer.push_back(measure(false));
        ratios.push_back(ours.back() / peer.back());
    }
    std::printf("%s: ours %.3g %s, peer %.3g %s, ratio %.3g [%.3g-%.3g] (goal: ours %s)\n", name.c_str(),
                Median(ours) * scale, unit, Median(peer) * scale, unit, Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                goal);
    std::fflush(stdout);
}

} // namespace

int main()
{
    const int rounds = EnvInt("HVX_BENCH_ROUNDS", 5);
    const std::chrono::milliseconds bound(EnvInt("HVX_BENCH_LOCK_BOUND_MS", 5000));
    Compare("writer held off for the whole bound (" + std::to_string(bound.count()) + " ms), CPU of one core", rounds,
            "%", 100.0, "<= 2 %", [&](bool ours) { return HeldOffCpuShare(ours, bound); });
    const struct {
        const char* name;
        std::chrono::microseconds hold;
        int samples;
    } holds[] = {{"10 us", std::chrono::microseconds(10), 400},
                 {"100 us", std::chrono::microseconds(100), 300},
                 {"1 ms", std::chrono::microseconds(1000), 150}};
    for (const auto& h : holds)
        Compare(std::string("writer start after a reader held it off for ") + h.name + ", median delay", rounds,
                "us", 1.0, "<= 50 us", [&](bool ours) { return StartAfterRelease(ours, h.hold, h.samples); });
    return 0;
}
