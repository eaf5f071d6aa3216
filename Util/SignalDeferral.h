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

private:
    sigset_t m_Previous;
    bool m_Active;
};

} // namespace HVX::Util
