#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace HVX::Logging::LogHeader {

// Byte offsets of the 32-byte log header (host byte order).
inline constexpr std::size_t Version = 0;
inline constexpr std::size_t RecordLength = 4;
inline constexpr std::size_t RecordCount = 8;
inline constexpr std::size_t FirstSlotOffset = 12;
inline constexpr std::size_t CurrentIndex = 16;
inline constexpr std::size_t NextToDisk = 20;
inline constexpr std::size_t One = 24;
// The same word counts the ring's laps: 1 in a new log, raised by the writer whose reservation
// takes the index round to slot 0 (the first entry of a new log does). With the index it gives
// the number of reservations, so a follower can tell how many entries a lapped ring lost; one
// increment per lap instead of one per entry keeps the writers' path to a single atomic step.
inline constexpr std::size_t Laps = One;
inline constexpr std::size_t EncryptedFlag = 28;

static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free,
              "the lock word and the header indices are shared between processes");
static_assert(std::atomic_ref<std::uint32_t>::required_alignment == 4);

inline std::uint32_t Read(const unsigned char* block, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

inline void Write(unsigned char* block, std::size_t offset, std::uint32_t v)
{
    std::memcpy(block + offset, &v, sizeof v);
}

// The words that writers update concurrently (the indices and the write count); the block is 4-byte aligned.
inline std::atomic_ref<std::uint32_t> Atomic(unsigned char* block, std::size_t offset)
{
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(block + offset));
}

} // namespace HVX::Logging::LogHeader
