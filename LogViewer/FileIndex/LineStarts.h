#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace HVX::LogViewer::FileIndex {

// Where each line of a file starts and whether it continues the entry before it, in about
// 4.3 bytes a line: lines go in groups of 64, each group with the absolute offset of its
// first line and a 32-bit offset from it for every line (bit 31: the line continues an
// entry). A group that spans 2 GiB or more (a huge line) keeps 64-bit offsets instead.
//
// One writer appends; any number of readers read lines below a count the writer published
// after appending them (the writer's release, the reader's acquire of that count): what a
// line holds never changes once appended, and nothing a reader uses ever moves.
class LineStarts {
public:
    // The most lines held; the table counts rows in an int.
    static constexpr std::uint64_t kMaxLines = (std::uint64_t{1} << 31) - 1;

    LineStarts();
    ~LineStarts();
    LineStarts(const LineStarts&) = delete;
    LineStarts& operator=(const LineStarts&) = delete;

    // Writer only. False when kMaxLines are held. Throws std::bad_alloc.
    bool Append(std::uint64_t start, bool continues);
    std::uint64_t Count() const { return m_Count; } // writer only

    std::uint64_t Start(std::uint64_t line) const;
    bool Continues(std::uint64_t line) const;

    // Bytes held.
    std::uint64_t BytesHeld() const;

private:
    static constexpr unsigned kGroupBits = 6;
    static constexpr unsigned kChunkBits = 16; // lines per chunk: 2^16
    static constexpr std::uint64_t kGroupLines = std::uint64_t{1} << kGroupBits;
    static constexpr std::uint64_t kChunkLines = std::uint64_t{1} << kChunkBits;
    static constexpr std::uint64_t kChunks = (kMaxLines >> kChunkBits) + 1;
    static constexpr std::uint32_t kContinues32 = std::uint32_t{1} << 31;
    static constexpr std::uint64_t kContinues64 = std::uint64_t{1} << 63;

    struct Group {
        std::uint64_t base = 0;
        std::atomic<std::uint64_t*> wide{nullptr}; // set when the group spans 2 GiB or more
    };
    struct Chunk {
        Group groups[kChunkLines >> kGroupBits];
        std::uint32_t near[kChunkLines];
    };

    void Widen(Group& group, const Chunk& chunk, std::uint64_t first, std::uint64_t inGroup);

    std::unique_ptr<std::atomic<Chunk*>[]> m_Chunks;
    std::uint64_t m_Count = 0;
    std::uint64_t m_ChunksMade = 0;
    std::uint64_t m_WideGroups = 0;
};

} // namespace HVX::LogViewer::FileIndex
