#include "ui/windows/WebBrowser.h"

#include "app/ErrorLog.h"
#include "platform/Launch.h"
#include "platform/TextEncoding.h"
#include "platform/WebLoginPage.h"
#include "platform/WebView.h"
#include "ui/windows/ChatManager.h"

namespace {

constexpr int kMallView = 0;
bool g_bSystemBrowser = false;

} // namespace

void FallBackToSystemBrowser(const char* pszWhy) {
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

bool CWebBrowser::Create(const char* /*pszCaption*/, int x, int y, int nWidth, int nHeight,
                         void* /*hOwner*/) {
    m_bCreated = true;
    m_bShown = true;
    m_nX = x;
    m_nY = y;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bEmbedded = EmbeddedWebAvailable() && plat::CreateWebView(kMallView, x, y, nWidth, nHeight) &&
                  plat::ShowWebView(kMallView, true);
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

bool CWebBrowser::CheckHelper() {
    std::string why;
    if (!m_bEmbedded || !plat::WebViewsFailedAtStart(why))
        return false;
    m_bEmbedded = false;
    FallBackToSystemBrowser(why.c_str());
    return true;
}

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
