#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace HVX::Tools::LogWrite {

// Makes a writing run safe to stop with SIGINT, SIGTERM, SIGHUP or SIGQUIT: a writer killed
// inside an entry would leave its count in the log's lock word. While alive, those signals
// (the ones not ignored when it was made) are blocked in the thread that made it, and so in
// every thread started from there afterwards, and taken by a thread of its own. When one
// arrives, writers are asked to stop; as soon as none is inside an entry, the process ends
// the way the signal asks (its default action), so the exit status still shows the signal.
// Make it before starting any other thread.
class StopOnSignal {
public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // Around every entry: Enter is false once a signal has come (write no more); after a
    // true Enter, Leave must follow. Cheap: two atomic updates, no system call.
    bool Enter()
    {
        m_Inside.fetch_add(1);
        if (!m_Stopping.load()) return true;
        m_Inside.fetch_sub(1);
        return false;
    }
    void Leave() { m_Inside.fetch_sub(1); }

    // Enter and Leave for one entry, also when writing it throws.
    class Entry {
    public:
        explicit Entry(StopOnSignal& stop) : m_Stop(stop), m_In(stop.Enter()) {}
        ~Entry()
        {
            if (m_In) m_Stop.Leave();
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        bool MayWrite() const { return m_In; }

    private:
        StopOnSignal& m_Stop;
        bool m_In;
    };

private:
    void TakeSignals();
    [[noreturn]] void EndAsAsked(int signal);

    sigset_t m_Taken;
    sigset_t m_Previous;
    int m_SignalFd = -1;
    int m_WakeFd = -1;
    std::atomic<int> m_Inside{0};
    std::atomic<bool> m_Stopping{false};
    std::thread m_Taker;
};

} // namespace HVX::Tools::LogWrite
