// Writes the files the hvx-log-cat comparison reads, through the log store's own file writing:
// three plain dumps of COUNT entries each, whose time stamps interleave (as three logs written
// at the same time), and the enciphered dump of the first one's entries with the remote log's
// built-in key. usage: make-cat-bench-logs DIR COUNT

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "InMemoryLog.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"

namespace {

struct InMemoryEncryptedLog {
    InMemoryEncryptedLog(std::uint32_t count, std::uint32_t length)
        : storage(HVX::Logging::MemoryLogger::GetSizeOfMemoryRequired(count, length) / 8 + 1, 0)
    {
        if (!logger.UseUninitializedNewMemory(storage.data(), HVX::Logging::MemoryLogger::GetSizeOfMemoryRequired(count, length),
                                              count, length, &lock)) std::abort();
    }
    std::vector<std::uint64_t> storage;
    std::uint32_t lock = 0;
    HVX::Logging::EncryptedMemoryLogger logger;
};

std::string Text(std::uint32_t log, std::uint32_t n)
{
    char text[96];
    std::snprintf(text, sizeof text, "w=%u t=1 n=%u scanner item %u processed, codeline <%010u> ok", 4000 + log, n, n % 977,
                  n * 7919u);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-cat-bench-logs DIR COUNT\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto count = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto start = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) -
                       std::chrono::hours(1);
    for (std::uint32_t log = 0; log < 3; ++log) {
        auto plain = std::make_unique<hvxtest::InMemoryLog>(count, 256);
        for (std::uint32_t n = 0; n < count; ++n) {
            // About one entry per 0.3 ms in each log, each log offset a little: stamps interleave.
            const auto stamp = start + std::chrono::microseconds(std::int64_t{n} * 300 + log * 100);
            if (!plain->logger.LogStr(stamp, 2 + log, 0x7f0000001000ull + log, static_cast<std::uint16_t>(n % 3),
                                      Text(log, n).c_str())) std::abort();
        }
        const std::string path = dir + "/log" + std::to_string(log) + ".log";
        if (!plain->logger.WriteCurrentLogDataToFile(path.c_str())) return 1;
        if (log == 0) {
            auto units = std::make_unique<InMemoryEncryptedLog>(count, 256);
            namespace S = HVX::Logging::Sources;
            HVX::BlowFish::CBlowFish cipher = S::MakeSourceCipher(S::MakeCipherSettings("", "", ""));
            units->logger.setEncrypter(cipher);
            for (std::uint32_t n = 0; n < count; ++n) {
                const auto stamp = start + std::chrono::microseconds(std::int64_t{n} * 300);
                if (!units->logger.LogStr(stamp, 2, 0x7f0000001000ull, static_cast<std::uint16_t>(n % 3), Text(0, n).c_str())) std::abort();
            }
            if (!units->logger.WriteCurrentLogDataToFile((dir + "/TavrinRemote.log").c_str())) return 1;
        }
    }
    return 0;
}
