#pragma once

#include <cstdint>

namespace HVX::Logging::LineLock {

// Who a process is, so that another process can tell later whether it is still there: its
// id, its start time (clock ticks after boot, field 22 of /proc/PID/stat; a reused id has a
// later one) and its pid namespace (an id means nothing in another namespace).
struct ProcessIdentity {
    std::uint32_t pid = 0;
    std::uint64_t startTime = 0;
    std::uint64_t pidNamespace = 0;
};

// This process (read once; a forked child reads its own).
const ProcessIdentity& OwnIdentity();
// The calling thread's system-wide id.
std::uint32_t OwnThreadId();

enum class Liveness {
    Alive,   // running or stopped: it may still leave the word
    Gone,    // no such process, a zombie, or another process under a reused id
    Unknown, // another pid namespace, or /proc hides it: treated as alive
};

// Reads /proc; never trusts what it reads beyond a field it parsed.
Liveness LivenessOf(const ProcessIdentity& process);

// Field 22 (start time) and field 3 (state) of a /proc/PID/stat line; false when the line
// does not parse. Exposed for tests of the parser.
[[nodiscard]] bool ParseStat(const char* line, std::size_t length, char& state, std::uint64_t& startTime);

} // namespace HVX::Logging::LineLock
