#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace HVX::LogViewer::Model {

// Runs one piece of work at a time on a thread of its own and calls its done on the owner's
// thread once it has finished. The owner's end waits a moment for work still running and then
// leaves it to finish alone: a store that never answers must not keep the window from closing.
// Work left so has done never called, so it must own (or share) everything it touches. Made and
// used on the owner's thread; owner must outlive this object.
class BackgroundWork {
public:
    explicit BackgroundWork(QObject& owner, std::chrono::milliseconds patience = std::chrono::seconds(2));
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts work; done follows on the owner's thread. False when work runs already, or when
    // the system gives no thread (nothing then runs).
    bool Start(std::function<void()> work, std::function<void()> done);
    bool IsRunning() const { return m_Running; }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool ownerGone = false;
    };

    QObject& m_Owner;
    std::chrono::milliseconds m_Patience;
    std::shared_ptr<Shared> m_Shared;
    bool m_Running = false;
};

} // namespace HVX::LogViewer::Model
