#pragma once

#include <string>

// The item mall's page window. No browser is embedded: the window keeps its
// rectangle and shown state, and a navigation hands the page to the
// system's browser (a login body through a one-time local page, so that it
// reaches no command line, file or log).
class CWebBrowser {
public:
    // Keeps the rectangle at (x, y), nWidth x nHeight pixels; the caption
    // and the owner are not used. Always true.
    bool Create(const char* pszCaption, int x, int y, int nWidth, int nHeight, void* hOwner);
    bool Show();
    bool Hide();
    void Close();
    // The page at the address; with a POST body the system's browser posts
    // it. The body holds a login and is neither kept nor logged.
    bool Navigate(const std::string& strUrl, const std::string& strPostBody);

    bool IsCreated() const { return m_bCreated; }
    bool IsShown() const { return m_bShown; }
    int X() const { return m_nX; }
    int Y() const { return m_nY; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int NavigationCount() const { return m_nNavigations; }
    const std::string& Url() const { return m_strUrl; }

private:
    bool m_bCreated = false;
    bool m_bShown = false;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nNavigations = 0;
    std::string m_strUrl;
};
