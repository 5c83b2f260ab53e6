#include "platform/Window.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ProgramWindows.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        plat::ResetMessageQueue();
        plat::SetMessageHandler([this](const plat::Message& m) -> intptr_t {
            seen.push_back(m.msg);
            return static_cast<intptr_t>(m.wParam) + 1;
        });
    }
    void TearDown() override {
        plat::SetMessageHandler(nullptr);
        plat::ResetMessageQueue();
    }
    std::vector<uint32_t> seen;
};

TEST_F(WindowTest, StopSignalsBecomeCloseMessages) {
    plat::InstallStopSignalHandlers();
    std::raise(SIGTERM);
    std::raise(SIGINT);
    plat::PumpWindowEvents();
    plat::DispatchMessages();
    plat::RestoreStopSignalHandlers();
    EXPECT_EQ(seen, (std::vector<uint32_t>{plat::kMsgClose, plat::kMsgClose}));
}

TEST_F(WindowTest, TheMainWindowOpensHeadless) {
    plat::WindowParams params;
    params.title = "Verholt - Ember";
    params.width = 320;
    params.height = 200;
    params.bOpenGl = false;
    ASSERT_TRUE(plat::CreateMainWindow(params));
    EXPECT_EQ(plat::VideoDriverName(), "offscreen");
    EXPECT_FALSE(plat::HasVisibleDisplay());
    int w = 0, h = 0;
    plat::GetMainWindowClientSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    plat::PumpWindowEvents();
    plat::QuitVideo();
    EXPECT_FALSE(plat::HasMainWindow());
}

TEST_F(WindowTest, HeadlessMessageBoxesAnswerWithTheirDefault) {
    EXPECT_EQ(plat::ShowMessageBox("text", "title", plat::MessageBoxButtons::Ok), plat::kIdOk);
    EXPECT_EQ(plat::ShowMessageBox("text", "title", plat::MessageBoxButtons::YesNo), plat::kIdYes);
    std::string got;
    plat::SetMessageBoxHook([&](std::string_view text, std::string_view, plat::MessageBoxButtons) {
        got = text;
        return plat::kIdNo;
    });
    EXPECT_EQ(plat::ShowMessageBox("asked", "t", plat::MessageBoxButtons::YesNo), plat::kIdNo);
    plat::SetMessageBoxHook(nullptr);
    EXPECT_EQ(got, "asked");
}

TEST_F(WindowTest, APublishedWindowIsFoundAndAnswersOnTheMainThread) {
    const std::string title = "verholt-test-" + std::to_string(::getpid());
    plat::ProgramWindows& windows = plat::SystemProgramWindows();
    EXPECT_FALSE(windows.Exists(title));
    ASSERT_TRUE(plat::PublishMainWindow(title));
    EXPECT_TRUE(windows.Exists(title));
    std::atomic<intptr_t> answer{-1};
    std::thread other([&] { answer = windows.Send(title, plat::kMsgUser + 6, 41, 0); });
    while (answer.load() == -1) {
        plat::WaitForMessages(10);
        plat::DispatchMessages();
    }
    other.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_TRUE(windows.Post(title, plat::kMsgUser + 7, 0, 0));
    for (int i = 0; i < 100 && seen.size() < 2; ++i) {
        plat::WaitForMessages(10);
        plat::DispatchMessages();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{plat::kMsgUser + 6, plat::kMsgUser + 7}));
    plat::UnpublishMainWindow();
    EXPECT_FALSE(windows.Exists(title));
    EXPECT_EQ(windows.Send(title, plat::kMsgClose, 0, 0), 0);
}

} // namespace
