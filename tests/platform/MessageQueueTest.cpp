/*
 * Runs the process-wide message queue across threads. The test thread sets a handler, a second
 * thread sends, posts or wakes, and the test thread waits and dispatches, so the handlers run
 * there. A send blocks its caller until the message is handled or the queue shuts down, while a
 * post returns at once.
 */
#include "platform/MessageQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override { plat::ResetMessageQueue(); }
    void TearDown() override {
        // The handlers capture locals of the test body by reference, so none may stay set once
        // that body has returned.
        plat::SetMessageHandler(nullptr);
        plat::ResetMessageQueue();
    }
};

TEST_F(MessageQueueTest, SendFromAnotherThreadWaitsForTheMainThread) {
    std::atomic<int> handledOnMain{0};
    plat::SetMessageHandler([&](const plat::Message& m) -> intptr_t {
        ++handledOnMain;
        return static_cast<intptr_t>(m.wParam) * 2;
    });
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = plat::SendMessage(plat::kMsgUser + 1, 21, 0); });
    // -1 marks "no reply yet". The sender stores its result only after the dispatch here has
    // answered it, perhaps without a further wake, so the wait is short and the loop looks again.
    while (result.load() == -1) {
        plat::WaitForMessages(10);
        plat::DispatchMessages();
    }
    sender.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(handledOnMain.load(), 1);
}

TEST_F(MessageQueueTest, PostedMessagesArriveInOrder) {
    std::vector<uint32_t> seen;
    plat::SetMessageHandler([&](const plat::Message& m) -> intptr_t {
        seen.push_back(m.msg);
        return 0;
    });
    std::thread poster([] {
        for (uint32_t i = 0; i < 5; ++i)
            plat::PostMessage(plat::kMsgUser + i, 0, 0);
    });
    // Joining first puts all five messages in the queue, so a single dispatch must return 5.
    poster.join();
    EXPECT_EQ(plat::DispatchMessages(), 5);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x400, 0x401, 0x402, 0x403, 0x404}));
}

TEST_F(MessageQueueTest, ShutdownReleasesAWaitingSender) {
    // The 7 would show that the handler ran; the sender must get 0 instead.
    plat::SetMessageHandler([](const plat::Message&) -> intptr_t { return 7; });
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = plat::SendMessage(plat::kMsgUser + 2, 0, 1); });
    // The shutdown comes once the message waits in the queue.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Nothing is dispatched here, so the message stays pending until the shutdown.
    while (!plat::HasPendingMessages() && std::chrono::steady_clock::now() < end)
        plat::WaitForMessages(60000);
    ASSERT_TRUE(plat::HasPendingMessages());
    plat::ShutdownMessageQueue();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(plat::PostMessage(plat::kMsgUser, 0, 0));
}

// The main thread's wait ends on a wake from another thread whether the
// wake comes before or while it sleeps (none is lost), and a wait that
// nothing wakes lasts until its deadline.
TEST_F(MessageQueueTest, WaitEndsOnAWakeOrAtItsDeadline) {
    using Steady = std::chrono::steady_clock;
    constexpr int kRounds = 200;
    std::atomic<int> round{0};
    std::thread waker([&] {
        for (int i = 1; i <= kRounds; ++i) {
            // Holding each wake back until its round is published gives one wake per wait.
            while (round.load() < i)
                std::this_thread::yield();
            plat::WakeMessageWait();
        }
    });
    int early = 0;
    for (int i = 1; i <= kRounds; ++i) {
        // The deadline is so distant that reaching it means a lost wake.
        const auto deadline = Steady::now() + std::chrono::seconds(60);
        round.store(i);
        plat::WaitForMessagesUntilTime(deadline);
        early += Steady::now() < deadline;
    }
    waker.join();
    EXPECT_EQ(early, kRounds);

    // The wakes were used up: this wait runs to its deadline.
    const auto deadline = Steady::now() + std::chrono::milliseconds(20);
    plat::WaitForMessagesUntilTime(deadline);
    EXPECT_GE(Steady::now(), deadline);
    EXPECT_FALSE(plat::HasPendingMessages());
}

} // namespace
