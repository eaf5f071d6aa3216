#pragma once

#include <atomic>
#include <cstdint>

namespace HVX::Logging::LineLock {

// The 32-bit lock word every process of a log shares, whoever built it:
//   bits 0-15   writers inside a WriteLineLock (one each)
//   bits 16-30  readers inside a ReadLock (0x10000 each)
//   bit 31      an AllLock holder, present or waiting for the others to leave
// Every update is a sequentially consistent read-modify-write; waits re-read the word.
inline constexpr std::uint32_t WriterMask = 0x0000FFFFu;
inline constexpr std::uint32_t ReaderMask = 0x7FFF0000u;
inline constexpr std::uint32_t OneWriter = 0x00000001u;
inline constexpr std::uint32_t OneReader = 0x00010000u;
inline constexpr std::uint32_t AllBit = 0x80000000u;

static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);

inline std::atomic_ref<std::uint32_t> Word(std::uint32_t* lock)
{
    return std::atomic_ref<std::uint32_t>(*lock);
}

// The three fields of the word, in the order the holder registrations keep them.
enum class Field : unsigned { Writers = 0,
                              Readers = 1,
                              All = 2 };
inline constexpr unsigned FieldCount = 3;
inline constexpr std::uint32_t FieldMask[FieldCount] = {WriterMask, ReaderMask, AllBit};
inline constexpr std::uint32_t FieldUnit[FieldCount] = {OneWriter, OneReader, AllBit};

} // namespace HVX::Logging::LineLock
