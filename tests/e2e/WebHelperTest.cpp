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
#include <cstdlib>
#include <regex>
#include <string>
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

} // namespace
