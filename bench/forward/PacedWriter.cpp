// Writes entries into the main log (opened like every tool opens it) at a set total rate from
// several threads, for a set time. Texts are "paced t=T n=N". Prints how many entries the log
// stored and how many LogStr refused ("STORED REFUSED"), so a reader's count can be judged.
//   forward_bench_writer RATE THREADS SECONDS

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Logging/MemoryLogger/CurrentThreadId.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: forward_bench_writer RATE THREADS SECONDS\n");
        return 2;
    }
    const double rate = std::atof(argv[1]);
    const int threads = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> log;
    OpenSharedMemLoggingForTavrin(log);
    if (!log.m_Logger.IsAttached() || rate <= 0 || threads <= 0) return 1;
    const auto perThread = static_cast<long>(rate * seconds / threads);
    const std::chrono::duration<double> gap(threads / rate);
    std::atomic<long> refused{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            const auto id = HVX::Logging::CurrentThreadId();
            for (long n = 0; n < perThread; ++n) {
                std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(gap * n));
                const std::string text = "paced t=" + std::to_string(t) + " n=" + std::to_string(n);
                const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
                if (!log.m_Logger.LogStr(now, 0, id, 0, text.c_str())) ++refused;
            }
        });
    for (auto& w : workers) w.join();
    std::printf("%ld %ld\n", perThread * threads - refused.load(), refused.load());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
