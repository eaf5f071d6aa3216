// The forwarder's text of an entry of an enciphered log: through the source's keys (the key in
// use, and the earlier key of an entry written before a change) against the logger's own
// deciphering of the same slot, which is what it sent before it knew more than one key.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "IniFile/IniFile.h"
#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/RingFollower/RingFollower.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "Logging/SegmentHeaders/KeyRotation.h"
#include "TestSegments.h"

namespace {

using HVX::Logging::EncryptedMemoryLogger;
using HVX::Logging::MemoryLogger;
using HVX::Logging::Sources::CipherSettings;
using HVX::Logging::Sources::KeyRotation;
using HVX::Logging::Sources::MakeCipherSettings;

constexpr std::uint32_t kSlots = 1024, kLength = 256;

CipherSettings Settings(const std::string& a) { return MakeCipherSettings(a, a, ""); }

// A log of 64-character entries enciphered with key settings, on the heap.
struct BenchLog {
    explicit BenchLog(const CipherSettings& settings)
        : m_Block(MemoryLogger::GetSizeOfMemoryRequired(kSlots, kLength) / 8 + 1)
    {
        if (!m_Logger.UseUninitializedNewMemory(m_Block.data(), m_Block.size() * 8, kSlots, kLength, &m_Lock)) std::abort();
        HVX::BlowFish::CBlowFish cipher = HVX::Logging::Sources::MakeSourceCipher(settings);
        m_Logger.setEncrypter(cipher);
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        for (std::uint32_t i = 0; i < kSlots; ++i) {
            std::string text = "entry " + std::to_string(i) + " ";
            text.resize(64, 'e');
            if (!m_Logger.LogStr(now, 0, 0x1234, 0, text.c_str())) std::abort();
        }
    }
    const MemoryLogger::recordHeader* Slot(std::uint32_t i) const { return m_Logger.GetSlotByIndex(i % kSlots); }
    std::vector<std::uint64_t> m_Block;
    std::uint32_t m_Lock = 0;
    EncryptedMemoryLogger m_Logger;
};

// Keys whose settings file sets "second-" now and set "first-A" before.
struct BenchKeys {
    BenchKeys() : m_Keys(Make())
    {
        std::string text;
        Write("second-A");
        m_Keys.Decipher(kLength, BenchLog(Settings("second-A")).Slot(0), KeyRotation::Clock::now(), text);
        (void)m_Keys.TakeKeyChange();
    }
    std::string Ini() const { return (m_Dir.Path() / "source.ini").string(); }
    void Write(const std::string& a) const
    {
        std::ofstream(Ini()) << "[Logging]\nEncryptionKeyA=" << a << "\nEncryptionKeyB=" << a << "\n";
    }
    KeyRotation Make()
    {
        Write("first-AA");
        return KeyRotation(Ini(), [this] {
            const HVX::IniFile::IniFile ini(Ini());
            return Settings(ini.GetString("Logging", "EncryptionKeyA", ""));
        });
    }
    hvxtest::TempDir m_Dir;
    KeyRotation m_Keys;
};

void Run(benchmark::State& state, const BenchLog& log, const std::function<void(const MemoryLogger::recordHeader*)>& text)
{
    std::uint32_t i = 0;
    for (auto _ : state) text(log.Slot(i++));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The source's keys deciphering a log whose entries carry the key logKey.
void RunSourceKeys(benchmark::State& state, const std::string& logKey)
{
    BenchKeys keys;
    const BenchLog log(Settings(logKey));
    std::string text;
    const auto now = KeyRotation::Clock::now();
    Run(state, log, [&](const MemoryLogger::recordHeader* r) {
        benchmark::DoNotOptimize(keys.m_Keys.Decipher(kLength, r, now, text));
        benchmark::DoNotOptimize(text.data());
    });
}

void BM_SourceKeysKeyInUse(benchmark::State& state) { RunSourceKeys(state, "second-A"); }
BENCHMARK(BM_SourceKeysKeyInUse);

void BM_SourceKeysEarlierKey(benchmark::State& state) { RunSourceKeys(state, "first-AA"); }
BENCHMARK(BM_SourceKeysEarlierKey);

void BM_LoggerOwnKey(benchmark::State& state)
{
    const BenchLog log(Settings("second-A"));
    Run(state, log, [&](const MemoryLogger::recordHeader* r) {
        std::string text = HVX::Logging::RecordText(log.m_Logger, r);
        benchmark::DoNotOptimize(text.data());
    });
}
BENCHMARK(BM_LoggerOwnKey);

} // namespace

BENCHMARK_MAIN();
