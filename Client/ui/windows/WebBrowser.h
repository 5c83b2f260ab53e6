#pragma once

#include <string>

// The item mall's page window: a web view of the helper process over the
// game window (platform/WebView.h). Where no web view can run (no X11
// display, no helper) the system's browser takes its place: the chat line
// says so once, and a login body reaches that browser through a one-time
// local page, so that it reaches no command line, file or log.
class CWebBrowser {
public:
    // The window at (x, y) inside the game window, nWidth x nHeight pixels,
    // shown; the caption and the owner are not used. Always true.
    bool Create(const char* pszCaption, int x, int y, int nWidth, int nHeight, void* hOwner);
    bool Show();
    bool Hide();
    void Close();
    // The page at the address; with a POST body the page gets it as an
    // url-encoded form. The body holds a login and is neither kept nor logged.
    bool Navigate(const std::string& strUrl, const std::string& strPostBody);

    bool IsCreated() const { return m_bCreated; }
    bool IsShown() const { return m_bShown; }
    // True while the pages show in the web view rather than the system's browser.
    bool IsEmbedded() const { return m_bEmbedded; }
    // True while the web view shows a page over the game window (started,
    // shown, a page finished); until then the game shows that it loads.
    bool IsPageShowing() const;
    // Once a frame: a helper that ended before it was ready hands the pages
    // to the system's browser; true when that happened now.
    bool CheckHelper();
    int X() const { return m_nX; }
    int Y() const { return m_nY; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int NavigationCount() const { return m_nNavigations; }
    const std::string& Url() const { return m_strUrl; }

private:
    bool m_bCreated = false;
    bool m_bShown = false;
    bool m_bEmbedded = false;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nNavigations = 0;
    std::string m_strUrl;
};

// True while the web views can run. The first time they cannot (or their
// helper cannot be started again), the reason goes to error.log and the chat
// line says once that the system's browser opens the pages; they are not
// tried again.
bool EmbeddedWebAvailable();
// Gives up the web views for the rest of the process (a failed operation).
void FallBackToSystemBrowser(const char* pszWhy);
