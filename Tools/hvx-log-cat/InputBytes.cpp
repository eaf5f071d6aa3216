/*
 * Gathers an input's bytes in one growing buffer, from a descriptor or a reader callback. Open or
 * OpenReader sets the source, Fill appends, and Consume or TakeFront removes bytes from the front,
 * with m_Consumed counting what has gone. Load opens and reads to the end in one call. An object
 * serves one input, since nothing resets the counts or the end mark.
 */
#include "Tools/hvx-log-cat/InputBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace HVX::Tools::LogCat {

namespace {
constexpr std::size_t kMinimumRead = std::size_t{1} << 20;
}

void InputBytes::Free::operator()(unsigned char* p) const
{
    std::free(p);
}

InputBytes::~InputBytes()
{
    if (m_OwnFd && m_Fd >= 0) ::close(m_Fd);
}

bool InputBytes::Reserve(std::size_t capacity)
{
    if (capacity <= m_Capacity) return true;
    // Uninitialised on purpose: a large dump is read straight into it.
    auto* grown = static_cast<unsigned char*>(std::realloc(m_Data.get(), capacity));
    // On failure realloc leaves the old block valid and still owned by m_Data, so the bytes held
    // survive.
    if (grown == nullptr) return false;
    (void)m_Data.release();
    // realloc has already dealt with the old block, so its pointer is released before this; reset
    // alone would free it a second time.
    m_Data.reset(grown);
    m_Capacity = capacity;
    return true;
}

bool InputBytes::Open(const std::string& path, std::string& error, std::uint64_t limit)
{
    m_Limit = limit;
    const bool standardInput = path == "-";
    m_Fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    m_OwnFd = !standardInput && m_Fd >= 0;
    if (m_Fd < 0) {
        error = std::generic_category().message(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(m_Fd, &st) != 0) {
        error = std::generic_category().message(errno);
        return false;
    }
    // Opening a directory read-only succeeds, so it has to be caught here, before a read fails on
    // it.
    if (S_ISDIR(st.st_mode)) {
        error = "is a directory";
        return false;
    }
    return true;
}

void InputBytes::OpenReader(Reader read, std::uint64_t limit)
{
    m_Reader = std::move(read);
    m_Limit = limit;
}

bool InputBytes::Fill(std::size_t want, std::string& error, bool atMost)
{
    while (!m_AtEnd && m_Size < want) {
        if (m_Size == m_Capacity) {
            if (m_Capacity >= m_Limit) {
                error = "more than " + std::to_string(m_Limit) + " bytes at once";
                return false;
            }
            const std::size_t grown = std::max(kMinimumRead, m_Capacity * 2);
            // Capacity goes 1 MiB, 2, 4 and on, cut off one byte past the limit so that too long
            // an input shows in m_Size.
            if (!Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(grown, m_Limit + 1)))) {
                error = kNoMemory;
                return false;
            }
        }
        // Room is at least one byte, because m_Size is below both want and m_Capacity here; a read
        // of no bytes would be taken for the end. Without atMost, more than want may arrive.
        const std::size_t room = atMost ? std::min(m_Capacity, want) - m_Size : m_Capacity - m_Size;
        if (m_Reader) {
            const long got = m_Reader(m_Data.get() + m_Size, room, error);
            if (got < 0) return false;
            if (got == 0) m_AtEnd = true;
            m_Size += static_cast<std::size_t>(got);
            continue;
        }
        const ssize_t got = ::read(m_Fd, m_Data.get() + m_Size, room);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = std::generic_category().message(errno);
            return false;
        }
        if (got == 0) m_AtEnd = true;
        m_Size += static_cast<std::size_t>(got);
    }
    // An input that ended short of want still returns true, so the caller has to look at Size.
    if (m_Size > m_Limit) {
        error = "more than " + std::to_string(m_Limit) + " bytes at once";
        return false;
    }
    return true;
}

void InputBytes::Consume(std::size_t n)
{
    n = std::min(n, m_Size);
    if (n < m_Size) std::memmove(m_Data.get(), m_Data.get() + n, m_Size - n);
    m_Size -= n;
    m_Consumed += n;
}

bool InputBytes::TakeFront(std::size_t n, std::span<const unsigned char>& taken, std::string& error)
{
    n = std::min(n, m_Size);
    const std::size_t rest = m_Size - n;
    // The earlier of the two pieces out is done with: it becomes the buffer held.
    auto& spare = m_Taken[m_Older];
    std::size_t& spareCapacity = m_TakenCapacity[m_Older];
    if (spareCapacity < rest) {
        auto* grown = static_cast<unsigned char*>(std::realloc(spare.get(), rest));
        if (grown == nullptr) {
            error = kNoMemory;
            return false;
        }
        (void)spare.release();
        spare.reset(grown);
        spareCapacity = rest;
    }
    if (rest > 0) std::memcpy(spare.get(), m_Data.get() + n, rest);
    // The old buffer becomes the piece handed out, and the spare, now holding the rest, the one
    // read into. With 100 bytes held and n 90, ten are copied and 90 stay put. Flipping m_Older
    // then keeps this piece untouched by the next call.
    std::swap(m_Data, spare);
    std::swap(m_Capacity, spareCapacity);
    m_Older ^= 1;
    m_Size = rest;
    m_Consumed += n;
    taken = {spare.get(), n};
    return true;
}

bool InputBytes::Load(const std::string& path, std::string& error, std::uint64_t limit)
{
    if (!Open(path, error, limit)) return false;
    // A regular file's size spares the doubling.
    struct stat st {};
    if (::fstat(m_Fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<std::uint64_t>(st.st_size) > limit) {
            error = "larger than " + std::to_string(limit) + " bytes";
            return false;
        }
        // The extra byte lets the end be found without growing: a 100 byte file gets 101, and
        // after 100 are read the last byte of room takes the read that returns 0.
        if (!Reserve(static_cast<std::size_t>(st.st_size) + 1)) {
            error = kNoMemory;
            return false;
        }
    }
    return FillAll(error);
}

} // namespace HVX::Tools::LogCat
