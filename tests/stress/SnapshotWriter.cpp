// A writer for the snapshot stress case: opens the main source the way the product's
// processes do and writes numbered load entries from several threads, each entry with a
// type number of its own (BASE * 1000000 + thread * 100000 + number), so that no two
// automatic snapshots get the same file name as long as every process has its own BASE.
// Prints "stored N" and exits 0 when every entry was stored.
//
//   stress-snapshot-writer COUNT THREADS BASE      (COUNT < 100000, THREADS <= 9, BASE <= 4000)

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Logging/MemoryLogger/CurrentThreadId.h"
#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"
#include "Tools/hvx-log-write/LogWriteOptions.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: stress-snapshot-writer COUNT THREADS BASE\n";
        return 2;
    }
    const auto count = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto threads = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto base = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    if (count == 0 || count >= 100000 || threads == 0 || threads > 9 || base > 4000) return 2;

    HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> log;
    OpenSharedMemLoggingForTavrin(log);
    if (!log.m_Logger.IsAttached()) {
        std::cerr << "cannot open the main log\n";
        return 1;
    }
    const auto pid = static_cast<std::uint64_t>(::getpid());
    std::atomic<std::uint64_t> stored{0};
    std::vector<std::thread> writers;
    for (std::uint32_t t = 1; t <= threads; ++t) {
        writers.emplace_back([&, t] {
            const std::uint64_t id = HVX::Logging::CurrentThreadId();
            for (std::uint32_t n = 1; n <= count; ++n) {
                using namespace std::chrono;
                const auto now = time_point_cast<microseconds>(system_clock::now());
                const std::string text = HVX::LogWrite::LoadEntryText(pid, t, n, id);
                if (log.m_Logger.LogStr(now, base * 1000000 + t * 100000 + n, id, 0, text.c_str())) ++stored;
            }
        });
    }
    for (auto& w : writers) w.join();
    std::cout << "stored " << stored.load() << "\n";
    return stored.load() == std::uint64_t{count} * threads ? 0 : 1;
}
