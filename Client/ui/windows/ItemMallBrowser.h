#pragma once

#include <cstddef>
#include <cstdint>

// The item mall's two page addresses of "Etc\\url.dat" and its two mall
// windows: web views 1 and 2 of the helper (platform/WebView.h), or, where
// no web view runs, pages of the system's browser that the client can open
// but not see, raise or close.
class CItemMallBrowser {
public:
    static constexpr int kWindows = 2;
    static constexpr int kAddressSize = 256;

    void Reset();
    // Reads the page addresses of "Etc\\url.dat" once; a missing file
    // leaves both empty and the links unread.
    void LoadLinks(const char* pszGameDir, void* hMainWnd);
    // Opens mall window i with the address or, when null or empty, with
    // address i; false for another index or no web address.
    bool OpenMallWindow(int i, const char* pszAddress);
    bool ToggleMallWindow(int i);
    // False when window i is not open (or the person closed it).
    bool BringMallWindowToFront(int i);
    bool IsMallWindowVisible(int i);
    void CloseMallWindow(int i);

    const char* Address(int i) const { return i >= 0 && i < kWindows ? m_szAddress[i] : ""; }
    bool IsLoaded() const { return m_bLoaded != 0; }

    uint8_t m_bCreated[kWindows] = {};
    uint8_t m_bVisible[kWindows] = {};
    uint8_t m_bLoaded = 0;
    uint8_t m_bEmbedded = 0; // a window was opened in the web view
    char m_szAddress[kWindows][kAddressSize] = {};
};

// The addresses of a url.dat image: the first word of each of the first two
// lines (words end at blank, CR, LF or tab); reading stops at a line without
// a word. A word that is no web address or longer than 255 bytes leaves its
// address empty. Returns the lines read.
int ParseMallLinks(const uint8_t* pData, size_t nSize,
                   char (&out)[CItemMallBrowser::kWindows][CItemMallBrowser::kAddressSize]);

extern CItemMallBrowser g_ItemMallBrowser;
