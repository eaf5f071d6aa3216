#pragma once

// Values of PostgreSQL's binary result format (network byte order), checked for their length.

#include <cstdint>
#include <cstring>

namespace HVX::Logging::CollectedStore {

// Microseconds between 1970-01-01 and 2000-01-01, where a timestamptz counts from.
inline constexpr std::int64_t kPostgresEpochMicros = 946684800000000;

inline bool ReadBigEndian(const char* data, int length, int expected, std::uint64_t& value)
{
    if (data == nullptr || length != expected) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < length; ++i) v = v << 8 | static_cast<unsigned char>(data[i]);
    value = v;
    return true;
}

inline bool ReadInt8(const char* data, int length, std::int64_t& value)
{
    std::uint64_t v = 0;
    if (!ReadBigEndian(data, length, 8, v)) return false;
    std::memcpy(&value, &v, sizeof value);
    return true;
}

inline bool ReadInt4(const char* data, int length, std::int32_t& value)
{
    std::uint64_t v = 0;
    if (!ReadBigEndian(data, length, 4, v)) return false;
    const auto u = static_cast<std::uint32_t>(v);
    std::memcpy(&value, &u, sizeof value);
    return true;
}

// A timestamptz as microseconds since 1970 (saturating at the ends of the 64-bit range).
inline bool ReadTimestamp(const char* data, int length, std::int64_t& micros)
{
    std::int64_t since2000 = 0;
    if (!ReadInt8(data, length, since2000)) return false;
    constexpr std::int64_t kMax = INT64_MAX - kPostgresEpochMicros;
    micros = since2000 > kMax ? INT64_MAX : since2000 + kPostgresEpochMicros;
    return true;
}

} // namespace HVX::Logging::CollectedStore
