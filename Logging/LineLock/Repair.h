#pragma once

// Taking out of a lock word the shares of parties that will never leave it: at once for a
// registered share whose process is gone, after a whole bound for a share nobody registered.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "Logging/LineLock/LockWord.h"

namespace HVX::Logging::LineLock {

std::chrono::microseconds Bound();
// A waiter that holds a share of its own gives up sooner, so its share never stays a bound.
std::chrono::microseconds HoldingBound();

// The smallest part of each watched field a waiter saw over its wait: a live party stays in
// the word for microseconds, one that died never leaves, so what was there at every look for
// a whole bound is what never left.
class StuckShares {
public:
    // Fields in fullOnly count only while full (a waiter waits on them only then). With
    // steadyWord, only a word that kept its value all the time counts as stuck.
    StuckShares(std::uint32_t watched, std::uint32_t fullOnly, bool steadyWord = false);
    void See(std::uint32_t v);
    // The amount to take out of the word; 0 when every watched field showed a release (or,
    // with steadyWord, when the word changed at all while watched).
    std::uint32_t Amount() const;

private:
    std::uint32_t m_Watched;
    std::uint32_t m_FullOnly;
    std::array<std::uint32_t, FieldCount> m_Least{};
    std::uint32_t m_First = 0;
    bool m_SteadyWord;
    bool m_Seen = false;
    bool m_Changed = false;
};

// "2 writers and 1 reader" for an amount of the word.
std::string DescribeAmount(std::uint32_t amount);

// Takes out the shares of registered processes that are gone, reporting them; true when
// anything was taken out.
bool TakeOutGone(std::uint32_t* lock);

enum class RepairResult { Repaired,
                          LiveHolders,
                          Nothing };

// The rule by time: takes out of the word what stuck shows never left during the wait of
// watchedFor, less whatever registrations of live processes explain, after watching once
// more without sleeping for a moment (a line of live holders shows a release within it).
RepairResult TakeOutStuck(std::uint32_t* lock, StuckShares& stuck, std::chrono::microseconds watchedFor);

// Sends one line to the system log (Util/SystemLog.h), as a warning.
void ReportRepair(const char* message);

} // namespace HVX::Logging::LineLock
