#include "platform/MessageQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override { plat::ResetMessageQueue(); }
    void TearDown() override {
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
    poster.join();
    EXPECT_EQ(plat::DispatchMessages(), 5);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x400, 0x401, 0x402, 0x403, 0x404}));
}

TEST_F(MessageQueueTest, ShutdownReleasesAWaitingSender) {
    plat::SetMessageHandler([](const plat::Message&) -> intptr_t { return 7; });
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = plat::SendMessage(plat::kMsgUser + 2, 0, 1); });
    // The shutdown comes once the message waits in the queue.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!plat::HasPendingMessages() && std::chrono::steady_clock::now() < end)
        plat::WaitForMessages(60000);
    ASSERT_TRUE(plat::HasPendingMessages());
    plat::ShutdownMessageQueue();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(plat::PostMessage(plat::kMsgUser, 0, 0));
}

} // namespace
