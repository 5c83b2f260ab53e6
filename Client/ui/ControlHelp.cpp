/*
 * Shows a help box for the interface control under the mouse. Load fills the entry table from a
 * tab-separated text file and succeeds only if the interface's help texture exists as well.
 * OnHover picks the entry for the hovered window and control and sizes the box; Render places and
 * draws it. They share the current entry, -1 for none, and the box position, where (0, 0) means
 * not placed yet.
 */
#include "ui/ControlHelp.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextFont.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceMenu.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Black with an alpha of 0xB4, 180 of 255, so what lies behind the box still shows through.
constexpr uint32_t kHelpShadow = 0xB4000000u;
constexpr uint32_t kHelpTitle = 0xFFFFFF32u;
constexpr uint32_t kHelpInfo = 0xFFFFFFFFu;
constexpr uint32_t kHelpTextFlags = plat::kTextLeft | plat::kTextSingleLine | plat::kTextNoPrefix;

// Copies at most nSize - 1 bytes, cut back to a character boundary.
void CopyHelpText(char* pszOut, int nSize, const char* pszText) {
    // The scan ends at nSize, which is enough to see that a text is too long. With room for 8
    // bytes a longer text is cut to 7, or to 6 if the cut would split a two-byte character.
    int n = static_cast<int>(::strnlen(pszText, static_cast<size_t>(nSize)));
    if (n > nSize - 1) {
        n = nSize - 1;
        if (!IsDbcsCharBoundary(pszText, n))
            --n;
    }
    std::memcpy(pszOut, pszText, static_cast<size_t>(n));
    pszOut[n] = '\0';
}

// The control a hovered control stands for: several controls of the chat
// window and the main bar share one entry.
int HelpAlias(int nWindow, int nControl) {
    if (nWindow == 4)
        return nControl == 4 ? 3 : nControl;
    if (nWindow != 5)
        return nControl;
    if (nControl >= 5 && nControl <= 9)
        return 1;
    if (nControl >= 10 && nControl <= 14)
        return 3;
    switch (nControl) {
    case 21:
        return 20;
    case 23:
        return 22;
    case 52:
        return 46;
    case 53:
        return 47;
    case 54:
        return 48;
    case 55:
        return 49;
    default:
        return nControl;
    }
}

} // namespace

namespace helptext {

// Looks one byte past the width to tell a text that fits from one that must be cut. A cut through
// a two-byte character moves back by one, so the whole character goes to the next line.
int LineLength(const char* p, int nWidth) {
    const int n = static_cast<int>(::strnlen(p, static_cast<size_t>(nWidth) + 1));
    if (n <= nWidth)
        return n;
    return IsDbcsCharBoundary(p, nWidth) ? nWidth : nWidth - 1;
}

} // namespace helptext

CControlHelp::CControlHelp() {
    Reset();
}

CControlHelp::~CControlHelp() {
    Reset();
}

void CControlHelp::Reset() {
    m_bLoaded = 0;
    m_nCurrent = -1;
    for (HelpEntry& e : m_Entries)
        e = HelpEntry();
    m_fX = m_fY = m_fWidth = m_fHeight = 0.0f;
    m_dwHoverStart = 0;
    m_dwHoverCopy = 0;
    m_nHoverWindow = -1;
    m_nHoverControl = -1;
}

// The interface manager owns the texture, so the pointer is fetched anew for each use and not
// kept.
plat::GfxTexture* CControlHelp::Texture() {
    return g_InterfaceManager.m_pExplanTexture.get();
}

bool CControlHelp::Load() {
    if (m_bLoaded != 0)
        return true;
    // If the texture is missing afterwards, m_bLoaded stays 0 and the next call reads the file
    // again over the same entries.
    if (!ReadEntries())
        return false;
    // The picture is the interface's, loaded with its set-up.
    if (Texture() == nullptr)
        return false;
    m_bLoaded = 1;
    return true;
}

bool CControlHelp::ReadEntries() {
    CPackFile* pFile = g_FileManager.OpenDataFile("Interface\\ItfExplan.dat");
    if (pFile == nullptr)
        return false;
    ReadFile(*pFile);
    g_FileManager.CloseDataFile(pFile);
    return true;
}

// An entry is spread over lines of its own for "menu", "title" and "info". The info line closes
// it, so it must come last; anything after it belongs to the next entry. Reading stops when the
// table is full.
void CControlHelp::ReadFile(CPackFile& file) {
    char line[kInfoSize + 1];
    int n = 0;
    while (n < kEntries && file.ReadLine(line, kInfoSize - 1) != nullptr) {
        if (line[0] == '/' && line[1] == '/')
            continue;
        char* save = nullptr;
        // Only tabs and line ends separate, so titles and infos may contain spaces, while a tab
        // inside a text would end it.
        const char* keyword = ::strtok_r(line, "\r\t\n", &save);
        if (keyword == nullptr)
            continue;
        HelpEntry& e = m_Entries[n];
        if (std::strcmp(keyword, "menu") == 0) {
            const char* pszWindow = ::strtok_r(nullptr, "\r\t\n", &save);
            const char* pszControl = ::strtok_r(nullptr, "\r\t\n", &save);
            // Without both numbers the entry matches no control.
            e.nWindow = pszWindow != nullptr && pszControl != nullptr ? std::atoi(pszWindow) : -1;
            e.nControl = pszWindow != nullptr && pszControl != nullptr ? std::atoi(pszControl) : -1;
        } else if (std::strcmp(keyword, "title") == 0) {
            const char* pszText = ::strtok_r(nullptr, "\r\t\n", &save);
            CopyHelpText(e.szTitle, kTitleSize, pszText != nullptr ? pszText : "");
        } else if (std::strcmp(keyword, "info") == 0) {
            const char* pszText = ::strtok_r(nullptr, "\r\t\n", &save);
            CopyHelpText(e.szInfo, kInfoSize, pszText != nullptr ? pszText : "");
            ++n;
        }
    }
}

// Returns the index of the entry to show, or -1. It is meant to be called again while the mouse
// rests on a control, as the first call for a control only notes it.
int CControlHelp::OnHover(int nWindow, int nControl) {
    if (nWindow == -1 || nControl == -1) {
        ClearHover();
        return -1;
    }
    // Mapped before the comparison, so moving from control 7 to 8 of window 5, both standing for
    // 1, does not start the hover again.
    nControl = HelpAlias(nWindow, nControl);
    const uint32_t dwNow = g_dwFrameTime;
    if (nWindow != m_nHoverWindow || nControl != m_nHoverControl) {
        // Dropping the entry here also lets Render clear the old position, so the box is placed
        // anew for the next control.
        m_nCurrent = -1;
        m_nHoverWindow = nWindow;
        m_nHoverControl = nControl;
        m_dwHoverStart = dwNow;
        return -1;
    }
    m_dwHoverCopy = m_dwHoverStart;
    // Still the frame in which the hover began, so nothing is shown yet.
    if (m_dwHoverCopy == dwNow)
        return -1;
    for (int i = 0; i < kEntries; ++i) {
        if (m_Entries[i].nWindow == nWindow && m_Entries[i].nControl == nControl) {
            m_nCurrent = i;
            CalcSize(i);
            return i;
        }
    }
    m_nCurrent = -1;
    return -1;
}

// Estimates the box from byte counts, 6 pixels each plus 20. A title of 10 bytes without info
// gives 80 by 32. Info longer than one line gets a fixed width and 14 pixels per full line: one
// byte over a line gives 14 + 44 = 58 high.
void CControlHelp::CalcSize(int nEntry) {
    if (nEntry < 0 || nEntry >= kEntries)
        return;
    const HelpEntry& e = m_Entries[nEntry];
    const int nInfo = static_cast<int>(std::strlen(e.szInfo));
    const int nTitle = static_cast<int>(std::strlen(e.szTitle));
    if (nInfo == 0) {
        m_fWidth = static_cast<float>(6 * nTitle + 20);
        m_fHeight = 32.0f;
    } else if (nInfo > kInfoLineBytes) {
        m_fWidth = 200.0f;
        m_fHeight = static_cast<float>(14 * (nInfo / kInfoLineBytes) + 44);
    } else {
        m_fWidth = static_cast<float>(6 * nInfo + 20);
        m_fHeight = 46.0f;
    }
}

void CControlHelp::ClearHover() {
    m_nCurrent = -1;
    m_dwHoverCopy = 0;
    m_nHoverWindow = -1;
    m_nHoverControl = -1;
}

void CControlHelp::Render(plat::GfxSprite* pSprite, plat::GfxFont* pFont) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld || m_bLoaded == 0 || pSprite == nullptr ||
        pFont == nullptr)
        return;
    if (m_nCurrent < 0 || m_nCurrent >= kEntries) {
        m_fX = m_fY = 0.0f;
        return;
    }
    plat::GfxTexture* pTexture = Texture();
    if (pTexture == nullptr)
        return;
    // Placed once per showing, so the box stays put while the mouse moves within the control.
    if (m_fX == 0.0f && m_fY == 0.0f) {
        int mx = 0, my = 0;
        g_Input.GetCursorPos(mx, my);
        const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
        const float fx = static_cast<float>(mx), fy = static_cast<float>(my);
        // Near the right or bottom edge the box flips to the other side of the mouse. On a screen
        // 800 wide, a box of 200 at x = 600 needs 830 and so starts at 400.
        m_fX = static_cast<float>(screen.nWidth) < fx + m_fWidth + 30.0f ? fx - m_fWidth : fx;
        m_fY =
            static_cast<float>(screen.nHeight) < fy + m_fHeight + 30.0f ? fy - m_fHeight - 10.0f : fy + 30.0f;
    }
    // The texture's shape as a shadow; the rectangle kept inside the texture.
    const plat::GfxRect source{0, 0, std::min(static_cast<int>(m_fWidth), pTexture->Width()),
                               std::min(static_cast<int>(m_fHeight), pTexture->Height())};
    const plat::GfxVec2 at{m_fX, m_fY};
    pSprite->Begin();
    pSprite->Draw(pTexture, &source, nullptr, nullptr, 0.0f, &at, kHelpShadow);
    pSprite->End();

    const HelpEntry& e = m_Entries[m_nCurrent];
    const int x = static_cast<int>(m_fX), y = static_cast<int>(m_fY), w = static_cast<int>(m_fWidth);
    pFont->Begin();
    pFont->DrawText(e.szTitle, {x + 10, y + 10, x + 10 + w, y + 22}, kHelpTextFlags, kHelpTitle);
    DrawInfo(*pFont, e.szInfo);
    pFont->End();
}

// Draws the info in pieces of at most kInfoLineBytes, 14 pixels apart like the lines counted in
// CalcSize. Text beyond kMaxInfoLines is not shown.
void CControlHelp::DrawInfo(plat::GfxFont& font, const char* pszInfo) const {
    const int x = static_cast<int>(m_fX), y = static_cast<int>(m_fY), w = static_cast<int>(m_fWidth);
    const char* p = pszInfo;
    for (int i = 0; i < kMaxInfoLines && *p != '\0'; ++i) {
        p = helptext::LineStart(p);
        const int n = helptext::LineLength(p, kInfoLineBytes);
        if (n <= 0)
            break;
        font.DrawText(std::string_view(p, static_cast<size_t>(n)),
                      {x + 10, y + 24 + 14 * i, x + 10 + w, y + 36 + 14 * i}, kHelpTextFlags, kHelpInfo);
        p += n;
    }
}
