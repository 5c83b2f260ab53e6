// The application shell: screen sizes, the paced loop, shutdown, messages
// from other threads and the device's lost-and-reset cycle.
#include "AppFixture.h"

#include "app/ClientSystemInfo.h"
#include "app/D3DApplication.h"
#include "app/ThreadTable.h"
#include "app/WinMain.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/MessageBox.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"
#include "ui/InterfaceManager.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A client whose slots are watched.
class WatchedApp : public CClientApp {
public:
    explicit WatchedApp(const std::string& dir) : CClientApp(dir) {}

    // The base update runs first, then the time is noted, then the hook is called. Inside onUpdate
    // the size of updateTimes is therefore the number of the current update, counted from 1. The
    // base result is dropped, so an update never reports failure to the loop.
    plat::HResult FrameUpdate() override {
        CClientApp::FrameUpdate();
        updateTimes.push_back(plat::PerfCounter());
        if (onUpdate)
            onUpdate(*this);
        return plat::kOk;
    }
    // Replaces the game's initialisation completely; the base version is not called. Tests set
    // initResult before Create to choose the outcome.
    plat::HResult InitGame() override { return initResult; }
    // Counts only and does not call the base, and RestoreDeviceObjects below does the same. With
    // this class nothing is released or rebuilt on a reset, so tests about the sprite, font or
    // render states use a plain CClientApp.
    plat::HResult InvalidateDeviceObjects() override {
        ++invalidated;
        return plat::kOk;
    }
    plat::HResult RestoreDeviceObjects() override {
        ++restored;
        return plat::kOk;
    }
    // The number of updates so far is noted before drawing, so a frame drawn after update 4 is
    // recorded as 4.
    plat::HResult RenderScene() override {
        drawnAt.push_back(updateTimes.size());
        return CClientApp::RenderScene();
    }
    // Only kMsgUser + 1 is answered here, with a number the tests can recognise, and the thread
    // that handles it is compared with the main thread. Everything else, kMsgUser + 2 included,
    // goes to the client's own handler.
    intptr_t MsgProc(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
        if (msg == plat::kMsgUser + 1) {
            userMessageOnMain = std::this_thread::get_id() == mainThread;
            return 1234;
        }
        return CClientApp::MsgProc(msg, wParam, lParam);
    }
    // Dereferences the device pointer, so it is valid only between a successful Create and
    // Shutdown, after which Device() is null. The cast is unchecked and relies on the tests
    // running on the null device.
    plat::NullDevice& NullDevice() { return static_cast<plat::NullDevice&>(*Device()); }

    // In microseconds: at 100 updates a second, neighbours are 10000 apart.
    std::vector<uint64_t> updateTimes;
    // May call Shutdown on the client it is given; that is how several tests end Run.
    std::function<void(WatchedApp&)> onUpdate;
    std::vector<size_t> drawnAt; // the update (counted from 1) each drawn frame followed
    plat::HResult initResult = plat::kOk;
    int invalidated = 0;
    int restored = 0;
    // Taken when the object is constructed, so the client must be constructed on the thread that
    // later calls Run.
    std::thread::id mainThread = std::this_thread::get_id();
    bool userMessageOnMain = false;
};

class ShellTest : public AppTest {
protected:
    // Both values are globals that outlive a client. A quit time left by an earlier test would end
    // the next loop early.
    void SetUp() override {
        AppTest::SetUp();
        g_dwQuitTime = 0;
        g_dwFrameTime = 0;
    }
    // Tests install a ManualClock that lives on their own stack, and it is gone by the time this
    // runs. The pointer to it must be dropped before the base teardown, which could otherwise read
    // a dead clock.
    void TearDown() override {
        g_dwQuitTime = 0;
        plat::SetClock(nullptr);
        AppTest::TearDown();
    }
};

// Indices 0 and 1 share a size, as do 2 and 3. Anything outside 0 to 8, negative values included,
// falls back to 800 by 600.
TEST(ResolutionTable, IndexGivesTheCreationSize) {
    struct Case {
        int index, w, h;
    } cases[] = {{0, 800, 600},   {1, 800, 600},  {2, 1024, 768},   {3, 1024, 768},
                 {4, 1280, 800},  {5, 1440, 900}, {6, 1280, 720},   {7, 1600, 900},
                 {8, 1920, 1080}, {9, 800, 600},  {1000, 800, 600}, {-1, 800, 600}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        CClientApp::GetCreationSize(c.index, w, h);
        EXPECT_EQ(w, c.w) << c.index;
        EXPECT_EQ(h, c.h) << c.index;
    }
}

// Follows one setting all the way: screen=8 becomes the resolution index, and Create turns that
// index into a back buffer of 1920 by 1080.
TEST_F(ShellTest, TheSettingsChooseTheBackBufferSize) {
    WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=8\r\nwindowmode=1\r\n");
    WatchedApp app(dir.string());
    EXPECT_EQ(app.m_nResolutionIndex, 8);
    EXPECT_EQ(app.m_Settings.nWindowMode, 1);
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    EXPECT_EQ(app.Device()->BackBufferWidth(), 1920);
    EXPECT_EQ(app.Device()->BackBufferHeight(), 1080);
    EXPECT_STREQ(g_HardwareInfo.szDirectXVersion, "8");
    EXPECT_EQ(g_HardwareInfo.wType, 431);
    EXPECT_STREQ(g_HardwareInfo.szAdapter, "null device");
    app.Shutdown();
}

// Modes of exactly the wanted size are the only candidates. For 1024 by 768 at 85 none has that
// rate, so the highest of 60, 75 and 100 is taken. A rate of 0 matches nothing either and gives
// the 120 of the only 1280 by 800 mode.
TEST(DisplayModeChoice, TheRefreshRateOfTheBackBufferSize) {
    using M = plat::DisplayMode;
    const std::vector<M> modes = {{1920, 1080, 60, 32}, {1024, 768, 60, 32},  {1024, 768, 75, 32},
                                  {1024, 768, 75, 16},  {1024, 768, 100, 32}, {1280, 800, 120, 32}};
    struct Case {
        const char* what;
        int w, h, refresh;
        bool bFound;
        M want;
    } cases[] = {
        {"the current refresh rate", 1024, 768, 75, true, {1024, 768, 75, 32}},
        {"the first of the current rate", 1024, 768, 60, true, {1024, 768, 60, 32}},
        {"else the highest of the size", 1024, 768, 85, true, {1024, 768, 100, 32}},
        {"only the exact size counts", 1280, 720, 60, false, {}},
        {"one mode of the size", 1280, 800, 0, true, {1280, 800, 120, 32}},
    };
    for (const Case& c : cases) {
        M chosen;
        // The chosen mode has a meaning only when the function returns true, so rows that find
        // nothing stop after this check.
        ASSERT_EQ(ChooseDisplayMode(modes, c.w, c.h, c.refresh, chosen), c.bFound) << c.what;
        if (!c.bFound)
            continue;
        EXPECT_EQ(chosen.width, c.want.width) << c.what;
        EXPECT_EQ(chosen.height, c.want.height) << c.what;
        EXPECT_EQ(chosen.refreshRate, c.want.refreshRate) << c.what;
    }
    M chosen;
    EXPECT_FALSE(ChooseDisplayMode({}, 800, 600, 60, chosen)) << "no modes at all";
}

TEST_F(ShellTest, AScreenSizeTheDisplayLacksKeepsTheDesktopModeWithoutAsking) {
    WriteFile("Verholt.ini", "[Ruvo]\r\nscreen=2\r\n");
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    // Hides the fixture's list of the same name for this test; the hook below fills this one.
    std::vector<std::string> boxes;
    // The hook holds a reference to the local list, so it has to be removed before the test
    // returns.
    plat::SetMessageBoxHook([&boxes](std::string_view text, std::string_view title, plat::MessageBoxButtons) {
        boxes.push_back(std::string(title) + ": " + std::string(text));
        return plat::kIdOk;
    });
    // The desktop uses 24 bits while every listed mode has 32, so the result shows which of the
    // two depth was taken from.
    const plat::DisplayMode desktop{1920, 1080, 60, 24};
    // The mode of the back buffer's size takes the desktop's bit depth.
    plat::DisplayMode mode = app.CheckDisplayStatus({{1920, 1080, 60, 32}, {1024, 768, 70, 32}}, desktop);
    EXPECT_EQ(mode.width, 1024);
    EXPECT_EQ(mode.refreshRate, 70);
    EXPECT_EQ(mode.bitsPerPixel, 24);
    EXPECT_TRUE(boxes.empty());
    // None of that size: the current mode stays and no box waits for the
    // player (the picture is scaled over the desktop).
    mode = app.CheckDisplayStatus({{1920, 1080, 60, 32}, {800, 600, 60, 32}}, desktop);
    plat::SetMessageBoxHook(nullptr);
    // The text after << is evaluated only when the check fails, and then the list has an entry, so
    // front() is never called on an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(mode.width, 1920);
    EXPECT_EQ(app.ChosenDisplayMode().width, 1920);
    app.Shutdown();
}

// The manual clock advances when the loop waits, so the test takes no real second and its times
// are exact. It is installed before the client is constructed so that the loop never sees another
// clock.
TEST_F(ShellTest, TheLoopRunsAHundredUpdatesASecondAndSleepsBetweenThem) {
    plat::ManualClock clock;
    plat::SetClock(&clock);
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    g_dwQuitTime = 1000; // ends the loop once the frame clock passes one second
    EXPECT_EQ(app.Run(100), 0);
    ASSERT_GE(app.updateTimes.size(), 100u);
    // Updates fall on 10000, 20000 and so on up to 1000000 microseconds. The limit is inclusive,
    // which makes exactly 100.
    size_t inFirstSecond = 0;
    for (uint64_t t : app.updateTimes)
        inFirstSecond += t <= 1000000;
    EXPECT_EQ(inFirstSecond, 100u);
    for (size_t i = 1; i < app.updateTimes.size(); ++i)
        EXPECT_EQ(app.updateTimes[i] - app.updateTimes[i - 1], 10000u) << i;
    // Nearly all the time was spent waiting, not polling.
    EXPECT_GE(clock.WaitedMicroseconds(), clock.Counter() - 1000);
    // Run shuts the client down itself when the quit time ends it; the test never calls Shutdown.
    EXPECT_EQ(app.ShutdownCount(), 1);
    EXPECT_EQ(app.Device(), nullptr);
}

// An update that takes 3.7 ms leaves 6.3 ms of its slot. Waiting a full 10 ms after each one would
// stretch the spacing to 13.7 ms, so the pace has to come from the fixed grid and not from the end
// of the last update.
TEST_F(ShellTest, UpdatesThatTakeTimeKeepTheGridAndWaitOncePerUpdate) {
    plat::ManualClock clock;
    plat::SetClock(&clock);
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    constexpr size_t kUpdates = 500;
    // Each update works 3.7 ms; every seventh posts a message for the next pass.
    app.onUpdate = [&](WatchedApp& a) {
        clock.Advance(3700);
        // A message waiting in the queue must be handled without costing an extra wait or moving
        // the next update.
        if (a.updateTimes.size() % 7 == 0)
            plat::PostMessage(plat::kMsgUser + 1, 0, 0);
        if (a.updateTimes.size() == kUpdates)
            a.Shutdown();
    };
    // Startup may already have waited on this clock, so only the difference counts.
    const uint64_t waitsBefore = clock.Waits();
    app.Run(100);
    plat::SetClock(nullptr);
    ASSERT_EQ(app.updateTimes.size(), kUpdates);
    // No drift: update i runs exactly i slots after the first.
    for (size_t i = 1; i < kUpdates; ++i)
        ASSERT_EQ(app.updateTimes[i], app.updateTimes[0] + i * 10000u) << i;
    // One wait comes before each update, the first included, and none follows the last because
    // that update shuts the client down.
    EXPECT_EQ(clock.Waits() - waitsBefore, kUpdates);
    EXPECT_TRUE(app.userMessageOnMain);
}

// With a draw on every 4th update the regular frames are 4, 8 and 12. The request in update 6 and
// the screenshot in update 9 add one frame each, drawn after that same update. They do not shift
// the rhythm: after 6 the next frame is still 8 and not 10.
TEST_F(ShellTest, PacedDrawsFallOnEveryNthUpdateAndAnAskedDrawOrScreenshotComesAtOnce) {
    plat::ManualClock clock;
    plat::SetClock(&clock);
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    app.SetDrawEvery(4);
    app.onUpdate = [](WatchedApp& a) {
        const size_t n = a.updateTimes.size();
        if (n == 6)
            a.RequestDraw();
        if (n == 9)
            a.m_bScreenshotRequested = 1;
        if (n == 13)
            a.Shutdown();
    };
    app.Run(100);
    EXPECT_EQ(app.drawnAt, (std::vector<size_t>{4, 6, 8, 9, 12}));
    EXPECT_EQ(app.DrawCount(), 5u);
    // The flag must be cleared by the frame that serves it, otherwise every later update would
    // draw as well.
    EXPECT_EQ(app.m_bScreenshotRequested, 0);
}

// The whole text has to be a number in range; anything else gives 1, which draws on every update.
// "4x" is therefore 1 and not 4, unlike the values of the settings file.
TEST(DrawPacing, TheEnvironmentSettingIsANumberFromOneToAHundred) {
    const struct {
        const char* value; // nullptr: unset
        int every;
    } cases[] = {{nullptr, 1}, {"1", 1},  {"5", 5}, {"100", 100}, {"0", 1},
                 {"101", 1},   {"-3", 1}, {"", 1},  {"4x", 1},    {"many", 1}};
    // The variable belongs to the whole process, so it is removed after the loop; a leftover value
    // would change how often clients in later tests draw.
    for (const auto& c : cases) {
        if (c.value != nullptr)
            ::setenv("VERHOLT_DRAW_EVERY", c.value, 1);
        else
            ::unsetenv("VERHOLT_DRAW_EVERY");
        // Streaming a null char pointer is undefined, so the unset row prints a word instead.
        EXPECT_EQ(CClientApp::DrawEveryFromEnvironment(), c.every) << (c.value ? c.value : "unset");
    }
    ::unsetenv("VERHOLT_DRAW_EVERY");
}

// The times of the updates that follow a third update that takes stallUs.
std::vector<uint64_t> UpdatesAfterAStall(const std::string& dir, uint64_t stallUs, size_t count) {
    // Declared before the client and so destroyed after it, which keeps the clock alive while the
    // client is torn down.
    plat::ManualClock clock;
    plat::SetClock(&clock);
    WatchedApp app(dir);
    // The third update runs at 30000 microseconds, so the stall moves the clock to 30000 + stallUs
    // before the loop regains control. The client then stops after count more updates.
    app.onUpdate = [&](WatchedApp& a) {
        if (a.updateTimes.size() == 3)
            clock.Advance(stallUs);
        if (a.updateTimes.size() == 3 + count)
            a.Shutdown();
    };
    // An empty result makes the caller's comparison fail with a readable difference.
    if (plat::Failed(app.Create()))
        return {};
    WaitForStartupLoader();
    app.Run(100);
    plat::SetClock(nullptr);
    // With fewer than three updates, begin() + 3 would point past the end of the vector.
    if (app.updateTimes.size() < 3)
        return {};
    return std::vector<uint64_t>(app.updateTimes.begin() + 3, app.updateTimes.end());
}

// The third update ends at 30000 + 25000 = 55000, past the slots 40000 and 50000. Both are made up
// at 55000, and the next update falls on 60000, not on 65000.
TEST_F(ShellTest, AShortStallIsCaughtUpOnTheSameGrid) {
    // 25 ms: the two missed updates run at once, then every 10 ms again.
    EXPECT_EQ(UpdatesAfterAStall(dir.string(), 25000, 4),
              (std::vector<uint64_t>{55000, 55000, 60000, 70000}));
}

// Here the clock reaches 85000, past the five slots from 40000 to 80000. Only one update makes up
// for them; the other four are given up so that a long pause is not followed by a rush of updates.
TEST_F(ShellTest, ALongStallSkipsSlotsOfTheSameGridWithoutABurst) {
    // 55 ms: one update at once, the next at the next slot of the grid.
    EXPECT_EQ(UpdatesAfterAStall(dir.string(), 55000, 4),
              (std::vector<uint64_t>{85000, 90000, 100000, 110000}));
}

TEST_F(ShellTest, ShutdownRunsOnceWhenAskedThrice) {
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    std::atomic<bool> stopped{false};
    // The predicate is always false, so nothing but a stop request can end this wait. That makes
    // the flag proof that Shutdown asked the thread to stop and waited for it to finish.
    g_ThreadTable[4].thread.Start([&](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait(lock, stop, [] { return false; });
        stopped = true;
    });
    // A close request is followed by the window's destroy messages.
    app.onUpdate = [](WatchedApp& a) {
        // All three messages arrive within one update, and each may ask for the shutdown. The
        // count below must still be 1.
        for (uint32_t msg : {plat::kMsgClose, plat::kMsgDestroy, plat::kMsgNcDestroy})
            a.MsgProc(msg, 0, 0);
    };
    EXPECT_EQ(app.Run(100), 0);
    EXPECT_EQ(app.ShutdownCount(), 1);
    EXPECT_EQ(app.m_bQuitting, 1);
    EXPECT_TRUE(stopped.load());
    EXPECT_FALSE(g_ThreadTable[4].thread.IsRunning());
    // A call after the shutdown has finished must do nothing, not release things a second time.
    app.Shutdown();
    EXPECT_EQ(app.ShutdownCount(), 1);
    EXPECT_FALSE(app.IsReady());
}

TEST_F(ShellTest, QuitTimeEndsTheClientWithoutAnyMessage) {
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    // The client runs on until an update's frame time has passed the quit
    // time and ends before the next (counted in frame times, not updates: a
    // loaded machine runs fewer updates in the 200 ms).
    uint32_t dwQuitAt = 0, dwLast = 0, dwBeforeLast = 0;
    // The quit time is set from the first update's own frame time, so the time spent in startup
    // does not matter. The last two frame times are kept to find the exact update at which the
    // client stopped.
    app.onUpdate = [&](WatchedApp& a) {
        if (a.updateTimes.size() == 1)
            g_dwQuitTime = dwQuitAt = g_dwFrameTime + 200;
        dwBeforeLast = dwLast;
        dwLast = g_dwFrameTime;
    };
    EXPECT_EQ(app.Run(100), 0);
    ASSERT_GE(app.updateTimes.size(), 2u);
    // Together these two say that the last update is the first one past the quit time: it lies
    // beyond the limit and the one before it does not.
    EXPECT_GT(dwLast, dwQuitAt);
    EXPECT_LE(dwBeforeLast, dwQuitAt);
    // 200 ms are about 20 updates at this pace. Twice as many are allowed, since this test runs
    // without the manual clock.
    EXPECT_LE(app.updateTimes.size(), 40u);
}

TEST_F(ShellTest, AnotherThreadsSendWaitsForTheMainThread) {
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    std::atomic<intptr_t> answer{-1};
    // SendMessage blocks until the main thread handles the message inside Run, and it returns what
    // MsgProc returned. The close message goes out only after that answer and ends the loop.
    std::thread network([&] {
        answer = plat::SendMessage(plat::kMsgUser + 1, 0, 0);
        plat::PostMessage(plat::kMsgClose, 0, 0);
    });
    EXPECT_EQ(app.Run(100), 0);
    // Has to follow Run: joining earlier would wait for a thread that itself waits for this one.
    network.join();
    EXPECT_EQ(answer.load(), 1234);
    EXPECT_TRUE(app.userMessageOnMain);
}

TEST_F(ShellTest, AThreadWaitingOnTheMainThreadDoesNotBlockShutdown) {
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    std::atomic<intptr_t> answer{-1};
    // The thread occupies a slot of the thread table, so Shutdown stops it and waits for it. If
    // its send were not released, each thread would wait for the other for ever.
    g_ThreadTable[6].thread.Start([&](std::stop_token) {
        // Sent while the main thread is shutting down; released with 0.
        answer = plat::SendMessage(plat::kMsgUser + 2, 0, 0);
    });
    app.onUpdate = [](WatchedApp& a) { a.Shutdown(); };
    app.Run(100);
    EXPECT_FALSE(g_ThreadTable[6].thread.IsRunning());
    // Checks only that the send returned. The message may also be handled normally before the
    // shutdown begins, so the exact answer depends on timing.
    EXPECT_NE(answer.load(), -1);
}

// Render3DEnvironment is called directly, without the loop, so each call is one step of the
// recovery. The first call finds the device lost and leaves it alone; the second resets it and
// draws in the same call.
TEST_F(ShellTest, ALostDeviceIsResetThroughInvalidateAndRestore) {
    WatchedApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    app.Device()->MarkLost();
    EXPECT_EQ(app.Render3DEnvironment(), plat::kOk); // lost: nothing drawn
    // The log must be empty here, since the comparison below expects the reset to be its first
    // entry.
    EXPECT_EQ(app.NullDevice().CallLog().size(), 0u);
    EXPECT_EQ(app.Render3DEnvironment(), plat::kOk); // not reset: reset, then draw
    EXPECT_EQ(app.invalidated, 1);
    EXPECT_EQ(app.restored, 1);
    // The order is part of the check: the reset comes before any drawing. The size is that of
    // screen 2, the default used when there is no settings file.
    EXPECT_EQ(app.NullDevice().CallLog(),
              (std::vector<std::string>{"Reset 1024x768", "Clear 7 ff000000", "BeginScene", "EndScene",
                                        "Present all all"}));
    app.Shutdown();
}

// A client whose back buffer can be given any size.
class ResizableApp : public CClientApp {
public:
    explicit ResizableApp(const std::string& dir) : CClientApp(dir) {}
    // Resize3DEnvironment takes no arguments, so the wanted size is stored in the client's members
    // first. The members keep the new size even when the reset fails.
    plat::HResult ResizeTo(int w, int h) {
        m_nBackBufferWidth = w;
        m_nBackBufferHeight = h;
        return Resize3DEnvironment();
    }
};

// One reset succeeds and one fails, so both texts must be in the same log, in that order.
TEST_F(ShellTest, DeviceResetsAreWrittenToTheErrorLog) {
    ResizableApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    EXPECT_EQ(app.ResizeTo(640, 480), plat::kOk);
    EXPECT_EQ(app.ResizeTo(0, 0), plat::kInvalidArg); // a size no device takes
    app.Shutdown();
    const std::string log = ReadFile("error.log");
    // The text is compared byte for byte, spelling and line breaks included, so it must change
    // together with the text the client writes. The restore message must follow the reset message
    // directly.
    const size_t done = log.find("\n\n\n Device Reset Sucess \n\n\n\n\n\n RestoreDeviceObjects \n\n\n");
    const size_t failed = log.find("\n\n\n Device Reset Fail \n\n\n");
    // find returns npos for a missing text, and npos would make the order check below meaningless,
    // so both positions are verified first.
    ASSERT_NE(done, std::string::npos) << log;
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_LT(done, failed);
}

// Walks the interface's two drawing objects through create, invalidate, restore and shutdown. They
// must not exist while the device is being reset and must be there again afterwards.
TEST_F(ShellTest, TheInterfacesSpriteAndFontFollowTheDevice) {
    CClientApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    CInterfaceManager& ui = g_InterfaceManager;
    // Both must exist here, otherwise finding them gone after the invalidation would prove
    // nothing.
    ASSERT_TRUE(ui.m_pSprite);
    ASSERT_TRUE(ui.m_pFont);
    app.InvalidateDeviceObjects();
    EXPECT_FALSE(ui.m_pSprite);
    EXPECT_FALSE(ui.m_pFont);
    EXPECT_EQ(app.RestoreDeviceObjects(), plat::kOk);
    EXPECT_TRUE(ui.m_pSprite);
    ASSERT_TRUE(ui.m_pFont);
    // The drawing font is built again from m_hFont, so that description has to survive the
    // invalidation and the heights must agree.
    EXPECT_EQ(ui.m_pFont->Text().Desc().height, ui.m_hFont->Desc().height);
    app.Shutdown(); // released before the device goes
    EXPECT_FALSE(ui.m_pSprite);
    EXPECT_FALSE(ui.m_pFont);
}

TEST_F(ShellTest, RestoringTheDeviceEndsWithPreset17) {
    CClientApp app(dir.string());
    ASSERT_EQ(app.Create(), plat::kOk);
    WaitForStartupLoader();
    // Restoring is tested after an invalidation, the same order in which a real reset calls the
    // two.
    app.InvalidateDeviceObjects();
    ASSERT_EQ(app.RestoreDeviceObjects(), plat::kOk);
    // These states are whatever the restore set last. Any state change added after the preset in
    // RestoreDeviceObjects could break these checks.
    const plat::GfxDevice& d = *g_pDevice;
    EXPECT_EQ(d.GetRenderState(plat::rs::kZEnable), plat::kZUseW);
    EXPECT_EQ(d.GetRenderState(plat::rs::kFogVertexMode), plat::kFogLinear);
    EXPECT_EQ(d.GetTextureStageState(1, plat::tss::kTexCoordIndex), plat::kTciCameraSpacePosition);
    EXPECT_EQ(d.GetTextureStageState(1, plat::tss::kTextureTransformFlags), 4u | plat::kTtfProjected);
    app.Shutdown();
}

TEST_F(ShellTest, AFailedGameInitialisationEndsTheProcessWithAnError) {
    WatchedApp app(dir.string());
    // The archive is written as well, so the start gets as far as InitGame. The failure reason
    // checked below confirms that it was this step and not an earlier one.
    app.initResult = plat::kFail;
    WriteMainArchive();
    EXPECT_NE(RunClient(app, "ABCDEFGHJKLMNPQRSTUVWa 108"), 0);
    EXPECT_EQ(app.GetCreateFailure(), CClientApp::CreateFailure::InitGame);
    // Stops the test when the count is wrong, because the following lines read the first box.
    ASSERT_EQ(boxes.size(), 1u);
    // The box says what happened and what to do.
    EXPECT_EQ(boxes[0].text.rfind("Can not execute GAME (ExitCode : -2147467259)\n", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("\"main.cvf\""), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("start the client again"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].title, "Info");
    EXPECT_EQ(app.Device(), nullptr);
}

TEST_F(ShellTest, AStopSignalClosesTheClient) {
    WatchedApp app(dir.string());
    app.onUpdate = [](WatchedApp& a) {
        // raise delivers the signal on the calling thread before it returns. RunClient must have
        // installed its own handling by then, since the default action of SIGTERM would end the
        // whole test program.
        if (a.updateTimes.size() == 3)
            std::raise(SIGTERM);
    };
    WriteMainArchive();
    EXPECT_EQ(RunClient(app, "ABCDEFGHJKLMNPQRSTUVWa 108"), 0);
    // The signal must end the loop before a fourth update, through the normal shutdown and with
    // exit code 0.
    EXPECT_EQ(app.updateTimes.size(), 3u);
    EXPECT_EQ(app.ShutdownCount(), 1);
}

TEST(ClientSystemInfo, AdapterTextIsCutAndVersionsStored) {
    ClientSystemInfo info;
    plat::GfxDeviceDesc desc;
    // 200 characters do not fit. 127 remain and a terminating zero follows, so the text can still
    // be read as a C string.
    desc.adapterDescription = std::string(200, 'x');
    desc.driverVersionHigh = 0x00160003;
    desc.driverVersionLow = 0x00060000;
    FillAdapterInfo(info, desc);
    EXPECT_EQ(std::string(info.szAdapter), std::string(127, 'x'));
    EXPECT_EQ(info.dwDriverVersionHigh, 0x00160003u);
    EXPECT_EQ(info.dwDriverVersionLow, 0x00060000u);
    EXPECT_STREQ(info.szDirectXVersion, "8");
    // Reads the record as raw bytes because its layout matters: adding or moving a field before
    // the version would break these offsets. The type 431 is 0x01AF, so the first byte is 0xAF and
    // the second 0x01, the low byte first.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    EXPECT_EQ(bytes[0], 431 & 0xFF);
    EXPECT_EQ(bytes[1], 431 >> 8);
    // The low byte of 0x00160003 comes first, which is 0x03.
    EXPECT_EQ(bytes[16], 0x03); // high part at bytes 16..19
}

} // namespace
