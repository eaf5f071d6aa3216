#include "TavrinConsole/EventHop.h"

#include "QtTestApp.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using HVX::TavrinConsole::EventHop;

TEST(EventHopTest, RunsOnTheTargetThreadAndAtOnceWhenAlreadyThere)
{
    consoletest::EnsureQtApp();
    QObject target;
    EventHop hop(target);
    std::thread::id ranOn;
    EXPECT_TRUE(hop.Deliver([&] { ranOn = std::this_thread::get_id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "nested, no event loop needed";

    // The main thread has to serve events until done is set; joining first would leave both
    // threads waiting for each other.
    std::atomic<bool> done{false};
    bool delivered = false;
    std::thread sender([&] {
        delivered = hop.Deliver([&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    // Read before join(), which resets the thread's id.
    const auto senderId = sender.get_id();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    sender.join();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_NE(ranOn, senderId);
}

TEST(EventHopTest, ClosingReleasesAWaitingSenderAndDropsItsEvent)
{
    consoletest::EnsureQtApp();
    QObject target;
    EventHop hop(target);
    bool ran = false;
    // Starts as true, so the false below must come from Deliver.
    bool delivered = true;
    std::thread sender([&] { delivered = hop.Deliver([&] { ran = true; }); });
    // The main thread never serves the event (as while it unloads the library) but closes the hop.
    hop.Close();
    sender.join();
    // Gives an event that is still queued its chance to run, so ran would show it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(hop.Deliver([&] { ran = true; })) << "later events are dropped";
    EXPECT_FALSE(ran);
}
