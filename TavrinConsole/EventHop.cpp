#include "TavrinConsole/EventHop.h"

#include <QMetaObject>
#include <QThread>

namespace TavrinConsole {

EventHop::EventHop(QObject& target) : m_Target(target), m_Shared(std::make_shared<Shared>()) {}

EventHop::~EventHop() { Close(); }

bool EventHop::Deliver(std::function<void()> handler)
{
    if (Closed()) return false;
    if (QThread::currentThread() == m_Target.thread()) {
        handler();
        return true;
    }

    struct Call {
        bool finished = false;
        bool ran = false;
    };
    auto call = std::make_shared<Call>();
    auto shared = m_Shared;
    QMetaObject::invokeMethod(
        &m_Target,
        [shared, call, handler = std::move(handler)] {
            bool run = false;
            {
                std::lock_guard lock(shared->mutex);
                run = !shared->closed;
            }
            if (run) handler();
            std::lock_guard lock(shared->mutex);
            call->finished = true;
            call->ran = run;
            shared->done.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(shared->mutex);
    shared->done.wait(lock, [&] { return call->finished || shared->closed; });
    return call->ran;
}

void EventHop::Close()
{
    std::lock_guard lock(m_Shared->mutex);
    m_Shared->closed = true;
    m_Shared->done.notify_all();
}

bool EventHop::Closed() const
{
    std::lock_guard lock(m_Shared->mutex);
    return m_Shared->closed;
}

} // namespace TavrinConsole
