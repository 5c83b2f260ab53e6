// The NPC service menu: the server's answer to a service request, the list
// of destinations in the conversation window or their markers on the area
// map, choosing one, and its end.
#include "app/DebugConsole.h"
#include "app/InputManager.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/TeleportList.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMenuWhite = 0xffffffffu;
constexpr uint32_t kMenuRed = 0xffff0000u;
// Colours are alpha, red, green, blue: this is black at alpha 0xb4, about 70 percent, so the map
// stays faintly visible behind a label.
constexpr uint32_t kLabelTint = 0xb4000000u;
constexpr uint32_t kLabelText = 0xffffff14u;
constexpr int kMapWindow = 13;

bool IsServiceAnyOf(int n, std::initializer_list<int> values) {
    for (int v : values)
        if (v == n)
            return true;
    return false;
}

// Null for a kind outside the table, which includes the -1 that EndService leaves in
// m_nServiceKind. Callers test for it before they index g_TeleportTable.
const TeleportDestinations* ServiceSet(int nKind) {
    return nKind >= 0 && nKind < CTeleportList::kSetCount ? &g_TeleportTable[nKind] : nullptr;
}

// The screen rectangle of destination line i of the list.
plat::GfxRect LineRect(float x, float y, int i) {
    const bool bRight = i >= 6;
    const float r = bRight ? 15.0f * static_cast<float>(i) - 90.0f : 15.0f * static_cast<float>(i);
    const float left = x + (bRight ? 266.0f : 10.0f);
    return {static_cast<int32_t>(left), static_cast<int32_t>(y + 154.0f + r),
            static_cast<int32_t>(left + 230.0f), static_cast<int32_t>(y + 169.0f + r)};
}

bool Inside(const plat::GfxRect& rc, int mx, int my) {
    return mx >= rc.left && mx < rc.right && my >= rc.top && my < rc.bottom;
}

// The portrait of the service NPC kind, -1 none.
int ServicePortrait(int nKind) {
    // The number combines sheet and place for RenderServiceList: the quotient by 5 picks the sheet
    // and the remainder the picture on it.
    if (IsServiceAnyOf(nKind, {55, 63, 64, 65, 66, 67, 68, 184, 236, 241, 243, 244, 274, 340, 343, 357}))
        return 4;
    if (IsServiceAnyOf(nKind, {216, 335, 356, 359, 487, 491}))
        return 36;
    if (IsServiceAnyOf(nKind, {217, 337, 488}))
        return 37;
    if (IsServiceAnyOf(nKind, {218, 338, 489}))
        return 35;
    if (IsServiceAnyOf(nKind, {219, 339, 490}))
        return 38;
    if (IsServiceAnyOf(nKind, {303, 312, 313, 314, 341, 342}))
        return 55;
    if (nKind == 575)
        return 79;
    if (nKind == 586)
        return 80;
    return -1;
}

// The control of the first entry of the whole table on the current map, -1
// none.
int FirstControlOnMap() {
    // Sets are searched in table order and the first match wins. The loop stops at kMaxEntries
    // even if byCount is larger, so it cannot run past the entries.
    for (const TeleportDestinations& set : g_TeleportTable)
        for (int i = 0; i < set.byCount && i < TeleportDestinations::kMaxEntries; ++i)
            if (set.Entries[i].nMap == g_Map.m_nRequestedMap)
                return set.Entries[i].byControl;
    return -1;
}

// The own-place control of a map kind, -1 none.
int OwnPlaceControl(int nKind) {
    // The controls here are the even, normal halves of marker pairs, ready to be passed to
    // HighlightMarker. A kind without a row, other than 11, has no own place.
    static constexpr struct {
        int8_t kind;
        int8_t control;
    } kPlaces[] = {{0, 2},  {12, 2}, {14, 2}, {1, 4},   {2, 16}, {3, 10},  {4, 22},  {5, 8},  {6, 20},
                   {7, 32}, {8, 30}, {9, 36}, {10, 42}, {13, 6}, {15, 12}, {16, 14}, {22, 18}};
    for (const auto& p : kPlaces)
        if (p.kind == nKind)
            return p.control;
    // Kind 11 has no fixed place: it is control 28 on map 18 and otherwise depends on the table
    // entries for the current map.
    if (nKind != 11)
        return -1;
    if (g_Map.m_nRequestedMap == 18)
        return 28;
    return FirstControlOnMap();
}

// Hides normal marker n and shows its highlighted partner; markers outside
// the window's controls are skipped.
void HighlightMarker(CInterfaceMenu& menu, int n) {
    // Markers come in pairs, the normal one at n and the highlighted one at n + 1, so control 10
    // is hidden and 11 shown. Both must fit the window's count and the limit of 256, hence the
    // test on n + 1. The -1 of the lookups above is also dropped here.
    if (n < 0 || n + 1 >= static_cast<int>(menu.m_nControlCount) || n + 1 >= 256)
        return;
    menu.m_Controls[n].m_bLayoutHidden = 1;
    menu.m_Controls[n + 1].m_bLayoutHidden = 0;
}

// The price line of a marker: the first "%d" of the format replaced by the
// price, everything else as written (the format comes from a data file).
std::string FormatPrice(const char* pszFormat, int nPrice) {
    std::string out(pszFormat);
    // A plain search instead of printf, so any other percent sequence in the text cannot ask for
    // arguments that were not passed. "Fee %d" with 500 becomes "Fee 500", and a text without "%d"
    // comes back unchanged.
    const size_t pos = out.find("%d");
    if (pos != std::string::npos)
        out.replace(pos, 2, std::to_string(nPrice));
    return out;
}

} // namespace

// Result 0 opens the shop for byKind, result 1 starts a service menu, and other results are
// ignored. The shop branch touches no service state; the menu branch sets the state that the
// hover, choice and render methods work from.
void CNpcTalkWindow::OnSM_272(uint8_t byResult, uint8_t byKind) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (byResult == 0) {
        if (!ui.IsWindowShown(6))
            ui.OpenWindow(6);
        ui.FillNpcShopGrid(byKind);
        ui.OpenWindow(9);
        return;
    }
    if (byResult != 1)
        return;
    // byKind comes from the message and is used as a table index below, so it must be checked
    // before any state changes. Being unsigned, it needs no lower bound.
    if (byKind >= CTeleportList::kSetCount) {
        g_DebugConsole.Log("\n SM_272 : service kind(%d) ignored", byKind);
        return;
    }
    m_bServiceOpen = 1;
    m_nServiceKind = byKind;
    g_Map.m_nHoveredNpc = -1;
    m_bServiceCloseHover = 0;
    g_DebugConsole.Log("\n NpcTalk : service kind(%d)", byKind);
    // List kinds are drawn inside the conversation window by RenderServiceList. The rest of the
    // method prepares the area map for the other kinds.
    if (IsListKind(byKind))
        return;
    ui.OpenWindow(kMapWindow);
    CInterfaceMenu& menu = *ui.Menu(kMapWindow);
    // Hides the highlighted halves, the odd controls from 3 up, so that only markers of this
    // service light up afterwards. The last five controls are left alone: with 50 controls the
    // loop covers 3 to 43. It must run before the HighlightMarker calls, or it would hide what
    // they show.
    for (int n = 3; n <= static_cast<int>(menu.m_nControlCount) - 6 && n < 256; n += 2)
        menu.m_Controls[n].m_bLayoutHidden = 1;
    const TeleportDestinations& set = g_TeleportTable[byKind];
    for (int i = 0; i < set.byCount && i < TeleportDestinations::kMaxEntries; ++i)
        HighlightMarker(menu, set.Entries[i].byControl);
    HighlightMarker(menu, OwnPlaceControl(byKind));
    // Kind 11 also marks the first entry on the current map (on map 18 too).
    if (byKind == 11)
        HighlightMarker(menu, FirstControlOnMap());
}

// Clears the service state and undoes the marker changes on the area map. With the open flag at 0
// RenderServiceMenu returns early and no longer highlights markers, so the reset at the end lasts.
void CNpcTalkWindow::EndService() {
    m_bServiceOpen = 0;
    m_nServiceKind = -1;
    m_nServiceHover = -1;
    m_bServiceCloseHover = 0;
    m_wServiceNpcKind = 0;
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& mail = *ui.Menu(49);
    const int nFirst = ui.m_nMailFirstRow;
    for (int n = nFirst; n <= nFirst + 9; ++n) {
        // Row numbers below the entry count keep their controls as they are. A number past it has
        // two controls hidden, for example 17 and 18 for row 2.
        if (n < ui.m_ListWindows.nEntryCount)
            continue;
        for (int c : {9 + 4 * n, 10 + 4 * n})
            if (c >= 0 && c < static_cast<int>(mail.m_nControlCount) && c < 256)
                mail.m_Controls[c].m_bHidden = 1;
    }
    // This clears the flag on both halves of each pair. OnSM_272 hides the highlighted halves
    // again when the next map service starts.
    for (MenuControl& control : ui.Menu(kMapWindow)->m_Controls)
        control.m_bLayoutHidden = 0;
}

// Recomputes both hover fields from the cursor, and ChooseServiceLine and the list drawing then
// rely on them, so it has to run before a choice is handled. It returns true only over a
// destination line; hovering the close line sets its flag but still returns false.
bool CNpcTalkWindow::UpdateServiceHover() {
    if (m_bServiceOpen == 0)
        return false;
    int mx = 0, my = 0;
    g_Input.GetCursorPos(mx, my);
    const float x = m_fX, y = m_fY;
    // Must stay equal to the close rectangle in RenderServiceList. Its top, y + 244, is where the
    // six left lines end: 154 + 6 * 15.
    const plat::GfxRect close{static_cast<int32_t>(x + 10.0f), static_cast<int32_t>(y + 244.0f),
                              static_cast<int32_t>(x + 240.0f), static_cast<int32_t>(y + 259.0f)};
    m_bServiceCloseHover = Inside(close, mx, my) ? 1 : 0;
    // Reset before the early return, so that a line from an earlier call is not left selected.
    m_nServiceHover = -1;
    const TeleportDestinations* pSet = ServiceSet(m_nServiceKind);
    if (pSet == nullptr || !IsListKind(m_nServiceKind))
        return false;
    for (int i = 0; i < pSet->byCount && i < TeleportDestinations::kMaxEntries; ++i) {
        if (Inside(LineRect(x, y, i), mx, my)) {
            m_nServiceHover = i;
            return true;
        }
    }
    return false;
}

// Acts on the hover state of the last UpdateServiceHover. It returns false when no service is open
// or no valid line is hovered, and true otherwise; for kinds shown on the map it returns true
// without doing anything.
bool CNpcTalkWindow::ChooseServiceLine() {
    if (m_bServiceOpen == 0)
        return false;
    const bool bList = IsListKind(m_nServiceKind);
    // Tested before the state flag below, so the list can be closed even while that flag blocks a
    // teleport.
    if (m_bServiceCloseHover != 0 && bList) {
        EndService();
        return true;
    }
    if (!bList)
        return true;
    const TeleportDestinations* pSet = ServiceSet(m_nServiceKind);
    if (pSet == nullptr || m_nServiceHover < 0 || m_nServiceHover >= pSet->byCount)
        return false;
    // With this flag set the player gets a message instead of a request, and the list stays open.
    if (g_Pc.m_MyCharacter.HasStateFlag(5)) {
        g_InterfaceManager.ShowSystemMessage(116);
        return true;
    }
    // The line number is the entry's index within its set, so the order of the table is part of
    // the request. The service is not ended here.
    g_Session.SendTeleport(static_cast<uint8_t>(m_nServiceKind), static_cast<uint8_t>(m_nServiceHover),
                           g_nLastServiceNpcId);
    return true;
}

// Draws an open service in the form its kind needs. The checks here guarantee the sprite, the font
// and a valid table index to the two methods it calls, which do not test them again. The markers
// are highlighted before the sprite and font are checked, so that part does not depend on them.
void CNpcTalkWindow::RenderServiceMenu(plat::GfxTexture* pLabelTexture) {
    if (m_bServiceOpen == 0 || ServiceSet(m_nServiceKind) == nullptr)
        return;
    if (!IsListKind(m_nServiceKind)) {
        // The destinations stay marked while the service is open.
        CInterfaceMenu& menu = *g_InterfaceManager.Menu(kMapWindow);
        const TeleportDestinations& set = g_TeleportTable[m_nServiceKind];
        for (int i = 0; i < set.byCount && i < TeleportDestinations::kMaxEntries; ++i)
            HighlightMarker(menu, set.Entries[i].byControl);
    }
    if (!m_pSprite || !m_pFont)
        return;
    if (IsListKind(m_nServiceKind))
        RenderServiceList(m_fX, m_fY);
    else
        RenderServiceMarkers(pLabelTexture);
}

void CNpcTalkWindow::RenderServiceList(float x, float y) {
    m_pSprite->Begin();
    const int nPortrait = ServicePortrait(m_wServiceNpcKind);
    // The sign is tested before the division because -1 / 5 is 0 and would select the first sheet.
    if (plat::GfxTexture* pSheet = nPortrait >= 0 ? PortraitTexture(nPortrait / 5) : nullptr) {
        // A sheet holds five pictures of 256 by 192 stacked downwards. Portrait 36 is on sheet 7
        // with c = 1, so its rows run from 192 to 384.
        const int c = nPortrait % 5;
        const plat::GfxRect source{0, 192 * c, 256, 192 * c + 192};
        const plat::GfxVec2 at{x, y - 65.0f};
        m_pSprite->Draw(pSheet, &source, nullptr, nullptr, 0.0f, &at, kMenuWhite);
    }
    DrawFrame(x, y);
    m_pSprite->End();
    DrawNamePlate(x, y);

    const TeleportDestinations& set = g_TeleportTable[m_nServiceKind];
    const char* pszUnit = g_InterfaceManager.GetInterfaceText(0, 22);
    constexpr uint32_t kLine = plat::kTextLeft | plat::kTextSingleLine | plat::kTextNoPrefix;
    for (int i = 0; i < set.byCount && i < TeleportDestinations::kMaxEntries; ++i) {
        const TeleportEntry& entry = set.Entries[i];
        const uint32_t dwColour = i == m_nServiceHover ? kMenuRed : kMenuWhite;
        const plat::GfxRect rect = LineRect(x, y, i);
        // The length is bounded by the field size, so a name that fills the field without a
        // terminator is not read past its end.
        m_pFont->DrawText(std::string_view(entry.szName, ::strnlen(entry.szName, sizeof(entry.szName))), rect,
                          kLine, dwColour);
        char szPrice[64];
        std::snprintf(szPrice, sizeof(szPrice), "%d %s", entry.nPrice, pszUnit);
        // The price column begins 150 pixels into the 230 pixel line, which leaves 80 for the
        // number and its unit.
        const plat::GfxRect price{rect.left + 150, rect.top, rect.right, rect.bottom};
        m_pFont->DrawText(szPrice, price, kLine, dwColour);
    }
    const plat::GfxRect close{static_cast<int32_t>(x + 10.0f), static_cast<int32_t>(y + 244.0f),
                              static_cast<int32_t>(x + 240.0f), static_cast<int32_t>(y + 259.0f)};
    m_pFont->DrawText(g_InterfaceManager.GetInterfaceText(0, 41), close, kLine,
                      m_bServiceCloseHover != 0 ? kMenuRed : kMenuWhite);
}

// Adds three things to the area map: names under the highlighted markers, the price of the marker
// under the cursor, and a blinking square at the own place. The caller must have checked the
// sprite, the font and the service kind.
void CNpcTalkWindow::RenderServiceMarkers(plat::GfxTexture* pLabelTexture) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& menu = *ui.Menu(kMapWindow);
    const TeleportDestinations& set = g_TeleportTable[m_nServiceKind];
    const int nControls = std::min<int>(static_cast<int>(menu.m_nControlCount), 256);
    const auto screenPos = [&menu](const MenuControl& c) {
        return plat::GfxVec2{c.m_fX + static_cast<float>(menu.m_nOffsetX),
                             c.m_fY + static_cast<float>(menu.m_nOffsetY)};
    };
    constexpr uint32_t kCentred =
        plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix;
    struct Label {
        plat::GfxRect rect;
        std::string text;
    };
    // Texts are collected during the sprite batch and drawn after End, so they come out on top of
    // their dark boxes.
    std::vector<Label> labels;
    m_pSprite->Begin();
    for (int i = 0; i < set.byCount && i < TeleportDestinations::kMaxEntries; ++i) {
        const TeleportEntry& entry = set.Entries[i];
        // The highlighted partner of the entry's control. A marker that is not visible gets no
        // name.
        const int n = entry.byControl + 1;
        if (n >= nControls || !menu.m_Controls[n].IsVisible())
            continue;
        const plat::GfxVec2 at = screenPos(menu.m_Controls[n]);
        const size_t nName = ::strnlen(entry.szName, sizeof(entry.szName));
        // The width is estimated at 7 pixels per byte of the name and centred on x + 16. Ten bytes
        // give a width of 70 and a box that starts at x - 19.
        const float w = 7.0f * static_cast<float>(nName);
        const plat::GfxVec2 box{at.x + 16.0f - w / 2.0f, at.y + 30.0f};
        if (pLabelTexture != nullptr) {
            // The scale is the label's size in pixels, so the box matches its text rectangle
            // exactly when the texture is a single pixel.
            const plat::GfxVec2 scale{w, 17.0f};
            m_pSprite->Draw(pLabelTexture, nullptr, &scale, nullptr, 0.0f, &box, kLabelTint);
        }
        labels.push_back({{static_cast<int32_t>(box.x), static_cast<int32_t>(box.y),
                           static_cast<int32_t>(box.x + w), static_cast<int32_t>(box.y + 17.0f)},
                          std::string(entry.szName, nName)});
    }
    int mx = 0, my = 0;
    g_Input.GetCursorPos(mx, my);
    // Marker pairs start at control 2. The edges of a control's rectangle, held as left, top,
    // right, bottom, do not count as inside.
    for (int n = 2; n < nControls; ++n) {
        const int32_t* rc = menu.m_Controls[n].m_rcScreen;
        if (!(mx > rc[0] && mx < rc[2] && my > rc[1] && my < rc[3]))
            continue;
        for (int i = 0; i < set.byCount && i < TeleportDestinations::kMaxEntries; ++i) {
            const TeleportEntry& entry = set.Entries[i];
            // The cursor may have hit either the normal or the highlighted half, and both belong
            // to the same entry.
            if (entry.byControl != n && entry.byControl + 1 != n)
                continue;
            const plat::GfxVec2 box{static_cast<float>(mx + 15), static_cast<float>(my - 25)};
            if (pLabelTexture != nullptr) {
                const plat::GfxVec2 scale{150.0f, 18.0f};
                m_pSprite->Draw(pLabelTexture, nullptr, &scale, nullptr, 0.0f, &box, kLabelTint);
            }
            labels.push_back({{mx + 15, my - 25, mx + 165, my - 7},
                              FormatPrice(ui.GetInterfaceText(2, 61), entry.nPrice)});
            break;
        }
        // Only the first control under the cursor is considered, so at most one price appears, and
        // none if that control belongs to no entry.
        break;
    }
    // This is -1 for a kind without an own place, and then nothing blinks. Otherwise the square is
    // drawn during the first 500 of every 1000 ticks.
    const int nOwn = OwnPlaceControl(m_nServiceKind);
    // TODO: the interface's marker texture; until it is loaded the own place
    // blinks as a square of the label texture.
    if (pLabelTexture != nullptr && nOwn >= 0 && nOwn < nControls && plat::TickCount() % 1000 < 500) {
        const plat::GfxVec2 at = screenPos(menu.m_Controls[nOwn]);
        const plat::GfxVec2 scale{32.0f, 32.0f};
        const plat::GfxVec2 centre{16.0f, 16.0f};
        const plat::GfxVec2 pos{at.x, at.y - 16.0f};
        m_pSprite->Draw(pLabelTexture, nullptr, &scale, &centre, 3.1f, &pos, 0xc8ffffffu);
    }
    m_pSprite->End();
    for (const Label& label : labels)
        m_pFont->DrawText(label.text, label.rect, kCentred, kLabelText);
}
