// spoolex's print formatted on several threads: the same bytes as the one-thread read-out of
// the ring, whatever the number of threads and wherever the ring's oldest slot is, and a failed
// write reported.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "InMemoryLog.h"
#include "Logging/MemoryLogger/FormattedLineWriter.h"
#include "Tools/spoolex/ParallelLinePrinter.h"

using HVX::Logging::FormattedLineWriter;
using HVX::Logging::TextForm;

namespace {

// Reads all that fd gives until its end, on a thread, while the caller writes the other end.
std::string PrintedThroughPipe(HVX::Logging::MemoryLogger& log, unsigned threads, int& error)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::string got;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    });
    const HVX::Tools::Spoolex::PrintResult result = HVX::Tools::Spoolex::PrintLines(log, fds[1], TextForm::AsStored, threads);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    error = result.error;
    EXPECT_EQ(result.bytes, got.size());
    return got;
}

std::string OneThread(HVX::Logging::MemoryLogger& log)
{
    FormattedLineWriter lines(log.GetRecordLength(), TextForm::AsStored);
    EXPECT_TRUE(log.AddLinesTo(lines, 0, log.GetRecordCount()));
    return std::string(lines.Data(), lines.Size());
}

} // namespace

TEST(ParallelLinePrinter, SameLinesAsTheOneThreadReadOut)
{
    // Rings of a few chunks, filled in part (empty slots skipped) and past their end (the oldest
    // slot in the middle), with texts of every length up to the record's.
    const struct {
        std::uint32_t records, entries;
    } cases[] = {{1000, 0}, {1000, 999}, {40000, 25000}, {40000, 40000 + 12345}, {50000, 3 * 50000 + 7}};
    const auto start = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    for (const auto& c : cases) {
        auto log = std::make_unique<hvxtest::InMemoryLog>(c.records, 64);
        for (std::uint32_t n = 0; n < c.entries; ++n)
            EXPECT_TRUE(log->logger.LogStr(start + std::chrono::microseconds(n * 1013), n % 5, n, static_cast<std::uint16_t>(n % 3),
                                           std::string(n % 70, static_cast<char>('a' + n % 26)).c_str()));
        const std::string want = OneThread(log->logger);
        for (const unsigned threads : {1u, 3u, 0u}) {
            SCOPED_TRACE(std::to_string(c.records) + " slots, " + std::to_string(c.entries) + " entries, " +
                         std::to_string(threads) + " threads");
            int error = -1;
            const std::string got = PrintedThroughPipe(log->logger, threads, error);
            EXPECT_EQ(error, 0);
            EXPECT_TRUE(got == want) << got.size() << " bytes instead of " << want.size();
        }
    }
}

TEST(ParallelLinePrinter, AFailedWriteIsReported)
{
    auto log = std::make_unique<hvxtest::InMemoryLog>(40000, 64);
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    for (int n = 0; n < 40000; ++n) EXPECT_TRUE(log->logger.LogStr(now, 1, 1, 0, "entry"));
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const HVX::Tools::Spoolex::PrintResult result = HVX::Tools::Spoolex::PrintLines(log->logger, full, TextForm::AsStored, 3);
    ::close(full);
    EXPECT_EQ(result.error, ENOSPC);
    EXPECT_EQ(result.bytes, 0u);
}
