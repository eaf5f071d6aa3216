#include "Logging/LineLock/Repair.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "Logging/LineLock/HolderTable.h"
#include "Logging/LineLock/LineLock.h"
#include "Logging/LineLock/LockWords.h"
#include "Logging/LineLock/SpinWait.h"
#include "Util/SystemLog.h"

namespace HVX::Logging::LineLock {
namespace {

std::atomic<std::int64_t> g_WaitBoundMs{DefaultWaitBound.count()};

// A waiter that sleeps between its looks can miss the short gaps of a line of live holders
// (snapshots or clears one after another), which then look like one share that never left.
// Before anything is taken out the word is watched without sleeping for a moment: a live
// holder, or a line of them, shows a release within it; one that died never does.
bool ShowsARelease(std::atomic_ref<std::uint32_t> word, StuckShares& stuck, std::chrono::milliseconds watchedFor)
{
    // 2 % of the bound (5 to 100 ms): longer than a live holder keeps its share even when the
    // machine is loaded. The first 5 ms are watched without a pause, which sees even the
    // nanoseconds between two holders of a tight line; the rest every hundred microseconds.
    const auto window = std::clamp(watchedFor / 50, std::chrono::milliseconds(5), std::chrono::milliseconds(100));
    const auto spinning = std::chrono::milliseconds(5);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t i = 1;; ++i) {
        stuck.See(word.load());
        if (stuck.Amount() == 0) return true;
        if (i % 256 != 0) {
            CpuPause();
            continue;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= window) return false;
        if (elapsed >= spinning) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// What of amount the registrations of live processes do not explain in the word v.
std::uint32_t Unexplained(std::uint32_t amount, std::uint32_t v, const HolderTable::Census& census)
{
    std::uint32_t result = 0;
    for (unsigned f = 0; f < FieldCount; ++f) {
        const std::uint32_t inWord = (v & FieldMask[f]) / FieldUnit[f];
        const std::uint32_t free = inWord > census.live[f] ? inWord - census.live[f] : 0;
        result += std::min((amount & FieldMask[f]) / FieldUnit[f], free) * FieldUnit[f];
    }
    return result;
}

} // namespace

std::chrono::milliseconds Bound()
{
    return std::chrono::milliseconds(g_WaitBoundMs.load());
}

std::chrono::milliseconds HoldingBound()
{
    return std::max(Bound() / 2, std::chrono::milliseconds(1));
}

void SetWaitBound(std::chrono::milliseconds bound)
{
    g_WaitBoundMs.store(bound.count());
}

std::chrono::milliseconds GetWaitBound()
{
    return Bound();
}

void ReportRepair(const char* message)
{
    HVX::Util::WriteSystemLog(message, HVX::Util::SystemLogPriority::Warning);
}

StuckShares::StuckShares(std::uint32_t watched, std::uint32_t fullOnly, bool steadyWord)
    : m_Watched(watched | fullOnly), m_FullOnly(fullOnly), m_SteadyWord(steadyWord)
{
    for (unsigned f = 0; f < FieldCount; ++f) m_Least[f] = m_Watched & FieldMask[f];
}

void StuckShares::See(std::uint32_t v)
{
    if (!m_Seen) {
        m_Seen = true;
        m_First = v;
    } else if (v != m_First) {
        m_Changed = true;
    }
    for (unsigned f = 0; f < FieldCount; ++f) {
        if ((m_Watched & FieldMask[f]) == 0) continue;
        std::uint32_t part = v & FieldMask[f];
        if ((m_FullOnly & FieldMask[f]) != 0 && part != FieldMask[f]) part = 0;
        m_Least[f] = std::min(m_Least[f], part);
    }
}

std::uint32_t StuckShares::Amount() const
{
    if (m_SteadyWord && m_Changed) return 0;
    std::uint32_t amount = 0;
    for (unsigned f = 0; f < FieldCount; ++f)
        if ((m_Watched & FieldMask[f]) != 0) amount += m_Least[f];
    return amount;
}

std::string DescribeAmount(std::uint32_t amount)
{
    std::string what;
    const auto add = [&](std::uint32_t count, const char* one, const char* many) {
        if (count == 0) return;
        if (!what.empty()) what += " and ";
        what += std::to_string(count) + " " + (count == 1 ? one : many);
    };
    add(amount & WriterMask, "writer", "writers");
    add((amount & ReaderMask) / OneReader, "reader", "readers");
    add((amount & AllBit) != 0 ? 1 : 0, "all-lock holder", "all-lock holders");
    return what;
}

bool TakeOutGone(std::uint32_t* lock)
{
    HolderTable* table = LockWords::Instance().TableOf(lock);
    if (table == nullptr) return false;
    std::string what;
    std::uint32_t before = 0;
    const std::uint32_t after = table->ReapGone(lock, what, before);
    if (what.empty()) return false;
    char message[768];
    std::snprintf(message, sizeof message, "HVX log lock word %s: took out %s (word 0x%08" PRIX32 " -> 0x%08" PRIX32 ")",
                  LockWords::Instance().NameOf(lock).c_str(), what.c_str(), before, after);
    ReportRepair(message);
    return true;
}

RepairResult TakeOutStuck(std::uint32_t* lock, StuckShares& stuck, std::chrono::milliseconds watchedFor)
{
    if (stuck.Amount() == 0) return RepairResult::Nothing;
    auto word = Word(lock);
    if (ShowsARelease(word, stuck, watchedFor)) return RepairResult::LiveHolders;
    const bool reaped = TakeOutGone(lock);
    HolderTable* table = LockWords::Instance().TableOf(lock);
    // Another waiter that repaired the word first changed it: the new value is watched too,
    // so the same share is never taken out twice.
    for (int attempt = 0; attempt < 16; ++attempt) {
        HolderTable::Census census;
        if (table != nullptr) {
            // A census that never settles: live holders are at work; keep hands off.
            if (!table->TakeCensus(lock, census)) return RepairResult::LiveHolders;
        } else {
            census.word = word.load();
        }
        std::uint32_t v = census.word;
        stuck.See(v);
        const std::uint32_t stuckAmount = stuck.Amount();
        if (stuckAmount == 0) return reaped ? RepairResult::Repaired : RepairResult::Nothing;
        const std::uint32_t amount = Unexplained(stuckAmount, v, census);
        if (amount == 0) return reaped ? RepairResult::Repaired : RepairResult::LiveHolders;
        if (table != nullptr) table->RaiseGenerations(amount);
        if (word.compare_exchange_strong(v, v - amount)) {
            char message[512];
            std::snprintf(message, sizeof message,
                          "HVX log lock word %s: took out %s that did not leave within %" PRId64
                          " ms (word 0x%08" PRIX32 " -> 0x%08" PRIX32 ")",
                          LockWords::Instance().NameOf(lock).c_str(), DescribeAmount(amount).c_str(),
                          static_cast<std::int64_t>(watchedFor.count()), v, v - amount);
            ReportRepair(message);
            return RepairResult::Repaired;
        }
    }
    return reaped ? RepairResult::Repaired : RepairResult::LiveHolders;
}

} // namespace HVX::Logging::LineLock
