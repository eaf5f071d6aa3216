/*
 * Collects bytes in a nameless temporary file or, failing that, in a vector, and serves them as
 * one span. While m_Fd is open the file holds them, and m_Size counts the bytes of complete
 * pieces. A failed write moves everything to memory for good. Finish trades the descriptor for a
 * mapping, so it belongs after the last Append and before Bytes.
 */
#include "LogViewer/Model/SpooledBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace HVX::LogViewer::Model {

SpooledBytes::SpooledBytes(const std::string& folder)
{
#ifdef O_TMPFILE
    // A failure leaves m_Fd negative, which sends each Append to memory.
    m_Fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    (void)folder;
#endif
}

SpooledBytes::~SpooledBytes()
{
    if (m_Mapped != nullptr) ::munmap(m_Mapped, m_Size);
    if (m_Fd >= 0) ::close(m_Fd);
}

bool SpooledBytes::Append(std::span<const unsigned char> piece, std::string& error)
{
    if (m_Fd >= 0) {
        std::size_t done = 0;
        while (done < piece.size()) {
            // m_Size moves on only once the whole piece is written. With 100 bytes stored and 20
            // of a further 50 written before a failure, MoveToMemory reads back the 100 and the
            // piece is then added whole.
            const ssize_t n = ::pwrite(m_Fd, piece.data() + done, piece.size() - done, static_cast<off_t>(m_Size + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done == piece.size()) {
            m_Size += done;
            return true;
        }
        // The folder filled up (or failed): the rest goes to memory, with what is written so far.
        if (!MoveToMemory(error)) return false;
    }
    try {
        m_Memory.insert(m_Memory.end(), piece.begin(), piece.end());
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    m_Size += piece.size();
    return true;
}

bool SpooledBytes::MoveToMemory(std::string& error)
{
    try {
        m_Memory.resize(m_Size);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    std::size_t done = 0;
    while (done < m_Size) {
        const ssize_t n = ::pread(m_Fd, m_Memory.data() + done, m_Size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("cannot read back its temporary copy: ") + (n < 0 ? std::generic_category().message(errno) : "cut short");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(m_Fd);
    m_Fd = -1;
    return true;
}

bool SpooledBytes::Finish(std::string& error)
{
    if (m_Fd < 0) return true;
    // A mapping of length zero would fail; with no bytes, Bytes returns the empty vector's span.
    if (m_Size > 0) {
        void* mapped = ::mmap(nullptr, m_Size, PROT_READ, MAP_PRIVATE, m_Fd, 0);
        if (mapped == MAP_FAILED) return MoveToMemory(error);
        m_Mapped = mapped;
    }
    // The mapping keeps the file; its descriptor is not held for as long as the bytes are
    // shown (an archive of many members would use up the process's descriptors).
    const int fd = std::exchange(m_Fd, -1);
    // Some file systems report a delayed write error only at close, so a failure here gives the
    // bytes up. The size is cleared last because munmap needs it.
    if (::close(fd) != 0) {
        error = std::string("cannot keep its temporary copy: ") + std::generic_category().message(errno);
        if (m_Mapped != nullptr) ::munmap(m_Mapped, m_Size);
        m_Mapped = nullptr;
        m_Size = 0;
        return false;
    }
    return true;
}

std::span<const unsigned char> SpooledBytes::Bytes() const
{
    if (m_Mapped != nullptr) return {static_cast<const unsigned char*>(m_Mapped), m_Size};
    return {m_Memory.data(), m_Memory.size()};
}

} // namespace HVX::LogViewer::Model
