// A writer for the snapshot stress case: opens the main source the way the product's
// processes do and writes numbered load entries from several threads, each entry with a
// type number of its own (BASE * 1000000 + thread * 100000 + number), so that no two
// automatic snapshots get the same file name as long as every process has its own BASE.
// Prints "stored N" and exits 0 when every entry was stored; then, when any, "overtaken K
// in PID": entries during which the other writers went round the whole ring, so that this
// writer, held up inside its entry, may have stored parts of it over a later entry in its slot
// (writers never wait on one another; that later entry can then read torn).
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
#include "Logging/MemoryLogger/LogHeader.h"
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
    auto* header = static_cast<unsigned char*>(log.DataSegment().GetAddress());
    const std::uint64_t ring = log.m_Logger.GetRecordCount();
    // Slots reserved so far by all writers: laps (the word the writers raise at each wrap) and
    // the index. Read laps around the index so that a wrap meanwhile is not taken for a lap.
    const auto reserved = [&] {
        using namespace HVX::Logging;
        for (;;) {
            const std::uint32_t laps = LogHeader::Atomic(header, LogHeader::Laps).load();
            const std::uint32_t index = LogHeader::Atomic(header, LogHeader::CurrentIndex).load();
            if (LogHeader::Atomic(header, LogHeader::Laps).load() == laps) return laps * ring + index;
        }
    };
    std::atomic<std::uint64_t> stored{0};
    std::atomic<std::uint64_t> overtaken{0};
    std::vector<std::thread> writers;
    for (std::uint32_t t = 1; t <= threads; ++t) {
        writers.emplace_back([&, t] {
            const std::uint64_t id = HVX::Logging::CurrentThreadId();
            for (std::uint32_t n = 1; n <= count; ++n) {
                using namespace std::chrono;
                const auto now = time_point_cast<microseconds>(system_clock::now());
                const std::string text = HVX::Tools::LogWrite::LoadEntryText(pid, t, n, id);
                const std::uint64_t before = reserved();
                if (log.m_Logger.LogStr(now, base * 1000000 + t * 100000 + n, id, 0, text.c_str())) ++stored;
                // Its slot was reserved again while it wrote only if the others reserved the
                // whole rest of the ring meanwhile. (A wrap caught between another writer's two
                // steps, index then laps, makes a read one ring short for a moment: rare, and
                // it errs either way by one entry.)
                const std::uint64_t after = reserved();
                if (after > before && after - before >= ring - 1) overtaken += (after - before) / (ring - 1);
            }
        });
    }
    for (auto& w : writers) w.join();
    std::cout << "stored " << stored.load() << "\n";
    if (overtaken.load() != 0) std::cout << "overtaken " << overtaken.load() << " in " << pid << "\n";
    return stored.load() == std::uint64_t{count} * threads ? 0 : 1;
}
