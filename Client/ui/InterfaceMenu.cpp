/*
 * Loads an interface window from its menu file and finds the control under a point. Create sets
 * the folder names, and LoadMenuFile picks the file and the screen. LoadMenuImage then checks the
 * counts, takes the textures, copies the controls and passes them through ScreenLayout;
 * ApplyFixUps comes last because it overrides what the file and the layout set. Windows reach a
 * partner's first texture through g_InterfaceManager, so load order decides which one reads it.
 * HitTest recomputes the screen rectangles itself, so a moved control needs no separate update
 * before it.
 */
#include "ui/InterfaceMenu.h"

#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/CountFits.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// With both edges held to this range a height is at most 2097152, so the drawing code's h * 88
// peaks at 184549376 and fits an int.
constexpr int32_t kMaxSourceCoord = 1 << 20;

// Copies the bytes instead of casting the pointer, so p needs no alignment; the value is taken in
// the machine's own byte order.
int32_t ReadInt32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The body model of the character chosen on the character-select screen;
// -1 when none is chosen.
int SelectedBodyModel() {
    const int slot = g_InterfaceManager.m_nSelectedSlot;
    return slot >= 0 && slot < 3 ? g_Pc.m_SelectBodyModel[slot] : -1;
}

} // namespace

// Constant-initialised, so flags inside other global objects can bump it before main starts.
std::atomic<uint64_t> ShownFlag::s_changes{0};

CInterfaceMenu::CInterfaceMenu() = default;

int CInterfaceMenu::Create(const char* /*pszFolder*/, int nWindow) {
    if (nWindow == 41 || nWindow == 44)
        return 0;
    // Both folders must be set before LoadMenuFile, which builds its path from m_szMenuDir and
    // leads to the texture loads that use m_szTexDir.
    std::snprintf(m_szTexDir, sizeof(m_szTexDir), "%s", "interface\\tex\\");
    std::snprintf(m_szMenuDir, sizeof(m_szMenuDir), "%s", "interface\\");
    LoadMenuFile(nWindow);
    return 0;
}

void CInterfaceMenu::LoadMenuFile(int nWindow) {
    char szPath[300];
    // Only window 6 depends on the chosen character: models 3 and 4 read "6_d.menu", while any
    // other model, or no choice, reads "6.menu".
    const int model = nWindow == 6 ? SelectedBodyModel() : -1;
    std::snprintf(szPath, sizeof(szPath), model == 3 || model == 4 ? "%s%d_d.menu" : "%s%d.menu", m_szMenuDir,
                  nWindow);
    CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
    if (pFile == nullptr)
        return;
    MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
    screen.bLaunchFlag = g_App.m_bAutoLogin;
    // Null data is passed with size 0, so LoadMenuImage rejects it through the same path as a file
    // that is too short.
    LoadMenuImage(nWindow, pFile->m_pData,
                  pFile->m_pData != nullptr ? static_cast<size_t>(pFile->m_nSize) : 0, screen);
    // The file can be closed here because names and controls were copied out of its data.
    g_FileManager.CloseDataFile(pFile);
}

// Asks the partners in the order MenuTexturePartners gives and shares the first texture found.
// False means that no partner holds one yet, so the caller loads its own.
bool CInterfaceMenu::TakePartnerTexture(int nWindow) {
    int partners[2];
    const int n = MenuTexturePartners(nWindow, partners);
    for (int i = 0; i < n; ++i) {
        const CMenuTexture& other = g_InterfaceManager.m_pInterfaceMenu[partners[i]].m_Textures[0];
        if (other.m_pTexture) {
            m_Textures[0].Share(other);
            return true;
        }
    }
    return false;
}

bool CInterfaceMenu::LoadMenuImage(int nWindow, const uint8_t* pData, size_t nSize,
                                   const MenuScreen& screen) {
    // The counts are checked against the image before anything is taken:
    // at most two textures are kept and 256 controls read; further texture
    // entries are passed over so that the controls are found where the file
    // has them.
    const int32_t nFileTextures = nSize >= 8 ? ReadInt32(pData) : 0;
    const int32_t nFileControls = nSize >= 8 ? ReadInt32(pData + 4) : 0;
    // A negative texture count is taken as 0. The full count, not the kept one, sets where the
    // controls begin: 3 entries put them at 8 + 3 * 192 = 584, although only two textures are
    // kept.
    const int64_t nEntries = std::max<int32_t>(nFileTextures, 0);
    const int nTextures = static_cast<int>(std::min<int64_t>(nEntries, kMaxTextures));
    const int nControls = std::clamp<int32_t>(nFileControls, 0, kMaxControls);
    // Each count is bounded by the bytes left before it is multiplied.
    const uint64_t nLeft = nSize >= 8 ? nSize - 8 : 0;
    // The order matters: the second test subtracts the size of the texture entries from nLeft,
    // which cannot wrap below zero once the first test has passed.
    const bool bFits = plat::CountFits(uint64_t(nEntries), kTextureEntrySize, nLeft) &&
                       plat::CountFits(uint64_t(nControls), sizeof(MenuControl),
                                       nLeft - uint64_t(nEntries) * kTextureEntrySize);
    const int64_t nControlStart = bFits ? 8 + nEntries * kTextureEntrySize : 0;
    // No member has been written up to this point, which is what lets a rejected image leave the
    // window unchanged.
    if (pData == nullptr || nSize < 8 || !bFits) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("interface\\%d.menu: %zu bytes, too short for %d textures and %d controls", nWindow,
                       nSize, nFileTextures, nFileControls);
        return false;
    }
    if (nWindow == 6)
        m_bShown = 0;
    m_nTextureCount = static_cast<uint32_t>(nTextures);
    m_nControlCount = static_cast<uint32_t>(nControls);

    // Partner windows share texture 0: the first one loaded reads it.
    const bool bShared = nWindow != 5 && TakePartnerTexture(nWindow);
    // Window 5 keeps a texture it already holds and asks its partners only when it has none; other
    // windows ask on every load.
    if (nWindow == 5 && !m_Textures[0].m_pTexture)
        TakePartnerTexture(nWindow);
    for (int i = 0; i < nTextures; ++i) {
        CMenuTexture& tex = m_Textures[i];
        // The name sits 128 bytes into its entry, so the second one starts at 8 + 192 + 128 = 328.
        // The terminator is forced because the file's bytes need not contain one.
        std::memcpy(tex.m_szName, pData + 8 + i * kTextureEntrySize + kTextureEntrySkip,
                    CMenuTexture::kNameSize);
        tex.m_szName[CMenuTexture::kNameSize - 1] = '\0';
        // Textures already held are kept, so loading a window again refreshes its controls without
        // reading those textures again.
        if ((i == 0 && bShared) || tex.m_pTexture)
            continue;
        char szPath[sizeof(m_szTexDir) + CMenuTexture::kNameSize];
        std::snprintf(szPath, sizeof(szPath), "%s%s", m_szTexDir, tex.m_szName);
        tex.Load(szPath);
    }

    for (int i = 0; i < nControls; ++i) {
        // The copy overwrites the whole control, so ScreenLayout starts from the file's position
        // again and repeated loads do not add up their moves. The step of 128 must agree with
        // sizeof(MenuControl), which the size check above uses.
        std::memcpy(&m_Controls[i], pData + nControlStart + int64_t{i} * 128, sizeof(MenuControl));
        // No texture is a million pixels wide: larger source coordinates are
        // clamped so that the drawing rules' row and gauge sums stay in range.
        for (int32_t& v : m_Controls[i].m_rcSource)
            v = std::clamp(v, -kMaxSourceCoord, kMaxSourceCoord);
        ScreenLayout(nWindow, i, m_Controls[i], screen);
    }
    ApplyFixUps(nWindow, screen);
    return true;
}

// The fixed indices stay inside the 256-entry array even when the file holds fewer controls. For
// window 5, modes 2 and up hide controls 46 to 49 and smaller modes hide 52 to 55.
void CInterfaceMenu::ApplyFixUps(int nWindow, const MenuScreen& screen) {
    if (nWindow == 5) {
        if (screen.nSize < 2)
            m_Controls[72].m_bLayoutHidden = 1;
        m_Controls[72].m_bHidden = 1;
        if (screen.nSize < 4)
            m_Controls[75].m_bLayoutHidden = m_Controls[76].m_bLayoutHidden = 1;
        // One set of four bar buttons per layout.
        for (int i = 0; i < 4; ++i)
            m_Controls[(screen.nSize >= 2 ? 46 : 52) + i].m_bLayoutHidden = 1;
        m_Controls[64].m_bHidden = 1;
        m_Controls[60].m_bLayoutHidden = 1;
        // Reads control 51 after layout, so this must follow the loop that places the controls:
        // with 51 at x 700, control 58 goes to 693.
        if (screen.bLaunchFlag == 1) {
            m_Controls[50].m_bLayoutHidden = 1;
            m_Controls[58].m_fX = m_Controls[51].m_fX - 7.0f;
        }
    } else if (nWindow == 4) {
        for (int i = 10; i <= 15; ++i)
            m_Controls[i].m_nPressed = 1;
    }
}

// Gives the rectangle without the window offsets, which HitTest adds itself. For x 100.7, a source
// width of 50 and scale 1.28, left is 100 and right is 164.
void CInterfaceMenu::CalcControlRect(int nControl) {
    MenuControl* c = Control(nControl);
    if (c == nullptr)
        return;
    // The source rectangle comes from the file: its extents are taken in 64 bits.
    const float w = static_cast<float>(int64_t{c->m_rcSource[2]} - c->m_rcSource[0]);
    const float h = static_cast<float>(int64_t{c->m_rcSource[3]} - c->m_rcSource[1]);
    // Truncation toward zero; values beyond the int range are clamped.
    auto trunc = [](float f) {
        // Converting a non-finite or out-of-range float to an integer is undefined, so such values
        // become 0 or are held to the limits first.
        return std::isfinite(f) ? static_cast<int32_t>(std::clamp(f, -2.0e9f, 2.0e9f)) : 0;
    };
    c->m_rcScreen[0] = trunc(c->m_fX);
    c->m_rcScreen[1] = trunc(c->m_fY);
    c->m_rcScreen[2] = trunc(c->m_fX + w * c->m_fScaleX);
    c->m_rcScreen[3] = trunc(c->m_fY + h * c->m_fScaleY);
}

// The extent is width plus height, not area: a 40 by 20 control has 60. It reads m_rcScreen, so
// CalcControlRect must run first.
void CInterfaceMenu::CalcControlExtent(int nControl) {
    MenuControl* c = Control(nControl);
    if (c == nullptr)
        return;
    const int64_t extent = int64_t{c->m_rcScreen[2]} - c->m_rcScreen[0] + c->m_rcScreen[3] - c->m_rcScreen[1];
    c->m_nExtent = static_cast<int32_t>(std::clamp<int64_t>(extent, INT32_MIN, INT32_MAX));
}

// The entries for windows 8, 14, 17 and 19 match those in TabHintHidden of the drawing code, so
// the two lists need to be kept in step.
bool CInterfaceMenu::IsNeverHovered(int nWindow, int nControl) {
    switch (nWindow) {
    case 5:
        return nControl == 4 || nControl == 19 || nControl == 61 || nControl == 62;
    case 8:
        return nControl == 10;
    case 14:
        return nControl == 74;
    case 17:
        return nControl == 17;
    case 19:
        return nControl == 14;
    case 26:
        return nControl == 2 || nControl == 4 || nControl == 6 || nControl == 8 || nControl == 10;
    default:
        return false;
    }
}

// Refreshes m_rcScreen and m_nExtent of hidden controls too, before they are left out.
int CInterfaceMenu::HitTest(int x, int y, int nWindow) {
    int best = -1;
    m_nHitExtent = 10000;
    const int n = static_cast<int>(std::min<uint32_t>(m_nControlCount, kMaxControls));
    for (int i = 0; i < n; ++i) {
        CalcControlRect(i);
        CalcControlExtent(i);
        const MenuControl& c = m_Controls[i];
        if (!c.IsVisible() || IsNeverHovered(nWindow, i))
            continue;
        // Summed in 64 bits, since a rectangle edge near the clamp limit plus an offset could
        // overflow an int.
        const int64_t left = int64_t{c.m_rcScreen[0]} + m_nOffsetX,
                      right = int64_t{c.m_rcScreen[2]} + m_nOffsetX;
        const int64_t top = int64_t{c.m_rcScreen[1]} + m_nOffsetY,
                      bottom = int64_t{c.m_rcScreen[3]} + m_nOffsetY;
        // A button of 30 by 30 (60) wins over the 200 by 100 frame (300) around it. On equal
        // extents the lower index stays, and a control of extent 10000 or more is never hit.
        if (x >= left && x < right && y >= top && y < bottom && c.m_nExtent < m_nHitExtent) {
            m_nHitExtent = c.m_nExtent;
            best = i;
        }
    }
    return best;
}
