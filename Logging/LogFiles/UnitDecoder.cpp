#include "Logging/LogFiles/UnitDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Logging/LogFiles/LogLine.h"

namespace HVX::Logging::LogFiles {

namespace {

constexpr std::size_t kKeyTrialUnits = 16;
// A share is worth a worker's wake-up, and a piece of a few MiB makes a few per thread, which
// evens out threads that are slowed by others on the machine. A run below it has one share, so
// a small file wakes no thread.
constexpr std::size_t kShareBytes = std::size_t{64} << 10;
constexpr std::size_t kFrameLookAhead = 4096;

} // namespace

bool UnitLine(const unsigned char* clear, std::size_t length, std::string_view& line)
{
    line = UnitText(clear, length);
    return !line.empty() && IsLineHead(line);
}

std::size_t ChooseUnitKey(std::span<const unsigned char> bytes, const std::vector<Sources::KeyCandidate>& keys)
{
    std::vector<unsigned char> clear(65536);
    std::size_t best = 0, bestCount = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::size_t pos = 0, tried = 0, good = 0;
        while (pos < bytes.size() && tried < kKeyTrialUnits) {
            const long framed = FrameUnitAt(bytes, pos);
            if (framed < 0) break;
            const auto length = static_cast<std::size_t>(framed);
            if (UnitDecipherable(length)) {
                keys[k].cipher.Decrypt(bytes.data() + pos + kUnitLengthBytes, clear.data(), length, HVX::BlowFish::CBlowFish::ECB);
                std::string_view line;
                if (UnitLine(clear.data(), length, line)) ++good;
            }
            ++tried;
            pos += UnitSize(length);
        }
        if (good > bestCount) {
            best = k;
            bestCount = good;
        }
        if (tried > 0 && good == tried) break; // cannot be beaten
    }
    return best;
}

UnitDecoder::UnitDecoder(const HVX::BlowFish::CBlowFish& cipher, unsigned threads) : m_Cipher(cipher), m_Pool(threads) {}

// The pool's tasks refer to shares in m_Runs, which is declared after m_Pool and so destroyed
// before it.
UnitDecoder::~UnitDecoder()
{
    while (Running() > 0) (void)Wait(); // the shares are about to go
}

std::size_t UnitDecoder::Frame(std::span<const unsigned char> bytes, bool atEnd)
{
    if (!m_Framing) {
        // A new run, in the slot of one written out by now.
        m_Framing = true;
        Run& fresh = m_Runs[m_Started % kRuns];
        fresh.result.report = ReadReport();
        fresh.result.lines.clear();
        fresh.result.failure.clear();
        fresh.count = 0;
        m_FramePos = m_ShareFrom = m_ShareCipherBytes = 0;
        m_FrameEnded = false;
    }
    Run& run = m_Runs[m_Started % kRuns];
    if (m_FrameEnded) return m_FramePos;
    const unsigned char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = m_FramePos;
    while (pos < size) {
        // Each length tells where the next one is: the walk waits on memory unless it is fetched
        // well ahead.
        __builtin_prefetch(data + std::min(pos + kFrameLookAhead, size - 1));
        const long framed = FrameUnitAt(bytes, pos);
        if (framed < 0) {
            if (!atEnd && framed == kUnitCutOff) break; // the rest comes later
            run.result.report.framingLost = true;
            run.result.report.framingOffset = pos;
            run.result.report.framingError = UnitFramingError(bytes, pos);
            m_FrameEnded = true;
            break;
        }
        const auto length = static_cast<std::size_t>(framed);
        if (UnitDecipherable(length)) m_ShareCipherBytes += length;
        pos += UnitSize(length);
        if (pos - m_ShareFrom >= kShareBytes) CloseShare(run, pos);
    }
    if (atEnd) m_FrameEnded = true;
    m_FramePos = pos;
    return pos;
}

void UnitDecoder::CloseShare(Run& run, std::size_t to)
{
    // Growing the vector may move its shares, which is harmless here as no worker has this run
    // yet.
    if (run.count == run.shares.size()) run.shares.emplace_back();
    Share& share = run.shares[run.count++];
    share.from = m_ShareFrom;
    share.to = to;
    share.cipherBytes = m_ShareCipherBytes;
    m_ShareFrom = to;
    m_ShareCipherBytes = 0;
}

bool UnitDecoder::FramingLost() const
{
    // Between Start and the next Frame, the run last started answers.
    return m_Runs[(m_Framing ? m_Started : m_Started - 1) % kRuns].result.report.framingLost;
}

void UnitDecoder::Start(std::span<const unsigned char> bytes)
{
    if (Running() == kRuns - 1) (void)Wait(); // its slot is needed for the framing
    if (!m_Framing) (void)Frame({}, false);   // nothing framed: an empty run
    Run& run = m_Runs[m_Started % kRuns];
    if (m_FramePos > m_ShareFrom) CloseShare(run, m_FramePos);
    m_Framing = false;
    run.bytes = bytes.first(std::min(bytes.size(), m_FramePos));
    m_Pool.Start(run.count, [this, &run](std::size_t i) { Decipher(run.bytes.data(), run.shares[i]); });
    ++m_Started;
}

void UnitDecoder::Decipher(const unsigned char* bytes, Share& share) const
{
    share.units = share.badUnits = share.firstBadOffset = 0;
    share.lineBytes = 0;
    share.failure.clear();
    if (share.capacity < share.cipherBytes) {
        try {
            share.buffer = std::make_unique_for_overwrite<unsigned char[]>(share.cipherBytes);
            share.capacity = share.cipherBytes;
        } catch (const std::bad_alloc&) {
            share.buffer.reset();
            share.capacity = 0;
            share.failure = "out of memory";
            return;
        }
    }
    unsigned char* buffer = share.buffer.get();
    // The ciphertexts side by side first: deciphered in one go, the blocks of neighbouring units
    // are interleaved too, where unit by unit each unit's last blocks would go one at a time.
    std::size_t at = 0;
    for (std::size_t pos = share.from; pos < share.to;) {
        const std::uint16_t length = UnitLengthAt(bytes + pos);
        if (UnitDecipherable(length)) {
            std::memcpy(buffer + at, bytes + pos + kUnitLengthBytes, length);
            at += length;
        }
        pos += UnitSize(length);
    }
    if (at > 0) m_Cipher.Decrypt(buffer, buffer, at, HVX::BlowFish::CBlowFish::ECB);
    // Then each unit's line moved down behind the last good one (never past its own place).
    std::size_t clear = 0, packed = 0;
    for (std::size_t pos = share.from; pos < share.to;) {
        const std::uint16_t length = UnitLengthAt(bytes + pos);
        ++share.units;
        bool good = false;
        if (UnitDecipherable(length)) {
            std::string_view line;
            good = UnitLine(buffer + clear, length, line);
            if (good) {
                std::memmove(buffer + packed, line.data(), line.size());
                packed += line.size();
            }
            clear += length;
        }
        if (!good && share.badUnits++ == 0) share.firstBadOffset = pos;
        pos += UnitSize(length);
    }
    share.lineBytes = packed;
}

const DecodedUnits& UnitDecoder::Wait()
{
    // With nothing under way, the run last waited for is given again. Adding kRuns first keeps the
    // index from wrapping at zero.
    if (Running() == 0) return m_Runs[(m_Waited + kRuns - 1) % kRuns].result;
    Run& run = m_Runs[m_Waited % kRuns];
    m_Pool.Wait();
    ++m_Waited;
    ReadReport& report = run.result.report;
    for (std::size_t i = 0; i < run.count; ++i) {
        const Share& share = run.shares[i];
        if (!share.failure.empty()) {
            run.result.failure = share.failure;
            run.result.lines.clear();
            break;
        }
        // Must come before badUnits is added to: shares are in file order, so the first with a bad
        // unit has the lowest offset.
        if (report.badUnits == 0 && share.badUnits > 0) report.firstBadOffset = share.firstBadOffset;
        report.units += share.units;
        report.badUnits += share.badUnits;
        if (share.lineBytes > 0)
            run.result.lines.emplace_back(reinterpret_cast<const char*>(share.buffer.get()), share.lineBytes);
    }
    report.entries = report.units - report.badUnits;
    return run.result;
}

} // namespace HVX::Logging::LogFiles
