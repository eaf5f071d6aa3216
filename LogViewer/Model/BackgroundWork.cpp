#include "LogViewer/Model/BackgroundWork.h"

#include <QMetaObject>

#include <system_error>
#include <thread>

namespace HVX::LogViewer::Model {

BackgroundWork::BackgroundWork(QObject& owner, std::chrono::milliseconds patience) : m_Owner(owner), m_Patience(patience)
{
}

BackgroundWork::~BackgroundWork()
{
    if (!m_Shared) return;
    std::unique_lock<std::mutex> hold(m_Shared->mutex);
    m_Shared->finished.wait_for(hold, m_Patience, [this] { return m_Shared->done; });
    // From here on the thread posts nothing; a finish it posted is dropped with the owner.
    m_Shared->ownerGone = true;
}

bool BackgroundWork::Start(std::function<void()> work, std::function<void()> done)
{
    if (m_Running) return false;
    auto shared = std::make_shared<Shared>();
    QObject* owner = &m_Owner;
    try {
        // Reached only while this object lives: it is the owner's, and goes before the owner.
        auto finish = [this, shared, done = std::move(done)] {
            // What the work wrote is seen here: the thread let go of the lock after it.
            {
                const std::lock_guard<std::mutex> hold(shared->mutex);
            }
            m_Running = false;
            done();
        };
        std::thread([shared, owner, work = std::move(work), finish = std::move(finish)]() mutable {
            work();
            const std::lock_guard<std::mutex> hold(shared->mutex);
            shared->done = true;
            shared->finished.notify_all();
            // Posted while the owner is known to live: its end takes this lock first.
            if (!shared->ownerGone)
                QMetaObject::invokeMethod(owner, std::move(finish), Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    m_Shared = std::move(shared);
    m_Running = true;
    return true;
}

} // namespace HVX::LogViewer::Model
