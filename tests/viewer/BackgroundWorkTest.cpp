// Work off the window's thread: its end reported on the owner's thread, and an owner that goes
// while the work hangs (a store that never answers) neither waits for it nor hears of it.

#include "LogViewer/Model/BackgroundWork.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace {

using HVX::LogViewer::Model::BackgroundWork;

TEST(BackgroundWorkTest, DoneComesOnTheOwnersThreadOneWorkAtATime)
{
    QObject owner;
    BackgroundWork work(owner);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> workedElsewhere{false};
    QThread* doneOn = nullptr;
    const auto hang = [&, released] {
        workedElsewhere = QThread::currentThread() != owner.thread();
        released.wait();
    };
    ASSERT_TRUE(work.Start(hang, [&] { doneOn = QThread::currentThread(); }));
    EXPECT_TRUE(work.IsRunning());
    EXPECT_FALSE(work.Start([] {}, [] {})); // one at a time
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !work.IsRunning(); }, 5000));
    EXPECT_TRUE(workedElsewhere);
    EXPECT_EQ(doneOn, owner.thread());
    ASSERT_TRUE(work.Start([] {}, [] {})); // and the next
    ASSERT_TRUE(QTest::qWaitFor([&] { return !work.IsRunning(); }, 5000));
}

TEST(BackgroundWorkTest, AnOwnerThatGoesWaitsAMomentThenLeavesHangingWorkBehind)
{
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    bool doneCalled = false;
    const auto start = std::chrono::steady_clock::now();
    {
        auto owner = std::make_unique<QObject>();
        BackgroundWork work(*owner, std::chrono::milliseconds(100));
        const auto hang = [released, finished] {
            released.wait();
            *finished = true;
        };
        ASSERT_TRUE(work.Start(hang, [&] { doneCalled = true; }));
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // The work goes on alone, and its end reaches no one.
    release->set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished->load(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(doneCalled);
}

} // namespace
