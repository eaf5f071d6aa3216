#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace HVX::LogViewer::Model {

// Keeps the text of many rows in a few large blocks instead of one allocation per row, and
// keeps the blocks from one refresh to the next, so a refresh of a million rows neither calls
// the allocator a million times nor makes the system hand out fresh pages again.
// Not thread-safe.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // A copy of bytes, valid until Reset or destruction.
    const char* Store(std::string_view bytes);
    // Forgets every stored text; the blocks stay for reuse.
    void Reset();
    // Frees the blocks that no stored text uses.
    void ReleaseUnused();

private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 22;

    std::vector<std::unique_ptr<char[]>> m_Blocks;
    std::vector<std::unique_ptr<char[]>> m_Large; // texts too long to share a block
    std::size_t m_Current = 0;                    // the block being filled
    std::size_t m_Used = 0;                       // bytes used in it
};

} // namespace HVX::LogViewer::Model
