/*
 * Stores line starts and their continuation marks in fixed chunks that are added as lines arrive.
 * Append writes a line as a 32-bit offset from its group's base, and Widen moves a group to
 * absolute 64-bit values when an offset no longer fits. Start and Continues check for the wide
 * form first, without a lock, so memory a reader may be using is not freed before the destructor.
 */
#include "LogViewer/FileIndex/LineStarts.h"

namespace HVX::LogViewer::FileIndex {

// The pointer table has its full size from the start, so adding a chunk never moves it under a
// reader.
LineStarts::LineStarts() : m_Chunks(new std::atomic<Chunk*>[kChunks]) {}

LineStarts::~LineStarts()
{
    for (std::uint64_t c = 0; c < m_ChunksMade; ++c) {
        Chunk* chunk = m_Chunks[c].load(std::memory_order_relaxed);
        for (Group& group : chunk->groups) delete[] group.wide.load(std::memory_order_relaxed);
        delete chunk;
    }
}

bool LineStarts::Append(std::uint64_t start, bool continues)
{
    if (m_Count >= kMaxLines) return false;
    const std::uint64_t line = m_Count;
    const std::uint64_t c = line >> kChunkBits;
    // True only for the first line of each chunk, since lines arrive in sequence.
    if (c == m_ChunksMade) {
        // Published to readers with the lines that first use it.
        m_Chunks[c].store(new Chunk, std::memory_order_relaxed);
        ++m_ChunksMade;
    }
    Chunk& chunk = *m_Chunks[c].load(std::memory_order_relaxed);
    const std::uint64_t inChunk = line & (kChunkLines - 1);
    Group& group = chunk.groups[inChunk >> kGroupBits];
    const std::uint64_t inGroup = line & (kGroupLines - 1);
    if (inGroup == 0) {
        group.base = start;
        group.wide.store(nullptr, std::memory_order_relaxed);
    }
    std::uint64_t* wide = group.wide.load(std::memory_order_relaxed);
    const std::uint64_t offset = start - group.base;
    // An offset of 2^31 or more would run into bit 31, the continuation mark. Starts must not
    // decrease within a group, or the unsigned difference wraps.
    if (wide == nullptr && offset >= kContinues32) {
        Widen(group, chunk, line - inGroup, inGroup);
        wide = group.wide.load(std::memory_order_relaxed);
    }
    if (wide != nullptr)
        wide[inGroup] = start | (continues ? kContinues64 : 0);
    else
        chunk.near[inChunk] = static_cast<std::uint32_t>(offset) | (continues ? kContinues32 : 0);
    ++m_Count;
    return true;
}

void LineStarts::Widen(Group& group, const Chunk& chunk, std::uint64_t first, std::uint64_t inGroup)
{
    auto* wide = new std::uint64_t[kGroupLines]();
    const std::uint64_t firstInChunk = first & (kChunkLines - 1);
    // Only the lines before the one being appended are copied; the near values stay, as readers
    // may still be using them.
    for (std::uint64_t i = 0; i < inGroup; ++i) {
        const std::uint32_t near = chunk.near[firstInChunk + i];
        wide[i] = (group.base + (near & ~kContinues32)) | ((near & kContinues32) != 0 ? kContinues64 : 0);
    }
    // Readers of the lines already published read the same values from either form.
    group.wide.store(wide, std::memory_order_release);
    ++m_WideGroups;
}

std::uint64_t LineStarts::Start(std::uint64_t line) const
{
    const Chunk& chunk = *m_Chunks[line >> kChunkBits].load(std::memory_order_relaxed);
    const std::uint64_t inChunk = line & (kChunkLines - 1);
    const Group& group = chunk.groups[inChunk >> kGroupBits];
    // The acquire pairs with the release in Widen, so a reader that sees the pointer also sees the
    // copied values. The line must be below the published count; nothing here checks it.
    if (const std::uint64_t* wide = group.wide.load(std::memory_order_acquire))
        return wide[line & (kGroupLines - 1)] & ~kContinues64;
    return group.base + (chunk.near[inChunk] & ~kContinues32);
}

bool LineStarts::Continues(std::uint64_t line) const
{
    const Chunk& chunk = *m_Chunks[line >> kChunkBits].load(std::memory_order_relaxed);
    const std::uint64_t inChunk = line & (kChunkLines - 1);
    const Group& group = chunk.groups[inChunk >> kGroupBits];
    if (const std::uint64_t* wide = group.wide.load(std::memory_order_acquire))
        return (wide[line & (kGroupLines - 1)] & kContinues64) != 0;
    return (chunk.near[inChunk] & kContinues32) != 0;
}

std::uint64_t LineStarts::BytesHeld() const
{
    // A wide group adds 512 bytes to its chunk, whose near values remain allocated.
    return kChunks * sizeof(std::atomic<Chunk*>) + m_ChunksMade * sizeof(Chunk) + m_WideGroups * kGroupLines * 8;
}

} // namespace HVX::LogViewer::FileIndex
