#include "Tools/hvx-log-write/StopOnSignal.h"

#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Util/SignalDeferral.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace HVX::Tools::LogWrite {

StopOnSignal::StopOnSignal()
{
    ::sigemptyset(&m_Taken);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        // A signal the caller ignores (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        ::sigaddset(&m_Taken, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &m_Taken, &m_Previous);
    m_SignalFd = ::signalfd(-1, &m_Taken, SFD_CLOEXEC);
    m_WakeFd = ::eventfd(0, EFD_CLOEXEC);
    // Without them the signals stay blocked until the run ends and then act: still never
    // inside an entry.
    if (m_SignalFd < 0 || m_WakeFd < 0) return;
    m_Taker = std::thread([this] { TakeSignals(); });
}

StopOnSignal::~StopOnSignal()
{
    if (m_Taker.joinable()) {
        const std::uint64_t one = 1;
        if (::write(m_WakeFd, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) m_Taker.join();
        else m_Taker.detach();
    }
    if (m_SignalFd >= 0) ::close(m_SignalFd);
    if (m_WakeFd >= 0) ::close(m_WakeFd);
    // A signal that came after the taker stopped acts here.
    ::pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr);
}

void StopOnSignal::TakeSignals()
{
    for (;;) {
        pollfd fds[2] = {{m_SignalFd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return; // the signals then wait, blocked, for the run's end: still never inside an entry
        }
        if ((fds[1].revents & POLLIN) != 0) return;
        // A descriptor that can no longer be polled would wake this loop forever.
        if (((fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL)) != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        signalfd_siginfo info{};
        if (::read(m_SignalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
        EndAsAsked(static_cast<int>(info.ssi_signo));
    }
}

void StopOnSignal::EndAsAsked(int signal)
{
    m_Stopping.store(true);
    // Writers finish the entry they are in (each is bounded by the lock-wait bound).
    while (m_Inside.load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    // No entry can start a snapshot now; those under way hold entries that no later snapshot
    // takes (the schedule has moved past them), so they are finished before the end.
    HVX::Logging::MemoryLogger::WaitForSnapshotsOfThisProcess();
    // Every other thread blocks it: raised here, it ends the process as the sender meant.
    HVX::Util::SignalDeferral::RaiseWithDefaultAction(signal);
    std::_Exit(128 + signal); // a default action that does not end the process (none of ours)
}

} // namespace HVX::Tools::LogWrite
