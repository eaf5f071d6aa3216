#pragma once

#include <cerrno>
#include <cstring>
#include <ios>
#include <memory>
#include <ostream>
#include <streambuf>

#include "Util/AtomicFileWriter.h"

namespace HVX::Logging {

// A log file being written: a stream with a large buffer of its own (a dump writes up to a
// million short lines, and a small buffer would turn that into hundreds of thousands of write
// calls) over an AtomicFileWriter, so the file appears under its name only when Commit has
// seen every byte written and the file closed; otherwise nothing is left behind.
class LogFileStream {
public:
    static constexpr std::streamsize BufferBytes = 1 << 20;

    LogFileStream() : m_Stream(&m_Buffer) {}
    LogFileStream(const LogFileStream&) = delete;
    LogFileStream& operator=(const LogFileStream&) = delete;

    // Starts the file for path; false (errno set) when it cannot be created. Files are
    // written as bytes, so the mode changes nothing on this platform.
    bool Open(const char* path, std::ios::openmode /*mode*/)
    {
        if (!m_Writer.Open(path != nullptr ? path : "")) return false;
        m_Buffer.Start(&m_Writer);
        return true;
    }

    bool IsOpen() const { return m_Buffer.IsStarted(); }
    std::ostream& Stream() { return m_Stream; }

    // Writes what is buffered, closes and puts the file in place. False (errno set, and
    // Writer() telling the cause) when any write or the close failed.
    bool Commit()
    {
        if (m_Buffer.pubsync() != 0 || !m_Stream) return Failed();
        m_Buffer.Stop();
        return m_Writer.Commit();
    }

    const HVX::Util::AtomicFileWriter& Writer() const { return m_Writer; }

private:
    bool Failed()
    {
        // Every stream failure comes from the writer; EIO only guards against one that did not.
        const int error = m_Writer.Error() != 0 ? m_Writer.Error() : EIO;
        m_Writer.Discard();
        errno = error;
        return false;
    }

    class Buffer : public std::streambuf {
    public:
        void Start(HVX::Util::AtomicFileWriter* writer)
        {
            m_Writer = writer;
            if (!m_Bytes) m_Bytes = std::make_unique<char[]>(BufferBytes);
            setp(m_Bytes.get(), m_Bytes.get() + BufferBytes);
        }
        void Stop()
        {
            m_Writer = nullptr;
            setp(nullptr, nullptr);
        }
        bool IsStarted() const { return m_Writer != nullptr; }

    protected:
        int_type overflow(int_type c) override
        {
            if (!Drain()) return traits_type::eof();
            if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
            return c;
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            if (m_Writer == nullptr) return 0;
            if (n <= epptr() - pptr()) {
                std::memcpy(pptr(), s, static_cast<std::size_t>(n));
                pbump(static_cast<int>(n));
                return n;
            }
            // Large pieces (whole batches of lines) go straight to the file, not via a copy.
            if (!Drain()) return 0;
            if (n >= BufferBytes) return m_Writer->Write(s, static_cast<std::size_t>(n)) ? n : 0;
            std::memcpy(pptr(), s, static_cast<std::size_t>(n));
            pbump(static_cast<int>(n));
            return n;
        }
        int sync() override { return Drain() ? 0 : -1; }

    private:
        bool Drain()
        {
            if (m_Writer == nullptr) return false;
            const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
            setp(m_Bytes.get(), m_Bytes.get() + BufferBytes);
            return pending == 0 || m_Writer->Write(m_Bytes.get(), pending);
        }

        HVX::Util::AtomicFileWriter* m_Writer = nullptr;
        std::unique_ptr<char[]> m_Bytes;
    };

    HVX::Util::AtomicFileWriter m_Writer; // declared first: the buffer points into it
    Buffer m_Buffer;
    std::ostream m_Stream;
};

} // namespace HVX::Logging
