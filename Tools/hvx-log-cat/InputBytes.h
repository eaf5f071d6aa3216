#pragma once

// The whole content of one input in memory: a regular file read at its size (and on while it
// grows), a stream (standard input, a FIFO, a device) read to its end, both up to a bound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace HVX::LogCat {

class InputBytes {
public:
    static constexpr std::uint64_t DefaultLimit = std::uint64_t{4} << 30; // 4 GiB

    // path "-" is standard input. False with error set (naming the reason, not the path).
    bool Load(const std::string& path, std::string& error, std::uint64_t limit = DefaultLimit);

    std::span<const unsigned char> Bytes() const { return {m_Data.get(), m_Size}; }

private:
    bool Reserve(std::size_t capacity);

    struct Free {
        void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char, Free> m_Data;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
};

} // namespace HVX::LogCat
