#pragma once

// Carries a library event to the thread of a target object (the main thread) and waits until
// it has been handled. On the target's own thread the handler runs at once, nested in the call.
//
// Close() is for the window's end: it releases every thread still waiting and makes later
// deliveries return at once without running their handler, so a library that raises one more
// event while it is being unloaded cannot block the main thread's unloading for ever.
//
// Threads: Deliver from any thread; Close on any thread. The target must outlive the hop.

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace HVX::TavrinConsole {

class EventHop {
public:
    explicit EventHop(QObject& target);
    ~EventHop();
    EventHop(const EventHop&) = delete;
    EventHop& operator=(const EventHop&) = delete;

    // True when the handler ran.
    bool Deliver(std::function<void()> handler);
    void Close();
    bool Closed() const;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool closed = false;
    };

    QObject& m_Target;
    std::shared_ptr<Shared> m_Shared;
};

} // namespace HVX::TavrinConsole
