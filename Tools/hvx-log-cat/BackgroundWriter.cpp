#include "Tools/hvx-log-cat/BackgroundWriter.h"

#include <system_error>

namespace HVX::Tools::LogCat {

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
        for (std::string& buffer : m_Buffers) {
            m_Out.Put(buffer);
            buffer.clear();
        }
        if (!m_Out.Flush()) m_Failed = true;
        hold.lock();
        m_Busy = false;
        m_Changed.notify_all();
    }
}

void BackgroundWriter::Write(std::vector<std::string>& buffers)
{
    if (!m_Thread.joinable()) {
        for (std::string& buffer : buffers) {
            m_Out.Put(buffer);
            buffer.clear();
        }
        if (!m_Out.Flush()) m_Failed = true;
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
