#include "Tools/hvx-log-cat/OutputWriter.h"

#include <cstring>
#include <system_error>

#include "Util/AtomicFileWriter.h"

namespace HVX::Tools::LogCat {

namespace {
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr std::size_t kPendingMax = std::size_t{16} << 20;
} // namespace

OutputWriter::OutputWriter(int fd) : m_Fd(fd), m_Buffer(kBufferSize, '\0') {}

void OutputWriter::WriteAll(const char* data, std::size_t size)
{
    if (!m_Error.empty()) return;
    if (const int error = HVX::Util::WriteAllToFd(m_Fd, data, size); error != 0) m_Error = std::generic_category().message(error);
}

void OutputWriter::FlushPending()
{
    if (m_PendingSize == 0) return;
    WriteAll(m_Buffer.data(), m_Used);
    m_Used = 0;
    WriteAll(m_Pending, m_PendingSize);
    m_Pending = nullptr;
    m_PendingSize = 0;
}

char* OutputWriter::Reserve(std::size_t n)
{
    FlushPending();
    if (m_Buffer.size() - m_Used < n) {
        WriteAll(m_Buffer.data(), m_Used);
        m_Used = 0;
        if (m_Buffer.size() < n) m_Buffer.resize(n);
    }
    return m_Buffer.data() + m_Used;
}

void OutputWriter::Commit(std::size_t used)
{
    m_Used += used;
}

void OutputWriter::Put(std::string_view text)
{
    if (text.size() >= kBufferSize) {
        FlushPending();
        WriteAll(m_Buffer.data(), m_Used);
        m_Used = 0;
        WriteAll(text.data(), text.size());
        return;
    }
    char* out = Reserve(text.size());
    std::memcpy(out, text.data(), text.size());
    Commit(text.size());
}

void OutputWriter::PutStable(std::string_view text)
{
    if (m_PendingSize != 0 && m_Pending + m_PendingSize == text.data() && m_PendingSize < kPendingMax) {
        m_PendingSize += text.size();
        return;
    }
    FlushPending();
    if (text.size() < 256 && m_Buffer.size() - m_Used >= text.size() && m_Used != 0) {
        // Short and not next to the last view: cheaper to copy than to start a new write.
        std::memcpy(m_Buffer.data() + m_Used, text.data(), text.size());
        m_Used += text.size();
        return;
    }
    m_Pending = text.data();
    m_PendingSize = text.size();
}

bool OutputWriter::Flush()
{
    FlushPending();
    WriteAll(m_Buffer.data(), m_Used);
    m_Used = 0;
    return m_Error.empty();
}

} // namespace HVX::Tools::LogCat
