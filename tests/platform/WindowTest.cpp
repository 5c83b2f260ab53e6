/*
 * Runs the window layer on SDL's offscreen driver and checks how signals, SDL events and calls
 * from other threads reach the program as messages. The fixture installs a handler that notes each
 * message number and answers with wParam plus one. Pumping turns signals and window events into
 * queued messages, and dispatching hands these to the handler, so the tests pump first, then
 * dispatch, then look at what was noted. Message boxes block their caller, so their input is
 * queued beforehand or comes from a second thread.
 */
#include "platform/Window.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ProgramWindows.h"
#include "platform/TextEncoding.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The queue and the handler outlive a single test, so leftovers of an earlier one are
        // cleared first.
        plat::ResetMessageQueue();
        plat::SetMessageHandler([this](const plat::Message& m) -> intptr_t {
            seen.push_back(m.msg);
            return static_cast<intptr_t>(m.wParam) + 1;
        });
    }
    void TearDown() override {
        // The handler holds the address of this fixture and has to go before the fixture does.
        plat::SetMessageHandler(nullptr);
        plat::ResetMessageQueue();
    }
    std::vector<uint32_t> seen;
};

TEST_F(WindowTest, StopSignalsBecomeCloseMessages) {
    plat::InstallStopSignalHandlers();
    // raise returns after the signal handler has run, so both stops are already noted when the
    // pump starts.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    plat::PumpWindowEvents();
    plat::DispatchMessages();
    EXPECT_EQ(seen, (std::vector<uint32_t>{plat::kMsgClose, plat::kMsgClose}));
    // The wake pipe was emptied with them; a pump without a signal posts nothing.
    pollfd wake{plat::StopSignalWakeFd(), POLLIN, 0};
    // poll ignores a descriptor of -1 and would report 0, so the next check would pass without a
    // pipe.
    ASSERT_NE(wake.fd, -1);
    EXPECT_EQ(::poll(&wake, 1, 0), 0);
    // The result is the number of messages posted: 0 here, and 1 after the next signal.
    EXPECT_EQ(plat::PumpWindowEvents(), 0);
    std::raise(SIGINT);
    EXPECT_EQ(::poll(&wake, 1, 0), 1); // a signal's byte is there until the pump
    EXPECT_EQ(plat::PumpWindowEvents(), 1);
    EXPECT_EQ(::poll(&wake, 1, 0), 0);
    plat::DispatchMessages();
    plat::RestoreStopSignalHandlers();
    EXPECT_EQ(seen, (std::vector<uint32_t>{plat::kMsgClose, plat::kMsgClose, plat::kMsgClose}));
}

TEST_F(WindowTest, TheMainWindowOpensHeadless) {
    plat::WindowParams params;
    params.title = "Verholt";
    params.width = 320;
    params.height = 200;
    params.bOpenGl = false;
    ASSERT_TRUE(plat::CreateMainWindow(params));
    EXPECT_EQ(plat::VideoDriverName(), "offscreen");
    // The window exists and has its size, yet the offscreen driver shows it to nobody.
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
        // The view is copied because the text is compared after the call has ended. The hook then
        // answers No, which differs from the headless default Yes and so shows that it was asked.
        got = text;
        return plat::kIdNo;
    });
    EXPECT_EQ(plat::ShowMessageBox("asked", "t", plat::MessageBoxButtons::YesNo), plat::kIdNo);
    // The hook refers to a local variable and must not outlive this test.
    plat::SetMessageBoxHook(nullptr);
    EXPECT_EQ(got, "asked");
}

// Without a dialog of the system the layer draws the box in a window of its
// own: Return takes the first button, Escape and closing it the last.
TEST_F(WindowTest, TheDrawnMessageBoxAnswersByKeyAndClose) {
    ASSERT_TRUE(plat::InitVideo());
    // The key waits in SDL's queue before the box opens, since the call that shows the box does
    // not return until it has an answer.
    const auto push = [](Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.state = SDL_PRESSED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // The box takes its text in code page 949. This one has Korean letters and a line break.
    const std::string text = plat::Cp949FromUtf8("main.cvf 파일을 읽을 수 없습니다.\n/games/verholt");
    struct Case {
        plat::MessageBoxButtons buttons;
        SDL_Keycode key;
        int answer;
    };
    // A box with a single button has the same first and last one, so Escape also answers Ok there.
    const Case cases[] = {{plat::MessageBoxButtons::Ok, SDLK_RETURN, plat::kIdOk},
                          {plat::MessageBoxButtons::Ok, SDLK_ESCAPE, plat::kIdOk},
                          {plat::MessageBoxButtons::OkCancel, SDLK_RETURN, plat::kIdOk},
                          {plat::MessageBoxButtons::OkCancel, SDLK_ESCAPE, plat::kIdCancel},
                          {plat::MessageBoxButtons::YesNo, SDLK_KP_ENTER, plat::kIdYes},
                          {plat::MessageBoxButtons::YesNo, SDLK_ESCAPE, plat::kIdNo}};
    for (const Case& c : cases) {
        push(SDL_KEYDOWN, c.key);
        EXPECT_EQ(plat::ShowDrawnMessageBox(text, "Error", c.buttons), c.answer) << c.key;
    }
    // A quit request closes the box like its last button and stays queued.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(plat::ShowDrawnMessageBox(text, "", plat::MessageBoxButtons::YesNo), plat::kIdNo);
    // SDL_GETEVENT takes the event out, so a result of 1 proves that the box left the quit request
    // for the main loop.
    EXPECT_EQ(SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT), 1);
    plat::QuitVideo();
}

// A box that waits for the player does not hold up a stop signal: it is
// answered as its last button and the main loop then closes the game; a box
// asked for while the stop is pending is not shown at all.
TEST_F(WindowTest, AStopSignalEndsAWaitingMessageBox) {
    ASSERT_TRUE(plat::InitVideo());
    plat::InstallStopSignalHandlers();
    // The thread holds the signal back until the box waits; sent earlier, it would test the
    // pending case that follows. kill addresses the whole process, while raise would address this
    // thread.
    std::thread stopper([] {
        while (!plat::MessageBoxWaiting())
            std::this_thread::yield();
        ::kill(::getpid(), SIGTERM);
    });
    EXPECT_EQ(plat::ShowDrawnMessageBox("waits", "Message", plat::MessageBoxButtons::OkCancel),
              plat::kIdCancel);
    stopper.join();
    EXPECT_FALSE(plat::MessageBoxWaiting());
    // Nothing has been pumped since the signal, so the stop is still pending and the box answers
    // No at once.
    EXPECT_EQ(plat::ShowDrawnMessageBox("next", "Message", plat::MessageBoxButtons::YesNo), plat::kIdNo);
    plat::PumpWindowEvents();
    plat::DispatchMessages();
    plat::RestoreStopSignalHandlers();
    plat::QuitVideo();
    // One signal gives one close message, even though it ended two boxes.
    EXPECT_EQ(seen, std::vector<uint32_t>{plat::kMsgClose});
}

TEST_F(WindowTest, ClosingTheMainWindowEndsAWaitingMessageBoxAndTheGame) {
    plat::WindowParams params;
    params.title = "Verholt";
    params.width = 320;
    params.height = 200;
    params.bOpenGl = false;
    ASSERT_TRUE(plat::CreateMainWindow(params));
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event carries the main window's id and not that of the box, so the box has to react to a
    // close meant for another window.
    close.window.windowID = SDL_GetWindowID(plat::NativeMainWindow());
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    EXPECT_EQ(plat::ShowDrawnMessageBox("waits", "Message", plat::MessageBoxButtons::Ok), plat::kIdOk);
    // The box's own last wait left a poll mark before the close: the main
    // loop's next pass takes it.
    plat::PumpWindowEvents();
    plat::PumpWindowEvents();
    plat::DispatchMessages();
    plat::QuitVideo();
    // Just the close messages are counted, as opening a window may bring others.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), plat::kMsgClose), 1);
}

TEST_F(WindowTest, APublishedWindowIsFoundAndAnswersOnTheMainThread) {
    // The process id keeps runs at the same time from finding each other's window.
    const std::string title = "verholt-test-" + std::to_string(::getpid());
    plat::ProgramWindows& windows = plat::SystemProgramWindows();
    EXPECT_FALSE(windows.Exists(title));
    ASSERT_TRUE(plat::PublishMainWindow(title));
    EXPECT_TRUE(windows.Exists(title));
    std::atomic<intptr_t> answer{-1};
    // Send waits for the handler's answer, which is given on the main thread, so it has to be
    // called from another one while the loop below dispatches. The handler returns 41 + 1 = 42,
    // and -1 marks that no answer has come yet.
    std::thread other([&] { answer = windows.Send(title, plat::kMsgUser + 6, 41, 0); });
    while (answer.load() == -1) {
        plat::WaitForMessages(10);
        plat::DispatchMessages();
    }
    other.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_TRUE(windows.Post(title, plat::kMsgUser + 7, 0, 0));
    // Post brings no answer to wait for, so the loop watches for the second message and gives up
    // after 100 rounds of at most about 10 ms each.
    for (int i = 0; i < 100 && seen.size() < 2; ++i) {
        plat::WaitForMessages(10);
        plat::DispatchMessages();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{plat::kMsgUser + 6, plat::kMsgUser + 7}));
    plat::UnpublishMainWindow();
    EXPECT_FALSE(windows.Exists(title));
    // The handler would have answered 0 + 1 = 1, so 0 shows that it was not reached.
    EXPECT_EQ(windows.Send(title, plat::kMsgClose, 0, 0), 0);
}

} // namespace
