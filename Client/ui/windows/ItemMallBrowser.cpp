/*
 * Reads up to kWindows mall addresses from a packed text file and shows them in embedded web
 * views, or hands them to the system's browser. LoadLinks has to run before a window can open on
 * its own address. m_bCreated and m_bVisible follow each view, and since the person can close one
 * at any time, the methods ask the platform again and clear m_bCreated when the view is gone.
 * OpenMallWindow leaves a window marked hidden, and ToggleMallWindow then shows it.
 */
#include "ui/windows/ItemMallBrowser.h"

#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/Launch.h"
#include "platform/WebView.h"
#include "ui/windows/WebBrowser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

bool IsLinkBreak(uint8_t c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

} // namespace

int ParseMallLinks(const uint8_t* pData, size_t nSize,
                   char (&out)[CItemMallBrowser::kWindows][CItemMallBrowser::kAddressSize]) {
    std::memset(out, 0, sizeof(out));
    size_t pos = 0;
    int nLines = 0;
    while (nLines < CItemMallBrowser::kWindows && pos < nSize) {
        const size_t lineEnd = std::find(pData + pos, pData + nSize, uint8_t('\n')) - pData;
        size_t start = pos;
        while (start < lineEnd && IsLinkBreak(pData[start]))
            ++start;
        size_t end = start;
        while (end < lineEnd && !IsLinkBreak(pData[end]))
            ++end;
        if (end == start)
            break; // a line without a word
        const std::string_view word(reinterpret_cast<const char*>(pData + start), end - start);
        if (word.size() < CItemMallBrowser::kAddressSize && plat::IsWebAddress(word))
            std::memcpy(out[nLines], word.data(), word.size());
        else
            ErrorLogPrintf("\nEtc\\url.dat line %d is no web address of up to 255 bytes: left empty",
                           nLines + 1);
        ++nLines;
        // For a last line without a newline lineEnd is nSize, and pos = nSize + 1 ends the loop.
        pos = lineEnd + 1;
    }
    return nLines;
}

void CItemMallBrowser::Reset() {
    std::memset(m_bCreated, 0, sizeof(m_bCreated));
    std::memset(m_bVisible, 0, sizeof(m_bVisible));
}

void CItemMallBrowser::LoadLinks(const char* /*pszGameDir*/, void* /*hMainWnd*/) {
    if (m_bLoaded != 0)
        return;
    CPackFile* pFile = g_FileManager.OpenDataFile("Etc\\url.dat");
    // m_bLoaded stays 0 when the file does not open, so a later call tries again.
    if (pFile == nullptr)
        return;
    if (pFile->m_pData != nullptr && pFile->m_nSize > 0)
        ParseMallLinks(pFile->m_pData, static_cast<size_t>(pFile->m_nSize), m_szAddress);
    else
        std::memset(m_szAddress, 0, sizeof(m_szAddress));
    g_FileManager.CloseDataFile(pFile);
    m_bLoaded = 1;
}

namespace {

// Mall window i is web view i + 1, of its own size.
int ViewOf(int i) {
    return i + 1;
}

} // namespace

bool CItemMallBrowser::OpenMallWindow(int i, const char* pszAddress) {
    if (i < 0 || i >= kWindows)
        return false;
    const char* pszUrl = pszAddress != nullptr && pszAddress[0] != '\0' ? pszAddress : m_szAddress[i];
    if (!plat::IsWebAddress(pszUrl))
        return false;
    if (EmbeddedWebAvailable()) {
        // The page is loaded only after the view was created; a failure of either falls through to
        // the system's browser within this call.
        if (plat::CreateWebView(ViewOf(i), 0, 0, i == 0 ? 650 : 615, i == 0 ? 600 : 531) &&
            plat::LoadWebView(ViewOf(i), pszUrl)) {
            m_bCreated[i] = 1;
            m_bVisible[i] = 0;
            m_bEmbedded = 1;
            return true;
        }
        FallBackToSystemBrowser("the helper could not open a mall window");
    }
    if (!plat::OpenWebPage(pszUrl))
        return false;
    // The system's browser hands back no window.
    m_bCreated[i] = 0;
    m_bVisible[i] = 0;
    m_bEmbedded = 0;
    return true;
}

bool CItemMallBrowser::ToggleMallWindow(int i) {
    if (i < 0 || i >= kWindows)
        return false;
    // An existing view is raised and then flipped; otherwise a new one is opened, whose flag of 0
    // becomes 1 here, so it is shown.
    if (!BringMallWindowToFront(i) && !OpenMallWindow(i, nullptr))
        return false;
    m_bVisible[i] = m_bVisible[i] != 0 ? 0 : 1;
    // With the system's browser m_bCreated is 0, so there is no view to show and the next toggle
    // opens the page again.
    if (m_bCreated[i] != 0 && !plat::ShowWebView(ViewOf(i), m_bVisible[i] != 0))
        m_bCreated[i] = 0;
    return true;
}

bool CItemMallBrowser::BringMallWindowToFront(int i) {
    if (i < 0 || i >= kWindows || m_bCreated[i] == 0)
        return false;
    if (plat::RaiseWebView(ViewOf(i)))
        return true;
    m_bCreated[i] = 0; // the person closed it
    return false;
}

bool CItemMallBrowser::IsMallWindowVisible(int i) {
    if (i < 0 || i >= kWindows || m_bCreated[i] == 0)
        return false;
    if (!plat::WebViewExists(ViewOf(i))) {
        m_bCreated[i] = 0;
        m_bVisible[i] = 0;
        return false;
    }
    return m_bVisible[i] != 0;
}

void CItemMallBrowser::CloseMallWindow(int i) {
    if (i < 0 || i >= kWindows)
        return;
    if (m_bCreated[i] != 0)
        plat::CloseWebView(ViewOf(i));
    // The pages' own windows (payment, gifts) go with window 0.
    if (i == 0 && m_bEmbedded != 0)
        plat::CloseWebPopups();
    // Cleared even when no view existed, so a page handed to the system's browser also loses its
    // m_bVisible.
    m_bCreated[i] = 0;
    m_bVisible[i] = 0;
}
