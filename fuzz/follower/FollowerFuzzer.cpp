// The ring follower on hostile logs, and the forwarder's position file as arbitrary bytes.
//
// Byte 0, bit 0 set: the rest is a position file; each position read from it is given to a
// follower of a sound log, which must read that log whole within its ring.
// Otherwise the rest is a program of operations on a log of 1024 slots and one follower:
// writes by our writer and by one that keeps no count, reads, clears, and pokes at the current
// index, the lap count, time stamps and the position (through the position file and into a
// log of another size). After every read: each entry handed over is a whole slot of the ring,
// and every numbered entry in the ring has been handed over at some read (since the index was
// last rewritten under the follower); while nothing but writes, reads and clears happened,
// none is handed over twice.
//
// The logs are made once and renewed for each input, and the numbers handed over are kept in
// a flat table: the follower's work, not the fuzzer's bookkeeping, is what an input costs.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "InMemoryLog.h"
#include "Logging/MemoryLogger/LogHeader.h"
#include "Logging/RingFollower/RingFollower.h"
#include "Tools/hvx-log-forward/ForwardState.h"

using HVX::Logging::FollowBatch;
using HVX::Logging::MemoryLogger;
using HVX::Logging::RingFollower;
using HVX::Logging::RingPosition;
namespace LogHeader = HVX::Logging::LogHeader;

namespace {

std::string g_Dir;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    bool Empty() const { return m_At >= m_Size; }
    std::uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    template <typename T>
    T Value()
    {
        T v{};
        for (std::size_t i = 0; i < sizeof v; ++i) v = static_cast<T>((static_cast<std::uint64_t>(v) << 8) | Byte());
        return v;
    }
    std::string Rest() { return std::string(reinterpret_cast<const char*>(m_Data + m_At), m_Size - std::min(m_At, m_Size)); }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_At = 0;
};

// The main log is a little larger than the smallest one, so that a position taken in it can
// point past the end of the smallest (the ring shrank).
constexpr std::uint32_t MainSlots = 1024;
constexpr std::uint32_t SmallSlots = MemoryLogger::MinRecordCount;
constexpr std::uint32_t TextLength = 16;

unsigned char* Block(hvxtest::InMemoryLog& log)
{
    return reinterpret_cast<unsigned char*>(log.storage.data());
}

// An empty log again, as if made anew: zeroed whole (lap count and all), header written.
hvxtest::InMemoryLog& Renewed(hvxtest::InMemoryLog& log)
{
    std::fill(log.storage.begin(), log.storage.end(), 0);
    log.lock = 0;
    const std::uint32_t count = log.logger.GetRecordCount();
    if (!log.logger.UseUninitializedNewMemory(log.storage.data(),
                                              MemoryLogger::GetSizeOfMemoryRequired(count, TextLength), count,
                                              TextLength, &log.lock))
        std::abort();
    return log;
}

void WriteNumbered(MemoryLogger& logger, std::int64_t stamp, long n)
{
    char text[TextLength];
    text[0] = 'n';
    *std::to_chars(text + 1, text + sizeof text - 1, n).ptr = '\0';
    if (!logger.LogStr(HVX::Logging::TimePoint(std::chrono::microseconds(stamp)), 0, 7, 0, text)) std::abort();
}

// The number of a numbered entry ("n<number>"), or -1.
long NumberOf(const MemoryLogger& logger, const MemoryLogger::recordHeader* record)
{
    const char* text = reinterpret_cast<const char*>(record) + sizeof(MemoryLogger::recordHeader);
    const char* end = text + ::strnlen(text, logger.GetRecordLength());
    long n = -1;
    if (end - text < 2 || text[0] != 'n' || std::from_chars(text + 1, end, n).ec != std::errc()) return -1;
    return n;
}

void CheckBatch(const MemoryLogger& logger, const FollowBatch& batch, std::size_t limit)
{
    const std::size_t slotSize = MemoryLogger::GetSizeOfEntry(logger.GetRecordLength());
    if (batch.m_SlotSize != slotSize || batch.Size() > limit || batch.m_Slots.size() != batch.Size() * slotSize ||
        batch.m_Sequence.size() != batch.Size())
        std::abort();
    for (std::size_t i = 0; i < batch.Size(); ++i)
        if (batch.m_SlotIndex[i] >= logger.GetRecordCount() || batch.Head(i).timeStamp == 0) std::abort();
}

struct Followed {
    Followed(hvxtest::InMemoryLog& log_, RingPosition position, bool fromStart)
        : log(log_), follower(std::make_unique<RingFollower>(log.logger, position)), benign(fromStart), complete(fromStart)
    {
    }
    hvxtest::InMemoryLog& log;
    std::unique_ptr<RingFollower> follower;
    std::vector<std::uint8_t> sent; // by number: handed over at some read
    bool benign;                    // only writes, reads and clears so far: nothing may come twice
    bool complete;                  // started before the first entry: everything in the ring must have come
    // An index rewritten under the follower makes the entries it passes over look old; those
    // written after it must still come.
    long checkedFrom = 0;

    bool Read(std::size_t limit)
    {
        const FollowBatch batch = follower->ReadNew(limit);
        CheckBatch(log.logger, batch, limit);
        for (std::size_t i = 0; i < batch.Size(); ++i) {
            const long n = NumberOf(log.logger, batch.Record(i));
            if (n < 0) continue;
            const auto at = static_cast<std::size_t>(n);
            if (at >= sent.size()) sent.resize(at + 1024, 0);
            if (sent[at] != 0 && benign) std::abort(); // handed over twice
            sent[at] = 1;
        }
        return batch.m_More;
    }
    void Drain()
    {
        // Until a read says there is no more (four rings at most), then once again: a read
        // with nothing new must hand over nothing.
        for (int round = 0; round < 8 && Read(512); ++round) {
        }
        Read(512);
        if (!complete) return;
        // Everything numbered in the ring now has been handed over.
        const std::size_t slotSize = MemoryLogger::GetSizeOfEntry(log.logger.GetRecordLength());
        for (std::uint32_t s = 0; s < log.logger.GetRecordCount(); ++s) {
            const auto* record =
                reinterpret_cast<const MemoryLogger::recordHeader*>(Block(log) + MemoryLogger::HeaderSize + s * slotSize);
            MemoryLogger::recordHeader head;
            std::memcpy(&head, record, sizeof head);
            if (head.timeStamp == 0) continue;
            const long n = NumberOf(log.logger, record);
            if (n >= checkedFrom && (static_cast<std::size_t>(n) >= sent.size() || sent[static_cast<std::size_t>(n)] == 0))
                std::abort();
        }
    }
};

// As a writer that keeps no count: the slot after the index, the word at 24 left alone.
void PeerWrite(hvxtest::InMemoryLog& log, const std::string& text, std::int64_t stamp)
{
    auto index = LogHeader::Atomic(Block(log), LogHeader::CurrentIndex);
    const std::uint32_t count = log.logger.GetRecordCount();
    const std::uint32_t c = index.load();
    const std::uint32_t slot = c + 1 >= count ? 0 : c + 1;
    index.store(slot);
    auto* record = const_cast<MemoryLogger::recordHeader*>(log.logger.GetSlotByIndex(slot));
    std::memset(record, 0, MemoryLogger::GetSizeOfEntry(log.logger.GetRecordLength()));
    std::memcpy(&record->timeStamp, &stamp, sizeof stamp);
    std::strncpy(reinterpret_cast<char*>(record) + sizeof(MemoryLogger::recordHeader), text.c_str(),
                 log.logger.GetRecordLength() - 1);
}

RingPosition ThroughTheFile(const RingPosition& position)
{
    if (!position.m_Known) return position; // nothing to keep
    HVX::Tools::LogForward::ForwardState state(g_Dir);
    std::string error;
    if (!state.Write({{"main", {"Tavrin", position}}}, error)) std::abort();
    const HVX::Tools::LogForward::StateRead read = state.Read();
    if (!read.error.empty() || read.positions.count("main") == 0) std::abort();
    if (position.m_Known && !(read.positions.at("main").position == position)) std::abort();
    return read.positions.at("main").position;
}

void PositionFile(Input& in)
{
    {
        std::ofstream(g_Dir + "/position", std::ios::binary) << in.Rest();
    }
    const HVX::Tools::LogForward::StateRead read = HVX::Tools::LogForward::ForwardState(g_Dir).Read();
    if (!read.error.empty() && !read.positions.empty()) std::abort();
    // Only read here: one sound log, a ring and a half written, serves every input.
    static hvxtest::InMemoryLog* const sound = [] {
        auto* log = new hvxtest::InMemoryLog(SmallSlots, TextLength);
        for (int i = 0; i < 1500; ++i) WriteNumbered(log->logger, 1 + i, i);
        return log;
    }();
    for (const auto& [source, kept] : read.positions) {
        Followed f(*sound, kept.position, false);
        f.Drain();
    }
}

void Program(Input& in)
{
    static auto* const mainLog = new hvxtest::InMemoryLog(MainSlots, TextLength);
    static auto* const smallLog = new hvxtest::InMemoryLog(SmallSlots, TextLength);
    hvxtest::InMemoryLog& log = Renewed(*mainLog);
    Followed f(log, {}, true);
    long next = 0;
    std::int64_t stamp = 1;
    for (int steps = 0; !in.Empty() && steps < 64; ++steps) {
        switch (in.Byte() % 10) {
        case 0: // our writer
            for (int n = in.Byte() * 1; n > 0; --n) WriteNumbered(log.logger, stamp++, next++);
            break;
        case 1: { // a writer that keeps no count, stamps rising, equal or falling
            const int n = in.Byte() * 1;
            const auto step = static_cast<std::int64_t>(static_cast<std::int8_t>(in.Byte()));
            std::int64_t s = 1000000000;
            for (int k = 0; k < n; ++k, s += step) PeerWrite(log, "n" + std::to_string(next++), s == 0 ? 1 : s);
            break;
        }
        case 2:
            f.Read(std::size_t{in.Byte()} * 8 + 1);
            break;
        case 3:
            f.Drain();
            break;
        case 4:
            if (!log.logger.ClearLogging()) std::abort();
            break;
        case 5: // any index
            LogHeader::Atomic(Block(log), LogHeader::CurrentIndex).store(in.Value<std::uint32_t>());
            f.benign = false;
            f.checkedFrom = next;
            break;
        case 6: // any lap count: a hint only
            LogHeader::Atomic(Block(log), LogHeader::Laps).store(in.Value<std::uint32_t>());
            break;
        case 7: { // any stamp in any slot: equal, zero, decreasing
            const std::uint32_t slot = in.Value<std::uint16_t>() % log.logger.GetRecordCount();
            const auto value = in.Value<std::int64_t>();
            auto* record = const_cast<MemoryLogger::recordHeader*>(log.logger.GetSlotByIndex(slot));
            std::memcpy(&record->timeStamp, &value, sizeof value);
            f.benign = false;
            // A slot emptied under a follower that stands on an empty slot looks like no lap at
            // all: what was written before may pass unseen (and unreported).
            if (value == 0) f.checkedFrom = next;
            break;
        }
        case 8: // the position kept in the file, for a follower that goes on
            f.follower = std::make_unique<RingFollower>(log.logger, ThroughTheFile(f.follower->Position()));
            break;
        case 9: { // the position given to a follower of a smaller log (the ring shrank)
            hvxtest::InMemoryLog& small = Renewed(*smallLog);
            for (int n = in.Byte() * 1; n > 0; --n) WriteNumbered(small.logger, stamp++, next++);
            Followed other(small, f.follower->Position(), false);
            other.Drain();
            break;
        }
        }
    }
    f.Drain();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (g_Dir.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz_follower-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        g_Dir = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_Dir, ec);
        });
        // The follower's read lock is never held up here; a short bound keeps hangs out.
        MemoryLogger::SetLockWaitBound(std::chrono::milliseconds(5));
        // Every drain must hand over all that is in the ring at once: a slot not yet written is
        // given up on at once here (the wait for it has tests of its own).
        RingFollower::SetUnwrittenSlotPatience(std::chrono::milliseconds(0));
    }
    Input in(data, size);
    if (in.Byte() & 1) PositionFile(in);
    else Program(in);
    return 0;
}
