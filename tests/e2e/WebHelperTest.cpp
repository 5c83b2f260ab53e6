// The web views' helper (verholt-web) driven through the platform layer, as
// the client drives it, on an X display of the test's own with a main window
// on it, against the test server's HTTPS stand-in: the login POST arrives
// with the id and the digest, window 0 sits over the main window and follows
// it, the mall windows are raised and closed, and the helper's processes
// end with it. The stand-in's certificate is trusted through the helper's
// test setting only.

// gtest before the X11 headers (XDisplay.h, SDL_syswm.h), whose macros None
// and Bool break it.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ProcessGroup.h"
#include "fixtures/XDisplay.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "ui/windows/ItemMallBrowser.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using e2e::Child;
using e2e::ReadText;
using e2e::WaitForText;
namespace fs = std::filesystem;

constexpr const char* kHeroLogin = "user_id=hero&user_pw=5ebe2294ecd0e0f08eab7690d2a6ee69"; // MD5 of "secret"
constexpr uint32_t kHelperPageColour = 0xFFF3E3B5u; // the stand-in's mall page

std::vector<std::string> g_events;

void Seen(const std::string& line) {
    g_events.push_back(line);
}

bool HasEvent(const std::string& line) {
    return std::find(g_events.begin(), g_events.end(), line) != g_events.end();
}

long EventCount(const std::string& line) {
    return std::count(g_events.begin(), g_events.end(), line);
}

long CountOf(const std::string& text, const std::string& what) {
    long n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Reads the helper's events (the main window's too) until done() holds.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        plat::PumpWindowEvents();
        plat::PollWebViewEvents(100);
    }
    return true;
}

// Reads the helper's events until one equal to line has come (also while
// the main window's events are pumped, which tell the helper of moves).
bool WaitEvent(const std::string& line, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!HasEvent(line)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        plat::PumpWindowEvents();
        if (!plat::PollWebViewEvents(100))
            return false;
    }
    return true;
}

class WebHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Start());
        ::setenv("DISPLAY", display.Name().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(plat::InitVideo());
        plat::WindowParams params;
        params.title = "web";
        params.bOpenGl = false;
        ASSERT_TRUE(plat::CreateMainWindow(params));
        SDL_SetWindowPosition(plat::NativeMainWindow(), 60, 40);
        plat::PumpWindowEvents();

        cert = dir.path / "cert.pem";
        ASSERT_TRUE(
            server.Start({std::string(VERHOLT_BINARY_DIR) + "/testserver", "--port", "0", "--accounts",
                          std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--web-port",
                          "0", "--web-cert", cert.string()},
                         {}, dir.path / "server.out", dir.path / "server.err"));
        ASSERT_TRUE(WaitForText(dir.path / "server.out", "zone 127.0.0.1:", server, e2e::kStartTimeoutMs))
            << ReadText(dir.path / "server.err");
        std::smatch m;
        const std::string banner = ReadText(dir.path / "server.out");
        ASSERT_TRUE(std::regex_search(banner, m, std::regex("web 127\\.0\\.0\\.1:([0-9]+) https"))) << banner;
        origin = "https://127.0.0.1:" + m[1].str();
        plat::SetWebHelperPath(std::string(VERHOLT_BINARY_DIR) + "/verholt-web");
        plat::SetWebViewObserver(Seen);
        g_events.clear();
    }

    void TearDown() override {
        plat::StopWebViews();
        plat::SetWebHelperPath({});
        plat::SetWebViewObserver(nullptr);
        plat::QuitVideo();
        ::unsetenv("VERHOLT_WEB_TEST_CERT");
    }

    // The page's colour at (x, y) of the screen, once painted.
    bool PagePainted(int x, int y) {
        return display.WaitForScreen(
            [&] {
                const std::vector<uint32_t> px = display.Capture(x, y, 1, 1);
                return !px.empty() && px[0] == kHelperPageColour;
            },
            20000);
    }

    // One more test server, plain HTTP; its web origin.
    std::string StartPlainServer(Child& child, const std::string& name) {
        const fs::path out = dir.path / (name + ".out");
        if (!child.Start({std::string(VERHOLT_BINARY_DIR) + "/testserver", "--port", "0", "--accounts",
                          std::string(VERHOLT_SOURCE_DIR) + "/tools/testserver/accounts.txt", "--web-port",
                          "0"},
                         {}, out, dir.path / (name + ".err")) ||
            !WaitForText(out, "zone 127.0.0.1:", child, e2e::kStartTimeoutMs))
            return {};
        std::smatch m;
        const std::string banner = ReadText(out);
        if (!std::regex_search(banner, m, std::regex("web 127\\.0\\.0\\.1:([0-9]+)")))
            return {};
        return "http://127.0.0.1:" + m[1].str();
    }

    e2e::TempFolder dir{"verholt-web-helper"};
    fixtures::XDisplay display;
    Child server;
    fs::path cert;
    std::string origin;
};

TEST_F(WebHelperTest, PostsTheLoginOverHttpsOverTheGameWindowAndEndsWithItsProcesses) {
    ::setenv("VERHOLT_WEB_TEST_CERT", cert.c_str(), 1);
    std::string why;
    ASSERT_TRUE(plat::StartWebViews(why)) << why;
    const pid_t helper = plat::WebHelperPid();
    ASSERT_GT(helper, 0);
    int gx = 0, gy = 0;
    SDL_GetWindowPosition(plat::NativeMainWindow(), &gx, &gy);

    ASSERT_TRUE(plat::CreateWebView(0, 0, 14, 800, 586));
    ASSERT_TRUE(plat::ShowWebView(0, true));
    ASSERT_TRUE(plat::PostWebView(0, origin + "/mall/login", kHeroLogin));
    ASSERT_TRUE(WaitEvent("loaded 0 200 " + origin + "/mall/login"));
    EXPECT_TRUE(WaitForText(dir.path / "server.out", "mall login hero ok", server, e2e::kStartTimeoutMs))
        << ReadText(dir.path / "server.out");
    EXPECT_TRUE(HasEvent("placed 0 " + std::to_string(gx) + " " + std::to_string(gy + 14)));
    // The page covers the rectangle's far corner, not the strip above it.
    EXPECT_TRUE(PagePainted(gx + 795, gy + 14 + 580));
    EXPECT_NE(display.Capture(gx + 400, gy + 5, 1, 1).at(0), kHelperPageColour);

    // The main window moves: the page follows.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(plat::NativeMainWindow(), &info));
    ASSERT_TRUE(display.MoveWindow(info.info.x11.window, gx + 37, gy + 21));
    ASSERT_TRUE(WaitEvent("placed 0 " + std::to_string(gx + 37) + " " + std::to_string(gy + 21 + 14)));
    EXPECT_TRUE(PagePainted(gx + 37 + 795, gy + 21 + 14 + 580));

    // Posted anew: the stand-in sees a second login.
    g_events.clear();
    ASSERT_TRUE(plat::PostWebView(0, origin + "/mall/login", kHeroLogin));
    ASSERT_TRUE(WaitEvent("loaded 0 200 " + origin + "/mall/login"));
    const std::string out = ReadText(dir.path / "server.out");
    const std::regex login("mall login hero ok");
    EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), login), std::sregex_iterator()), 2)
        << out;
    EXPECT_TRUE(plat::ShowWebView(0, false));
    ASSERT_TRUE(WaitEvent("hidden 0"));

    // A mall window: raised while it exists, not once closed.
    ASSERT_TRUE(plat::CreateWebView(1, 0, 0, 650, 600));
    ASSERT_TRUE(plat::LoadWebView(1, origin + "/mall/page0"));
    ASSERT_TRUE(WaitEvent("loaded 1 200 " + origin + "/mall/page0"));
    EXPECT_TRUE(plat::RaiseWebView(1));
    plat::CloseWebView(1);
    EXPECT_FALSE(plat::WebViewExists(1));
    EXPECT_FALSE(plat::RaiseWebView(1));
    EXPECT_TRUE(plat::WebViewExists(0));

    // The body reached no output of the helper's or the server's.
    EXPECT_EQ(ReadText(dir.path / "server.out").find("5ebe2294"), std::string::npos);

    plat::StopWebViews();
    EXPECT_EQ(plat::WebHelperPid(), 0);
    EXPECT_TRUE(e2e::GroupEnds(helper, 10000)) << e2e::GroupMembers(helper).size() << " left";
}

TEST_F(WebHelperTest, AnUntrustedCertificateStopsThePostAndAMissingHelperIsReported) {
    std::string why;
    ASSERT_TRUE(plat::StartWebViews(why)) << why;
    ASSERT_TRUE(plat::CreateWebView(0, 0, 14, 800, 586));
    ASSERT_TRUE(plat::PostWebView(0, origin + "/mall/login", kHeroLogin));
    ASSERT_TRUE(WaitEvent("failed 0 tls"));
    EXPECT_TRUE(
        WaitForText(dir.path / "server.out", "web TLS handshake refused", server, e2e::kStartTimeoutMs))
        << ReadText(dir.path / "server.out");
    EXPECT_EQ(ReadText(dir.path / "server.out").find("mall login"), std::string::npos);
    // Nothing but a web address and a form's text goes to the helper.
    EXPECT_FALSE(plat::PostWebView(0, "file:///etc/passwd", kHeroLogin));
    EXPECT_FALSE(plat::PostWebView(0, origin + "/mall/login", "user_id=a b\nquit"));
    EXPECT_TRUE(plat::WebViewsRunning());

    plat::StopWebViews();
    plat::SetWebHelperPath((dir.path / "no-such-helper").string());
    EXPECT_FALSE(plat::StartWebViews(why));
    EXPECT_NE(why.find("no helper program"), std::string::npos) << why;
    EXPECT_FALSE(plat::WebViewsRunning());
}

// The two mall windows of "Etc\\url.dat" as the game drives them: opened
// hidden with their page, shown by a toggle, raised while they exist, and
// gone once the person or the game closed them.
TEST_F(WebHelperTest, TheMallWindowsOpenHiddenShowWhenToggledAndAreGoneOnceClosed) {
    ::setenv("VERHOLT_WEB_TEST_CERT", cert.c_str(), 1);
    CItemMallBrowser mall;
    std::snprintf(mall.m_szAddress[1], sizeof(mall.m_szAddress[1]), "%s/mall/page1", origin.c_str());
    ASSERT_TRUE(mall.OpenMallWindow(1, nullptr));
    ASSERT_TRUE(WaitEvent("loaded 2 200 " + origin + "/mall/page1"));
    EXPECT_FALSE(HasEvent("shown 2"));
    EXPECT_FALSE(mall.IsMallWindowVisible(1));
    EXPECT_TRUE(mall.BringMallWindowToFront(1));

    ASSERT_TRUE(mall.ToggleMallWindow(1));
    ASSERT_TRUE(WaitEvent("shown 2"));
    EXPECT_TRUE(mall.IsMallWindowVisible(1));
    ASSERT_TRUE(mall.ToggleMallWindow(1));
    ASSERT_TRUE(WaitEvent("hidden 2"));
    EXPECT_FALSE(mall.IsMallWindowVisible(1));

    // The person closes it with the frame's button: the game learns it.
    ASSERT_TRUE(mall.ToggleMallWindow(1));
    ASSERT_TRUE(WaitEvent("shown 2"));
    ASSERT_EQ(display.CloseWindowsNamed("Item mall"), 1);
    ASSERT_TRUE(WaitEvent("closed 2"));
    EXPECT_FALSE(mall.IsMallWindowVisible(1));
    EXPECT_FALSE(mall.BringMallWindowToFront(1));

    // Opened again, then closed by the game (as at exit).
    ASSERT_TRUE(mall.OpenMallWindow(1, nullptr));
    EXPECT_TRUE(mall.BringMallWindowToFront(1));
    mall.CloseMallWindow(1);
    EXPECT_FALSE(mall.BringMallWindowToFront(1));
    EXPECT_FALSE(plat::WebViewExists(2));
    // Window 0 was never opened: nothing to raise.
    EXPECT_FALSE(mall.BringMallWindowToFront(0));
}

// A helper that dies (a page took it down) leaves the game running: the next
// operation starts a new helper, which makes window 0 again where it was.
TEST_F(WebHelperTest, AHelperThatDiesIsStartedAgainWithItsWindow) {
    ::setenv("VERHOLT_WEB_TEST_CERT", cert.c_str(), 1);
    std::string why;
    ASSERT_TRUE(plat::StartWebViews(why)) << why;
    ASSERT_TRUE(plat::CreateWebView(0, 0, 14, 800, 586));
    ASSERT_TRUE(plat::ShowWebView(0, true));
    ASSERT_TRUE(WaitEvent("shown 0"));
    const pid_t first = plat::WebHelperPid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // The end of its socket is seen as the events are read.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (plat::WebViewsRunning() && std::chrono::steady_clock::now() < end)
        plat::PollWebViewEvents(1000);
    ASSERT_FALSE(plat::WebViewsRunning());
    EXPECT_TRUE(e2e::GroupEnds(first, 10000));

    g_events.clear();
    ASSERT_TRUE(plat::ShowWebView(0, true));
    ASSERT_TRUE(plat::PostWebView(0, origin + "/mall/login", kHeroLogin));
    ASSERT_TRUE(WaitEvent("loaded 0 200 " + origin + "/mall/login"));
    EXPECT_NE(plat::WebHelperPid(), first);
    int gx = 0, gy = 0;
    SDL_GetWindowPosition(plat::NativeMainWindow(), &gx, &gy);
    EXPECT_TRUE(HasEvent("placed 0 " + std::to_string(gx) + " " + std::to_string(gy + 14)));
}

// The login's body follows a 307 only on the origin it was posted to: to
// another port, or from https down to http, the page fails and the other
// server never sees the login.
TEST_F(WebHelperTest, ALoginPostFollowsARedirectOnlyOnItsOwnOrigin) {
    ::setenv("VERHOLT_WEB_TEST_CERT", cert.c_str(), 1);
    Child plain, other;
    const std::string plainOrigin = StartPlainServer(plain, "plain");
    const std::string otherOrigin = StartPlainServer(other, "other");
    ASSERT_FALSE(plainOrigin.empty());
    ASSERT_FALSE(otherOrigin.empty());
    const std::string otherPort = otherOrigin.substr(otherOrigin.rfind(':') + 1);
    std::string why;
    ASSERT_TRUE(plat::StartWebViews(why)) << why;
    ASSERT_TRUE(plat::CreateWebView(0, 0, 14, 800, 586));
    ASSERT_TRUE(plat::ShowWebView(0, true));

    const struct {
        std::string url;
        bool bFollowed;
    } kCases[] = {
        {origin + "/mall/moved", true},
        {plainOrigin + "/mall/moved?port=" + otherPort, false},
        {origin + "/mall/moved?port=" + otherPort + "&scheme=http", false},
    };
    for (const auto& c : kCases) {
        g_events.clear();
        ASSERT_TRUE(plat::PostWebView(0, c.url, kHeroLogin)) << c.url;
        if (c.bFollowed) {
            EXPECT_TRUE(WaitEvent("loaded 0 200 " + origin + "/mall/login")) << c.url;
            EXPECT_TRUE(
                WaitForText(dir.path / "server.out", "mall login hero ok", server, e2e::kStartTimeoutMs));
        } else {
            EXPECT_TRUE(WaitEvent("failed 0 redirect")) << c.url;
        }
    }
    // The other server was never posted to (nor asked anything).
    EXPECT_EQ(ReadText(dir.path / "other.out").find("web POST"), std::string::npos)
        << ReadText(dir.path / "other.out");
    EXPECT_EQ(ReadText(dir.path / "other.out").find("mall login"), std::string::npos);
    EXPECT_EQ(CountOf(ReadText(dir.path / "server.out"), "mall login hero ok"), 1);
}

// A page's download is dropped before anything is written; a page may not
// print; it opens no window by itself (the page's own window.open at load
// opens nothing), and one click opens only a few.
TEST_F(WebHelperTest, APageNeitherDownloadsNorPrintsAndOpensWindowsOnlyOnAClickAFewAtATime) {
    ::setenv("VERHOLT_WEB_TEST_CERT", cert.c_str(), 1);
    // The helper's home: where a download would land.
    const fs::path home = dir.path / "home";
    fs::create_directories(home / "Downloads");
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DOWNLOAD_DIR", (home / "Downloads").c_str(), 1);
    std::string why;
    const bool bStarted = plat::StartWebViews(why);
    ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("XDG_DOWNLOAD_DIR");
    ASSERT_TRUE(bStarted) << why;
    ASSERT_TRUE(plat::CreateWebView(0, 0, 14, 800, 586));
    ASSERT_TRUE(plat::ShowWebView(0, true));

    const auto payloads = [&] {
        long n = 0;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(home, ec))
            if (entry.path().filename().string().find("payload") != std::string::npos)
                ++n;
        return n;
    };
    ASSERT_TRUE(plat::LoadWebView(0, origin + "/mall/download"));
    ASSERT_TRUE(WaitUntil([&] { return HasEvent("refused 0 download") || payloads() > 0; }));
    EXPECT_TRUE(HasEvent("refused 0 download"));
    EXPECT_EQ(payloads(), 0);

    // At load the page asks for a window and a print: neither comes.
    g_events.clear();
    ASSERT_TRUE(plat::LoadWebView(0, origin + "/mall/popups"));
    ASSERT_TRUE(WaitEvent("loaded 0 200 " + origin + "/mall/popups"));
    EXPECT_TRUE(WaitEvent("refused 0 print"));
    // A click on its button asks for 50 windows.
    int px = 0, py = 0;
    SDL_GetWindowPosition(plat::NativeMainWindow(), &px, &py);
    py += 14;
    ASSERT_TRUE(display.Click(px + 400, py + 200));
    const fs::path out = dir.path / "server.out";
    const auto opened = [&] { return CountOf(ReadText(out), "web GET /mall/page1"); };
    ASSERT_TRUE(WaitUntil([&] { return EventCount("refused 0 window") + opened() >= 50; }))
        << EventCount("refused 0 window") << " refused, " << opened() << " opened";
    EXPECT_GE(opened(), 1);
    EXPECT_LE(opened(), 3);
    EXPECT_EQ(CountOf(ReadText(out), "web GET /mall/page0"), 0);
}

// The helper stopped (SIGSTOP) while the game window moves: the game's
// updates go on (the moves wait merged), the stuck helper is ended, and the
// next use starts another where the window now is.
TEST_F(WebHelperTest, AStoppedHelperNeverHoldsTheGameAndIsReplaced) {
    std::string why;
    ASSERT_TRUE(plat::StartWebViews(why)) << why;
    ASSERT_TRUE(plat::CreateWebView(0, 0, 14, 800, 586));
    ASSERT_TRUE(plat::ShowWebView(0, true));
    ASSERT_TRUE(WaitEvent("shown 0"));
    const pid_t stopped = plat::WebHelperPid();
    ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
    // Should the game block, the helper is let go after a while and the test fails.
    std::atomic<bool> bDone{false}, bHeld{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !bDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!bDone) {
            bHeld = true;
            ::kill(stopped, SIGCONT);
        }
    });
    SDL_Window* window = plat::NativeMainWindow();
    for (int i = 0; i < 3000; ++i) {
        SDL_SetWindowPosition(window, 60 + i % 200, 40 + i % 150);
        plat::PumpWindowEvents();
        plat::MainWindowMoved();
    }
    bDone = true;
    watchdog.join();
    EXPECT_FALSE(bHeld) << "the game waited on the stopped helper";
    // The stuck helper is given up while the updates go on.
    ASSERT_TRUE(WaitUntil([] { return !plat::WebViewsRunning(); }, 60000));
    EXPECT_TRUE(e2e::GroupEnds(stopped, 10000));

    g_events.clear();
    SDL_SetWindowPosition(window, 90, 70);
    plat::PumpWindowEvents();
    ASSERT_TRUE(plat::ShowWebView(0, true));
    ASSERT_TRUE(WaitEvent("shown 0"));
    EXPECT_NE(plat::WebHelperPid(), stopped);
    int gx = 0, gy = 0;
    SDL_GetWindowPosition(window, &gx, &gy);
    EXPECT_TRUE(WaitEvent("placed 0 " + std::to_string(gx) + " " + std::to_string(gy + 14)));
}

// A helper slow to start is not a failure, and one that floods the game
// with event lines is read a bounded amount per update, its lines logged
// escaped and only a few per update.
TEST_F(WebHelperTest, ASlowStartIsWaitedForAndAFloodOfEventsIsReadABoundedAmountPerUpdate) {
    const fs::path fake = dir.path / "flood-helper";
    {
        std::ofstream script(fake);
        script << "#!/bin/sh\n"
                  "read line <&3\n" // the first command: the helper is slow until then
                  "sleep 11\n"
                  "printf 'ready 1\\n' >&3\n"
                  "exec yes 'shown 0 \033[31mraw' >&3\n";
    }
    ::chmod(fake.c_str(), 0700);
    plat::SetWebHelperPath(fake.string());
    const fs::path logPath = dir.path / "stderr.txt";
    const int saved = ::dup(2);
    const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(logFd, 0);
    ::dup2(logFd, 2);
    ::close(logFd);

    std::string why;
    const bool bStarted = plat::StartWebViews(why);
    const bool bReadyAtOnce = plat::WebViewsReady();
    // The slow start: no deadline gives up on it.
    const bool bReady = WaitUntil([] { return plat::WebViewsReady(); }, 60000);
    // The flood: each update reads a bounded amount.
    const std::string flood = "shown 0 \033[31mraw";
    const bool bFlooded = WaitUntil([&] { return HasEvent(flood); });
    // Should one update read without end, the flood is ended after a while
    // and the test fails.
    const pid_t flooder = plat::WebHelperPid();
    std::atomic<bool> bDone{false}, bEndless{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !bDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!bDone) {
            bEndless = true;
            ::kill(flooder, SIGKILL);
        }
    });
    size_t most = 0;
    for (int i = 0; i < 200 && plat::WebViewsRunning(); ++i) {
        const size_t before = g_events.size();
        plat::PollWebViewEvents(100); // the first bytes may take a moment on a busy machine
        most = std::max(most, g_events.size() - before);
    }
    bDone = true;
    watchdog.join();
    const bool bRunning = plat::WebViewsRunning();
    plat::StopWebViews();
    ::dup2(saved, 2);
    ::close(saved);

    ASSERT_TRUE(bStarted) << why;
    EXPECT_FALSE(bReadyAtOnce);
    ASSERT_TRUE(bReady);
    ASSERT_TRUE(bFlooded);
    EXPECT_FALSE(bEndless) << "an update read the flood without end";
    EXPECT_TRUE(bRunning);
    EXPECT_GT(most, 0u);
    // An update reads some 64 KiB: never the whole flood.
    EXPECT_LE(most, 131072u / std::string("shown 0 \033[31mraw\n").size());
    const std::string log = ReadText(logPath);
    EXPECT_EQ(log.find('\033'), std::string::npos);
    EXPECT_NE(log.find("web: shown 0 \\x1b[31mraw"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("more event lines not logged"), std::string::npos);
    // Only a few lines of each update are logged.
    EXPECT_LT(CountOf(log, "web: shown 0") * 10, EventCount(flood)) << EventCount(flood);
}

// A helper that ends before it is ready (no web engine at run time): the
// game learns it from the socket's end, not from a deadline, and web views
// are not started again; the pages go to the system's browser.
TEST_F(WebHelperTest, AHelperThatEndsAtStartIsNotStartedAgain) {
    const fs::path fake = dir.path / "broken-helper";
    std::ofstream(fake) << "#!/bin/sh\nexit 1\n";
    ::chmod(fake.c_str(), 0700);
    plat::SetWebHelperPath(fake.string());
    std::string why;
    ASSERT_TRUE(plat::StartWebViews(why)) << why;
    ASSERT_TRUE(WaitUntil([] { return !plat::WebViewsRunning(); }));
    EXPECT_TRUE(plat::WebViewsFailedAtStart(why));
    EXPECT_NE(why.find("ended at start"), std::string::npos) << why;
    why.clear();
    EXPECT_FALSE(plat::StartWebViews(why));
    EXPECT_NE(why.find("ended at start"), std::string::npos) << why;
    EXPECT_FALSE(plat::CreateWebView(0, 0, 14, 800, 586));
    EXPECT_EQ(plat::WebHelperPid(), 0);
}

} // namespace
