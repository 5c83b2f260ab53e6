#include "ui/windows/WebBrowser.h"

#include "platform/Launch.h"
#include "platform/WebLoginPage.h"

bool CWebBrowser::Create(const char* /*pszCaption*/, int x, int y, int nWidth, int nHeight,
                         void* /*hOwner*/) {
    m_bCreated = true;
    m_bShown = true;
    m_nX = x;
    m_nY = y;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return true;
}

bool CWebBrowser::Show() {
    m_bShown = true;
    return true;
}

bool CWebBrowser::Hide() {
    m_bShown = false;
    return true;
}

void CWebBrowser::Close() {
    m_bCreated = false;
    m_bShown = false;
}

bool CWebBrowser::Navigate(const std::string& strUrl, const std::string& strPostBody) {
    m_strUrl = strUrl;
    ++m_nNavigations;
    // A failed navigation is silent here; the platform logs why.
    if (strPostBody.empty())
        plat::OpenWebPage(strUrl);
    else
        plat::OpenWebPageWithPost(strUrl, strPostBody);
    return true;
}
