#pragma once

// Bytes that arrive in pieces (an archive member as it is decompressed), kept in an unlinked
// temporary file and mapped once whole: like a log file opened from disk, they cost the page
// cache, not the viewer's own memory. Where no such file can be had (no O_TMPFILE, a full or
// read-only temporary folder), they are kept in memory instead.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace HVX::LogViewer::Model {

class SpooledBytes {
public:
    // folder: where the temporary file goes.
    explicit SpooledBytes(const std::string& folder);
    ~SpooledBytes();
    SpooledBytes(const SpooledBytes&) = delete;
    SpooledBytes& operator=(const SpooledBytes&) = delete;

    // Adds piece at the end. False, with error set, only when memory runs out.
    bool Append(std::span<const unsigned char> piece, std::string& error);
    // Ends the writing; the bytes are then Bytes() until this object goes.
    bool Finish(std::string& error);
    std::span<const unsigned char> Bytes() const;
    bool InMemory() const { return m_Fd < 0 && m_Mapped == nullptr; }

private:
    bool MoveToMemory(std::string& error); // after a failed write: what was written is read back

    int m_Fd = -1;
    std::size_t m_Size = 0;
    std::vector<unsigned char> m_Memory;
    void* m_Mapped = nullptr;
};

} // namespace HVX::LogViewer::Model
