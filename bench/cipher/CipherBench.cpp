// Blowfish ECB against libcrypto's one-block loop, and the encrypted logger's LogStr against a
// plain LogStr plus the cipher's own cost for the same entry (one 72-byte ECB).

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/MemoryLogger.h"

namespace {

using HVX::BlowFish::CBlowFish;

constexpr std::size_t kMiB = 1 << 20;
// 16 characters plus the literal's NUL; both ciphers are told 16, which keeps the NUL out of the
// key.
const unsigned char kKey[] = "benchmark key 16";

std::vector<unsigned char> Buffer(std::size_t n)
{
    std::vector<unsigned char> b(n);
    // The cast keeps the low byte: 7, 138, then 269 - 256 = 13; the same pattern on every run.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 131 + 7);
    return b;
}

void BM_OursEcb1MiB(benchmark::State& state)
{
    const CBlowFish bf(kKey, 16, HVX::BlowFish::SBlock(0, 0));
    auto data = Buffer(kMiB);
    for (auto _ : state) {
        // Enciphers in place, so each round takes the previous round's output as its input.
        bf.Encrypt(data.data(), data.size(), CBlowFish::ECB);
        // Makes the compiler assume the buffer is read, so the enciphering cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_OursEcb1MiB);

void BM_PeerEcb1MiB(benchmark::State& state)
{
    BF_KEY key;
    BF_set_key(&key, 16, kKey);
    auto data = Buffer(kMiB);
    for (auto _ : state) {
        // One 8-byte block per call, in place; the last call stays inside the buffer because 1 MiB
        // is a multiple of 8.
        for (std::size_t i = 0; i < data.size(); i += 8) BF_ecb_encrypt(&data[i], &data[i], &key, BF_ENCRYPT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_PeerEcb1MiB);

// A log of 10000 slots of 256 bytes on the heap, with its own lock word.
template <class Logger>
struct BenchLog {
    // Counts in 64-bit words, for alignment; the + 1 covers a remainder lost by the division: 20
    // bytes would give 2 + 1 words, 24 bytes.
    BenchLog() : m_Block(HVX::Logging::MemoryLogger::GetSizeOfMemoryRequired(10000, 256) / 8 + 1)
    {
        if (!m_Logger.UseUninitializedNewMemory(m_Block.data(), m_Block.size() * 8, 10000, 256, &m_Lock)) std::abort();
    }
    std::vector<std::uint64_t> m_Block;
    std::uint32_t m_Lock = 0;
    // Declared after the block and the lock word it was given, so it is destroyed before them.
    Logger m_Logger;
};

const std::string kText(64, 'e'); // with its NUL: 65 bytes, 72 enciphered

HVX::Logging::TimePoint Now()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

void BM_EncryptedLogStr64(benchmark::State& state)
{
    BenchLog<HVX::Logging::EncryptedMemoryLogger> log;
    // Read once outside the loop, which keeps the cost of the clock out of the figure.
    const auto time = Now();
    for (auto _ : state) benchmark::DoNotOptimize(log.m_Logger.LogStr(time, 2, 0x1234, 1, kText.c_str()));
}
BENCHMARK(BM_EncryptedLogStr64);

void BM_PlainLogStr64PlusEcb72(benchmark::State& state)
{
    BenchLog<HVX::Logging::MemoryLogger> log;
    const CBlowFish& bf = HVX::Logging::EncryptedMemoryLogger::DefaultEncrypter();
    auto block = Buffer(72);
    const auto time = Now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(log.m_Logger.LogStr(time, 2, 0x1234, 1, kText.c_str()));
        // Adds the cipher's cost to the plain write in the same round, so this benchmark's time is
        // the sum to hold BM_EncryptedLogStr64 against.
        bf.Encrypt(block.data(), block.size(), CBlowFish::ECB);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLogStr64PlusEcb72);

} // namespace

BENCHMARK_MAIN();
