#pragma once

// Buffered output to a file descriptor, checked through to the end. Bytes that stay in place
// until the next Flush (a plain file's lines) are handed over as views and written straight from
// the input when they follow each other, so a dump passes through without being copied.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace HVX::Tools::LogCat {

class OutputWriter {
public:
    explicit OutputWriter(int fd);

    // Copies text into the buffer.
    void Put(std::string_view text);
    // text stays valid until the next Flush.
    void PutStable(std::string_view text);
    // Writes what is held, then texts one after the other, straight from where they are and in
    // as few calls as may be.
    void PutViews(std::span<const std::string_view> texts);
    // Appends to the buffer directly: reserve n bytes, then commit what was used.
    char* Reserve(std::size_t n);
    void Commit(std::size_t used);

    // Writes everything out; false (see Error) once any write has failed.
    bool Flush();
    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

private:
    void FlushPending();
    void WriteAll(const char* data, std::size_t size);

    int m_Fd;
    std::string m_Buffer;
    std::size_t m_Used = 0;
    const char* m_Pending = nullptr;
    std::size_t m_PendingSize = 0;
    std::string m_Error;
};

} // namespace HVX::Tools::LogCat
