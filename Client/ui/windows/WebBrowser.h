#pragma once

#include <string>

// The item mall's page window: made once, shown again on later uses, and
// sent to a page with a login body.
// TODO: the item-mall pages without an embedded browser; until then the
// window keeps its place and what it was asked to show, and the navigation
// is reported as a placeholder call (the address only).
class CWebBrowser {
public:
    // The window at (x, y), nWidth x nHeight pixels, owned by hOwner; the
    // caption is not used. False when it exists already.
    bool Create(const char* pszCaption, int x, int y, int nWidth, int nHeight, void* hOwner);
    void Show();
    void Hide();
    // The page at the address, asked for with the POST body. The body holds
    // a login and is never logged.
    void Navigate(const std::string& strUrl, const std::string& strPostBody);

    bool IsCreated() const { return m_bCreated; }
    bool IsShown() const { return m_bShown; }
    int X() const { return m_nX; }
    int Y() const { return m_nY; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int NavigationCount() const { return m_nNavigations; }
    const std::string& Url() const { return m_strUrl; }
    const std::string& PostBody() const { return m_strPostBody; }

private:
    bool m_bCreated = false;
    bool m_bShown = false;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nNavigations = 0;
    std::string m_strUrl;
    std::string m_strPostBody;
};
