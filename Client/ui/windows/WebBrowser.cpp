/*
 * Shows web pages in a view embedded in the game window, or in the system's browser when embedding
 * fails. Create places the view, and Navigate sends it a page. Any failure along the way goes
 * through FallBackToSystemBrowser, which sets a flag shared by all browser objects; nothing here
 * clears it, so later pages open outside the game.
 */
#include "ui/windows/WebBrowser.h"

#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "platform/Launch.h"
#include "platform/TextEncoding.h"
#include "platform/WebLoginPage.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "ui/windows/ChatManager.h"

namespace {

constexpr int kMallView = 0;
bool g_bSystemBrowser = false;

// The game's rectangle in the main window's pixels: the game's picture is
// scaled to a window of another size (a full screen in the desktop's mode).
void ToWindowPixels(int& x, int& y, int& width, int& height) {
    // Leaves the rectangle alone when the sizes match or one is not positive. With a 1024 by 768
    // picture in a 2048 by 1536 window, x 100 becomes 200.
    int cw = 0, ch = 0;
    plat::GetMainWindowClientSize(cw, ch);
    const int bw = g_App.CreationWidth(), bh = g_App.CreationHeight();
    if (cw <= 0 || ch <= 0 || bw <= 0 || bh <= 0 || (cw == bw && ch == bh))
        return;
    const auto scale = [](int v, int to, int from) {
        return static_cast<int>(static_cast<long long>(v) * to / from);
    };
    x = scale(x, cw, bw);
    y = scale(y, ch, bh);
    width = scale(width, cw, bw);
    height = scale(height, ch, bh);
}

} // namespace

void FallBackToSystemBrowser(const char* pszWhy) {
    // Only the first failure is logged and told to the player.
    if (g_bSystemBrowser)
        return;
    g_bSystemBrowser = true;
    ErrorLogPrintf("\nNo web view: %s; the system's browser opens the pages", pszWhy);
    g_ChatManager.AddChatLine(
        plat::Cp949Literal("게임 안에서 웹 페이지를 열 수 없어 기본 브라우저로 엽니다.").c_str(),
        CChatManager::kSystem);
}

bool EmbeddedWebAvailable() {
    if (g_bSystemBrowser)
        return false;
    std::string why;
    if (plat::StartWebViews(why))
        return true;
    FallBackToSystemBrowser(why.c_str());
    return false;
}

// Returns true even without an embedded view, since Navigate can still use the system's browser.
// The members keep the game's own coordinates; only the view gets the scaled ones.
bool CWebBrowser::Create(const char* /*pszCaption*/, int x, int y, int nWidth, int nHeight,
                         void* /*hOwner*/) {
    m_bCreated = true;
    m_bShown = true;
    m_nX = x;
    m_nY = y;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    int wx = x, wy = y, ww = nWidth, wh = nHeight;
    ToWindowPixels(wx, wy, ww, wh);
    m_bEmbedded = EmbeddedWebAvailable() && plat::CreateWebView(kMallView, wx, wy, ww, wh) &&
                  plat::ShowWebView(kMallView, true);
    // Skipped when EmbeddedWebAvailable has already fallen back and reported its own reason.
    if (!m_bEmbedded && !g_bSystemBrowser)
        FallBackToSystemBrowser("the helper did not make the window");
    return true;
}

bool CWebBrowser::Show() {
    m_bShown = true;
    if (m_bEmbedded && !plat::ShowWebView(kMallView, true)) {
        m_bEmbedded = false;
        FallBackToSystemBrowser("the helper ended");
    }
    return true;
}

bool CWebBrowser::Hide() {
    m_bShown = false;
    if (m_bEmbedded)
        plat::ShowWebView(kMallView, false);
    return true;
}

void CWebBrowser::Close() {
    if (m_bEmbedded)
        plat::CloseWebView(kMallView);
    m_bCreated = false;
    m_bShown = false;
}

bool CWebBrowser::IsPageShowing() const {
    return m_bEmbedded && m_bShown && plat::WebPageShowing(kMallView);
}

// Reports a helper that failed after its start. True comes only on the call that notices it,
// because m_bEmbedded is cleared there.
bool CWebBrowser::CheckHelper() {
    std::string why;
    if (!m_bEmbedded || !plat::WebViewsFailedAtStart(why))
        return false;
    m_bEmbedded = false;
    FallBackToSystemBrowser(why.c_str());
    return true;
}

// An empty body means a plain load, otherwise a post. If the view refuses, the same request goes
// on to the system's browser, so the page is not lost.
bool CWebBrowser::Navigate(const std::string& strUrl, const std::string& strPostBody) {
    m_strUrl = strUrl;
    ++m_nNavigations;
    if (m_bEmbedded) {
        if (strPostBody.empty() ? plat::LoadWebView(kMallView, strUrl)
                                : plat::PostWebView(kMallView, strUrl, strPostBody))
            return true;
        m_bEmbedded = false;
        FallBackToSystemBrowser("the helper could not open the page");
    }
    // A failed navigation is silent here; the platform logs why.
    if (strPostBody.empty())
        plat::OpenWebPage(strUrl);
    else
        plat::OpenWebPageWithPost(strUrl, strPostBody);
    return true;
}
