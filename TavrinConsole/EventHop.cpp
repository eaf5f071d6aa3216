#include "TavrinConsole/EventHop.h"

#include <QMetaObject>
#include <QThread>

namespace HVX::TavrinConsole {

namespace {

// Qt's event queue hands a posted call to the target thread under locks of its own, which the
// thread sanitizer cannot see (Qt is not built with it). A sender posts while holding this
// mutex, and the call takes it before it reads what it captured, so the hand-over is also
// ordered by a lock the sanitizer knows. A post holds it only while queueing.
std::mutex g_PostMutex;

} // namespace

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
    std::unique_lock post(g_PostMutex);
    QMetaObject::invokeMethod(
        &m_Target,
        [shared, call, handler = std::move(handler)] {
            {
                std::lock_guard posted(g_PostMutex);
            }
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
    post.unlock();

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

} // namespace HVX::TavrinConsole
