#include "Tools/hvx-log-cat/BackgroundWriter.h"

#include <string_view>
#include <system_error>

namespace HVX::Tools::LogCat {

namespace {

// The set written and emptied (their memory kept).
bool WriteOut(OutputWriter& out, std::vector<TextBuffer>& buffers)
{
    std::vector<std::string_view> views;
    views.reserve(buffers.size());
    for (const TextBuffer& buffer : buffers)
        if (!buffer.Empty()) views.push_back(buffer.View());
    out.PutViews(views);
    for (TextBuffer& buffer : buffers) buffer.Clear();
    return out.Flush();
}

} // namespace

BackgroundWriter::BackgroundWriter(OutputWriter& out) : m_Out(out)
{
    try {
        m_Thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Written on the owner's thread instead.
    }
}

BackgroundWriter::~BackgroundWriter()
{
    if (!m_Thread.joinable()) return;
    {
        std::unique_lock hold(m_Mutex);
        m_Changed.wait(hold, [this] { return !m_Busy; });
        m_Stop = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

void BackgroundWriter::Run()
{
    std::unique_lock hold(m_Mutex);
    for (;;) {
        m_Changed.wait(hold, [this] { return m_Busy || m_Stop; });
        if (m_Stop) return;
        hold.unlock();
        if (!WriteOut(m_Out, m_Buffers)) m_Failed = true;
        hold.lock();
        m_Busy = false;
        m_Changed.notify_all();
    }
}

void BackgroundWriter::Write(std::vector<TextBuffer>& buffers)
{
    if (!m_Thread.joinable()) {
        if (!WriteOut(m_Out, buffers)) m_Failed = true;
        return;
    }
    {
        std::unique_lock hold(m_Mutex);
        m_Changed.wait(hold, [this] { return !m_Busy; });
        m_Buffers.swap(buffers);
        m_Busy = true;
    }
    m_Changed.notify_all();
}

void BackgroundWriter::Wait()
{
    std::unique_lock hold(m_Mutex);
    m_Changed.wait(hold, [this] { return !m_Busy; });
}

} // namespace HVX::Tools::LogCat
