#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace HVX::Util {

// Growable byte array used to move log bytes around: formatted lines, enciphered texts,
// whole block copies for snapshots. Value semantics; no internal locking, one owner thread.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(std::initializer_list<unsigned char> bytes) : m_Bytes(bytes) {}
    ByteBuffer(const unsigned char* data, std::uint64_t size) { Assign(data, size); }

    std::uint64_t GetSize() const { return m_Bytes.size(); }

    // Address of the first byte; null when empty. Writable only through a non-const buffer.
    const unsigned char* GetAddress() const { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }
    unsigned char* GetAddress() { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }

    // Becomes exactly the size bytes at data; size 0 empties without reading data.
    void Assign(const unsigned char* data, std::uint64_t size);

    void Append(const unsigned char* data, std::uint64_t size);

    void Append(unsigned char byte) { m_Bytes.push_back(byte); }

    // Grows with zero bytes or truncates.
    void Resize(std::uint64_t size) { m_Bytes.resize(size); }

    void Reserve(std::uint64_t size) { m_Bytes.reserve(size); }

private:
    std::vector<unsigned char> m_Bytes;
};

} // namespace HVX::Util
