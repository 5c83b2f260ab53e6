// The section a loader waits on: taken again by its owner, and given up by a
// waiter that is asked to stop or whose give-up test holds.
#include "platform/StoppableSection.h"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs EnterUnlessStopped on another thread; the result tells whether it
// took the section (and left it again).
std::future<bool> WaitOnOtherThread(plat::StoppableSection& section, std::stop_token stop,
                                    std::function<bool()> bGiveUp = {}) {
    return std::async(std::launch::async, [&section, stop, bGiveUp] {
        if (!section.EnterUnlessStopped(stop, bGiveUp))
            return false;
        section.Leave();
        return true;
    });
}

TEST(StoppableSectionTest, TheOwnerTakesItAgainOthersWait) {
    plat::StoppableSection section;
    std::lock_guard outer(section);
    EXPECT_TRUE(section.TryEnter());
    EXPECT_TRUE(section.EnterUnlessStopped({}));
    section.Leave();
    section.Leave();
    // Still held once: another thread cannot take it.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return section.TryEnter(); }).get());
}

TEST(StoppableSectionTest, AWaiterTakesItWhenReleased) {
    plat::StoppableSection section;
    std::stop_source stop;
    section.Enter();
    std::future<bool> waiter = WaitOnOtherThread(section, stop.get_token());
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    section.Leave();
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(section.TryEnter()); // left by the waiter
    section.Leave();
}

TEST(StoppableSectionTest, AWaiterGivesUpWhenAskedToStop) {
    struct Case {
        const char* what;
        bool bStopFirst;
    } cases[] = {{"asked while waiting", false}, {"asked before", true}};
    for (const Case& c : cases) {
        plat::StoppableSection section;
        std::stop_source stop;
        section.Enter();
        if (c.bStopFirst)
            stop.request_stop();
        std::future<bool> waiter = WaitOnOtherThread(section, stop.get_token());
        stop.request_stop();
        EXPECT_FALSE(waiter.get()) << c.what;
        section.Leave();
    }
    // A free section is taken even when the stop was asked.
    plat::StoppableSection section;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(WaitOnOtherThread(section, stop.get_token()).get());
}

TEST(StoppableSectionTest, AWaiterWhoseTestHoldsGivesUp) {
    plat::StoppableSection section;
    section.Enter();
    EXPECT_FALSE(WaitOnOtherThread(section, {}, [] { return true; }).get());
    section.Leave();
    // Free, the section is taken whatever the test says.
    EXPECT_TRUE(WaitOnOtherThread(section, {}, [] { return true; }).get());
}

} // namespace
