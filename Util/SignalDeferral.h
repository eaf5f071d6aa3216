#pragma once

#include <signal.h>

namespace HVX::Util {

// Holds off the signals a user sends to end a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) on
// the calling thread while alive, so that a program cannot die halfway through something
// others depend on (a share of a log's lock word). Destruction restores the thread's earlier
// mask: a signal that arrived meanwhile is delivered at that moment. Costs two system calls;
// for rare operations only. A guard made inactive does nothing.
class SignalDeferral {
public:
    explicit SignalDeferral(bool active = true);
    ~SignalDeferral();
    SignalDeferral(const SignalDeferral&) = delete;
    SignalDeferral& operator=(const SignalDeferral&) = delete;

    // The signals this guard holds off.
    static sigset_t EndingSignals();

    // Ends the process the way the signal asks when nobody catches it (so that its exit status
    // shows the signal): its default action restored, unblocked on this thread, raised. Returns
    // only for a signal whose default action does not end a process.
    static void RaiseWithDefaultAction(int signal);

private:
    sigset_t m_Previous;
    bool m_Active;
};

} // namespace HVX::Util
