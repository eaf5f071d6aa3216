#pragma once

#include <gtest/gtest.h>

// What the lock word tests share: a word with the registrations of its holders, a shortened
// bound and the repairs reported meanwhile.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CapturedSystemLog.h"
#include "Logging/LineLock/LineLock.h"

namespace linelock {

using namespace HVX::Logging::LineLock;

class BoundScope {
public:
    explicit BoundScope(std::chrono::milliseconds bound) { SetWaitBound(bound); }
    ~BoundScope() { SetWaitBound(DefaultWaitBound); }
};

// Collects the messages about shares taken out while alive.
class RepairReports {
public:
    std::vector<std::string> Taken() const { return m_Log.Messages(); }
    void Clear() { m_Log.Clear(); }

private:
    hvxtest::CapturedSystemLog m_Log;
};

// A lock word in ordinary memory with a table of exactly slots registrations beside it.
struct RegisteredWord {
    explicit RegisteredWord(std::uint32_t slots = HolderTable::MaxSlots)
        : block((HolderTable::HeaderSize + HolderTable::SlotSize * (slots + 1)) / 8, 0)
    {
        // At a 64-byte boundary, so that the first slot follows the header directly.
        auto* bytes = reinterpret_cast<unsigned char*>(block.data());
        bytes += (64 - reinterpret_cast<std::uintptr_t>(bytes) % 64) % 64;
        EXPECT_TRUE(attachment.Attach(&word, bytes, HolderTable::HeaderSize + HolderTable::SlotSize * slots));
    }
    std::uint32_t Value() { return Word(&word).load(); }

    std::uint32_t word = 0;
    std::vector<std::uint64_t> block;
    HoldersAttachment attachment;
};

// A thread of its own that runs what it is given, one task at a time, and waits for it.
class Worker {
public:
    Worker() : m_Thread([this] { Loop(); }) {}
    ~Worker()
    {
        Run(nullptr);
        m_Thread.join();
    }
    void Run(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> hold(m_Mutex);
            m_Task = std::move(task);
            m_Pending = true;
        }
        while (m_Pending.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

private:
    void Loop()
    {
        for (;;) {
            while (!m_Pending.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> hold(m_Mutex);
                task = std::move(m_Task);
            }
            const bool end = !task;
            if (task) task();
            m_Pending = false;
            if (end) return;
        }
    }
    std::mutex m_Mutex;
    std::function<void()> m_Task;
    std::atomic<bool> m_Pending{false};
    std::thread m_Thread;
};

} // namespace linelock
