#pragma once

// Writes buffers through an OutputWriter on a thread of its own, so that the next piece of input
// is read and formatted while the last one's output goes out; a set goes out in as few calls as
// may be, straight from the buffers. One set of buffers is written at a
// time; the owner must not use the OutputWriter between Write and Wait.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Tools/hvx-log-cat/OutputWriter.h"
#include "Tools/hvx-log-cat/TextBuffer.h"

namespace HVX::Tools::LogCat {

class BackgroundWriter {
public:
    explicit BackgroundWriter(OutputWriter& out);
    ~BackgroundWriter(); // waits for the write under way
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Waits for the last write, then swaps buffers with the set it wrote (emptied, their memory
    // kept for reuse) and starts writing them. Without a thread (none could be had) it writes here.
    void Write(std::vector<TextBuffer>& buffers);
    // Waits until everything handed over is written and flushed.
    void Wait();
    // A write has failed (seen at the end of a set; the OutputWriter has the reason).
    bool Failed() const { return m_Failed.load(std::memory_order_relaxed); }

private:
    void Run();

    OutputWriter& m_Out;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<TextBuffer> m_Buffers;
    bool m_Busy = false;
    bool m_Stop = false;
    std::atomic<bool> m_Failed{false};
    std::thread m_Thread;
};

} // namespace HVX::Tools::LogCat
