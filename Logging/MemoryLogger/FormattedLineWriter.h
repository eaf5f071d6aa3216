#pragma once

// Formatted lines gathered in one large buffer and handed to a file descriptor with plain
// write calls when it fills: a million lines cost about a hundred calls, and nothing is copied
// twice on the way (no stream buffer, no buffer per line).

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Logging/MemoryLogger/FormattedLine.h"
#include "Util/AtomicFileWriter.h"

namespace HVX::Logging {

class FormattedLineWriter {
public:
    static constexpr std::size_t BatchBytes = 1 << 20;

    // Writes to fd, which stays the caller's (never closed here), lines of slots whose text
    // area is recordLength bytes, with their texts in the given form.
    FormattedLineWriter(int fd, std::uint32_t recordLength, TextForm form);
    // Collects the lines in memory instead (the buffer grows; Flush writes nothing), for lines
    // formatted on one thread and written by another. Throws std::bad_alloc when it cannot grow.
    FormattedLineWriter(std::uint32_t recordLength, TextForm form);
    FormattedLineWriter(const FormattedLineWriter&) = delete;
    FormattedLineWriter& operator=(const FormattedLineWriter&) = delete;

    // Adds the line of record, writing out the batch first when the line might not fit.
    // False once a write has failed; nothing more is written then.
    [[nodiscard]] bool AddLine(const MemoryLogger::recordHeader* record)
    {
        if (!MakeRoom(m_MaxLine)) return false;
        const std::size_t n = WriteFormattedLine(m_Batch.get() + m_Used, record, m_RecordLength, m_Form);
        m_Used += n;
        m_Added += n;
        return true;
    }
    // Adds bytes as they are (false as for AddLine).
    [[nodiscard]] bool AddBytes(const char* bytes, std::size_t size);
    // Writes everything added so far; false when a write failed (see Error()).
    [[nodiscard]] bool Flush();

    std::uint32_t RecordLength() const { return m_RecordLength; }
    // 0, or the errno of the first failed write.
    int Error() const { return m_Error; }
    // Bytes added so far, written or not.
    std::uint64_t BytesAdded() const { return m_Added; }
    // Collecting in memory: what was added since the last Clear.
    const char* Data() const { return m_Batch.get(); }
    std::size_t Size() const { return m_Used; }
    void Clear() { m_Used = 0; }

private:
    [[nodiscard]] bool MakeRoom(std::size_t size)
    {
        if (m_Error != 0) return false;
        if (m_Capacity - m_Used >= size) return true;
        if (m_Fd < 0) {
            Grow(size);
            return true;
        }
        return Flush();
    }
    void Grow(std::size_t size);

    int m_Fd;
    std::uint32_t m_RecordLength;
    TextForm m_Form;
    std::size_t m_MaxLine;
    std::size_t m_Capacity;
    std::unique_ptr<char[]> m_Batch; // not zero-filled: only bytes written into it are sent
    std::size_t m_Used = 0;
    std::uint64_t m_Added = 0;
    int m_Error = 0;
};

// The file writer's checked write loop, for the tools that write formatted lines to a stream.
using HVX::Util::WriteAllToFd;

} // namespace HVX::Logging
