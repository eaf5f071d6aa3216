#pragma once

#include <mutex>

// Clang's thread-safety attributes (-Wthread-safety), so that a member read or written without
// its mutex is a compile error in the clang checks; empty for other compilers.
#if defined(__clang__)
#define HVX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define HVX_THREAD_ANNOTATION(x)
#endif

#define HVX_CAPABILITY(x) HVX_THREAD_ANNOTATION(capability(x))
#define HVX_SCOPED_CAPABILITY HVX_THREAD_ANNOTATION(scoped_lockable)
#define HVX_GUARDED_BY(x) HVX_THREAD_ANNOTATION(guarded_by(x))
#define HVX_PT_GUARDED_BY(x) HVX_THREAD_ANNOTATION(pt_guarded_by(x))
#define HVX_REQUIRES(...) HVX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define HVX_EXCLUDES(...) HVX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define HVX_ACQUIRE(...) HVX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define HVX_RELEASE(...) HVX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define HVX_TRY_ACQUIRE(...) HVX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define HVX_RETURN_CAPABILITY(x) HVX_THREAD_ANNOTATION(lock_returned(x))
#define HVX_NO_THREAD_SAFETY_ANALYSIS HVX_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace HVX::Util {

// A std::mutex that clang knows as a capability. lock/unlock/try_lock keep it BasicLockable,
// for std::condition_variable_any.
class HVX_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() HVX_ACQUIRE() { m_Mutex.lock(); }
    void unlock() HVX_RELEASE() { m_Mutex.unlock(); }
    bool try_lock() HVX_TRY_ACQUIRE(true) { return m_Mutex.try_lock(); }

private:
    std::mutex m_Mutex;
};

// Holds a Mutex for its scope. Unlock and Lock let a waiter give it up in between (a
// condition wait through std::condition_variable_any takes the guard itself).
class HVX_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) HVX_ACQUIRE(mutex) : m_Mutex(mutex) { m_Mutex.lock(); }
    ~MutexLock() HVX_RELEASE()
    {
        if (m_Held) m_Mutex.unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void lock() HVX_ACQUIRE()
    {
        m_Mutex.lock();
        m_Held = true;
    }
    void unlock() HVX_RELEASE()
    {
        m_Held = false;
        m_Mutex.unlock();
    }

private:
    Mutex& m_Mutex;
    bool m_Held = true;
};

} // namespace HVX::Util
