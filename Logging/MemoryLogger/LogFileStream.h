#pragma once

#include <fstream>
#include <ios>
#include <memory>

namespace HVX::Logging {

// An output file with a large buffer of its own: a dump writes up to a million short lines,
// and the stream's default buffer would turn that into hundreds of thousands of write calls.
class LogFileStream {
public:
    static constexpr std::streamsize BufferBytes = 1 << 20;

    LogFileStream() = default;
    LogFileStream(const LogFileStream&) = delete;
    LogFileStream& operator=(const LogFileStream&) = delete;

    // Opens (creating or truncating) path for writing; false when it cannot be opened.
    bool Open(const char* path, std::ios::openmode mode)
    {
        if (!m_Buffer) m_Buffer = std::make_unique<char[]>(BufferBytes);
        m_File.rdbuf()->pubsetbuf(m_Buffer.get(), BufferBytes); // must precede open
        m_File.open(path, mode | std::ios::out | std::ios::trunc);
        return m_File.is_open();
    }

    bool IsOpen() const { return m_File.is_open(); }
    std::ostream& Stream() { return m_File; }

private:
    std::unique_ptr<char[]> m_Buffer; // outlives m_File, which flushes into it on destruction
    std::ofstream m_File;
};

} // namespace HVX::Logging
