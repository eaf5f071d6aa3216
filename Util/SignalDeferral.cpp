/*
 * Blocks a fixed set of signals in the constructor and puts the saved mask back in the destructor;
 * RaiseWithDefaultAction works without a guard.
 */
#include "Util/SignalDeferral.h"

#include <pthread.h>

#include <initializer_list>

namespace HVX::Util {

sigset_t SignalDeferral::EndingSignals()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaddset(&set, signal);
    return set;
}

SignalDeferral::SignalDeferral(bool active) : m_Active(active)
{
    ::sigemptyset(&m_Previous);
    if (!m_Active) return;
    const sigset_t ending = EndingSignals();
    // Fails only for an invalid argument; the guard then holds nothing off and restores nothing.
    m_Active = ::pthread_sigmask(SIG_BLOCK, &ending, &m_Previous) == 0;
}

SignalDeferral::~SignalDeferral()
{
    // The whole earlier mask returns, so nested guards must end in reverse order.
    if (m_Active) ::pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr);
}

void SignalDeferral::RaiseWithDefaultAction(int signal)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    // raise on a blocked signal would only leave it pending. The default action is set first,
    // since an already pending signal may be delivered on unblocking.
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

} // namespace HVX::Util
