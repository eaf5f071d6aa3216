/*
 * Gathers lines and raw bytes in one buffer, which a full batch either empties to the descriptor
 * or, without one, outgrows.
 */
#include "Logging/MemoryLogger/FormattedLineWriter.h"

#include <algorithm>
#include <cstring>

namespace HVX::Logging {

// Room for two longest lines means one always fits after a flush, which MakeRoom relies on without
// rechecking.
FormattedLineWriter::FormattedLineWriter(int fd, std::uint32_t recordLength, TextForm form)
    : m_Fd(fd),
      m_RecordLength(recordLength),
      m_Form(form),
      m_MaxLine(MaxFormattedLineLength(recordLength, form)),
      m_Capacity(std::max(BatchBytes, 2 * m_MaxLine)),
      m_Batch(std::make_unique_for_overwrite<char[]>(m_Capacity))
{
}

FormattedLineWriter::FormattedLineWriter(std::uint32_t recordLength, TextForm form)
    : FormattedLineWriter(-1, recordLength, form)
{
}

void FormattedLineWriter::Grow(std::size_t size)
{
    const std::size_t capacity = std::max(2 * m_Capacity, m_Used + size);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    // Bytes past m_Used were never initialised, so only the used part moves.
    std::memcpy(grown.get(), m_Batch.get(), m_Used);
    m_Batch = std::move(grown);
    m_Capacity = capacity;
}

bool FormattedLineWriter::AddBytes(const char* bytes, std::size_t size)
{
    while (size > 0) {
        // Asking for one byte flushes or grows only a full buffer, so input larger than the buffer
        // goes through in pieces.
        if (!MakeRoom(1)) return false;
        const std::size_t n = std::min(size, m_Capacity - m_Used);
        std::memcpy(m_Batch.get() + m_Used, bytes, n);
        m_Used += n;
        m_Added += n;
        bytes += n;
        size -= n;
    }
    return true;
}

bool FormattedLineWriter::Flush()
{
    if (m_Error != 0) return false;
    if (m_Fd < 0) return true; // collecting: the owner takes the bytes
    m_Error = WriteAllToFd(m_Fd, m_Batch.get(), m_Used);
    // Emptied even on failure; m_Error then blocks any retry.
    m_Used = 0;
    return m_Error == 0;
}

} // namespace HVX::Logging
