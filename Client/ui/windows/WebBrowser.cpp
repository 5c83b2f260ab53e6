#include "ui/windows/WebBrowser.h"

#include "app/Placeholder.h"

bool CWebBrowser::Create(const char* /*pszCaption*/, int x, int y, int nWidth, int nHeight,
                         void* /*hOwner*/) {
    if (m_bCreated)
        return false;
    m_bCreated = true;
    m_bShown = true;
    m_nX = x;
    m_nY = y;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return true;
}

void CWebBrowser::Show() {
    m_bShown = true;
}

void CWebBrowser::Hide() {
    m_bShown = false;
}

void CWebBrowser::Navigate(const std::string& strUrl, const std::string& strPostBody) {
    m_strUrl = strUrl;
    m_strPostBody = strPostBody;
    ++m_nNavigations;
    PlaceholderCall("CWebBrowser::Navigate(%s)", strUrl.c_str());
}
