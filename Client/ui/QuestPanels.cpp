// The area map of a quest NPC's place and the two quest panels beside the
// minimap: the quest givers the level tips recommend, and the progress of
// the accepted quests.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/GameRules.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "net/DbcsText.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "ui/windows/ItemIndexRecord.h"
#include "world/Map.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr int kPanelQuestWindow = 19;
constexpr uint32_t kPanelWhite = 0xFFFFFFFFu;
constexpr uint32_t kPanelShadow = 0xFF000000u;
constexpr uint32_t kPanelHover = 0xFFCCCCCCu;
constexpr uint32_t kPanelFormat = plat::kTextLeft | plat::kTextSingleLine | plat::kTextNoPrefix;
constexpr int kPanelLineStep = 14;
constexpr int kHeadingGap = 3;
constexpr int kPanelCharWidth = 6;

// True while the guard of a click stamp holds (a stamp above 1 less than
// 200 ms old).
bool IsGuarded(uint32_t dwStamp, uint32_t dwNow) {
    // The whole-number division gives 1 at 199 ms, so the guard holds, and 2 at 200 ms, so it
    // ends. The unsigned difference stays right when the tick count wraps round.
    return dwStamp > 1 && (dwNow - dwStamp) / 100 < 2;
}

// The NPC's name (terminated) and level from the NPC table.
std::string NpcName(int nNpc) {
    // A code outside the table gives an empty name, so callers may pass -1. The length is bounded
    // because a name may fill its field without a terminator.
    if (nNpc < 0 || nNpc >= Player_Manager::kNpcModelCount)
        return {};
    const NpcAttr& a = g_Player_Manager.m_NpcAttr[nNpc];
    return std::string(a.szName, strnlen(a.szName, NpcAttr::kNameSize));
}

int NpcLevel(int nNpc) {
    return nNpc >= 0 && nNpc < Player_Manager::kNpcModelCount ? g_Player_Manager.m_NpcAttr[nNpc].level : 0;
}

std::string ItemName(int nItemCode) {
    const ItemIndexRecord* pRecord = g_InterfaceManager.FindItemIndex(nItemCode);
    if (pRecord == nullptr)
        return {};
    return std::string(pRecord->name, strnlen(pRecord->name, sizeof(pRecord->name)));
}

const char* Short(int n) {
    return g_InterfaceManager.GetInterfaceText(0, n);
}

const char* Long(int n) {
    return g_InterfaceManager.GetInterfaceText(2, n);
}

// The map the own character is on (the one asked for while it loads).
bool IsCurrentMap(int nMap) {
    return nMap == (g_Map.m_nLoadedMap >= 0 ? g_Map.m_nLoadedMap : g_Map.m_nRequestedMap);
}

// Whether the own job passes a level tip's job condition.
bool PassesJobCondition(int nKind, int nParameter) {
    const CInterfaceManager& ui = g_InterfaceManager;
    // Kind 1 tests the job class and kind 2 the exact job. Kind 3 ignores the parameter and takes
    // class 0 or 4; other kinds set no condition.
    switch (nKind) {
    case 1:
        return ui.IsJobClassMatch(nParameter);
    case 2:
        return g_Pc.m_MyEntry.nJob == nParameter;
    case 3:
        return ui.IsJobClassMatch(0) || ui.IsJobClassMatch(4);
    default:
        return true;
    }
}

// The level tips in use: up to 150 records, a minimum level below 1 ends them.
int LevelTipCount() {
    int n = 0;
    // The index is tested before the record is read, so a full table ends the loop without reading
    // past it.
    while (n < kLevelTipCount && g_LevelTips[n].nValues[0] >= 1)
        ++n;
    return n;
}

// A line of the form "fmt" with the strings and numbers the callers pass;
// the texts are arguments, never formats.
template <typename... Args> std::string Line(const char* pszFormat, Args... args) {
    // Texts longer than 255 bytes are cut. The arguments go straight to snprintf, so a std::string
    // must be passed through c_str() and each type must fit its format.
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), pszFormat, args...);
    return szLine;
}

// True while the left mouse button is down.
bool IsLeftDown() {
    return g_Input.m_pMouse && g_Input.m_pMouse->IsButtonDown(0);
}

bool MouseIn(int l, int t, int r, int b) {
    const auto& m = g_InterfaceManager.m_ptMouse;
    // The right and bottom edges are outside, so a point on the border of two lines belongs to the
    // lower one only.
    return m.x >= l && m.x < r && m.y >= t && m.y < b;
}

int TextWidth(const char* psz) {
    // Estimated from the byte count and not measured by the font: 10 bytes give 61 pixels, and a
    // two-byte character counts as 12. The clickable areas use this same width.
    return kPanelCharWidth * static_cast<int>(std::strlen(psz)) + 1;
}

// A text in white over a black copy one pixel to its right.
void DrawShadowed(plat::GfxFont& font, const char* psz, int x, int y, uint32_t dwColour) {
    const int w = TextWidth(psz) + 2;
    // The black copy goes first so that the text covers it where they overlap.
    font.DrawText(psz, {x + 1, y, x + 1 + w, y + kPanelLineStep}, kPanelFormat, kPanelShadow);
    font.DrawText(psz, {x, y, x + w, y + kPanelLineStep}, kPanelFormat, dwColour);
}

} // namespace

void QuestPanelLines::Clear() {
    for (int i = 0; i < kLines; ++i) {
        szText[i][0] = '\0';
        // The panels stop at the first kind of -1, so each line must be marked, not just the count
        // set to 0.
        nKind[i] = -1;
        nNpc[i] = -1;
    }
    nCount = 0;
}

bool QuestPanelLines::Add(const char* pszText, int nKindOf, int nNpcOf) {
    if (IsFull())
        return false;
    // The text must not be null. A 40-byte text keeps at most 29 bytes, and the zeroed rest
    // terminates it.
    const int n = static_cast<int>(strnlen(pszText, 4096));
    const int take = DbcsCutLength(pszText, n, kTextSize - 1);
    std::memcpy(szText[nCount], pszText, static_cast<size_t>(take));
    std::memset(szText[nCount] + take, 0, static_cast<size_t>(kTextSize - take));
    nKind[nCount] = nKindOf;
    nNpc[nCount] = nNpcOf;
    ++nCount;
    return true;
}

// Opens the area map for an NPC, or closes it when that same place is already on show. The panels
// call this in each frame while the button is down over a line, so the click stamp lets only one
// call through in 200 ms. nRecord is the quest record the place is looked up with, -1 for none.
void CInterfaceManager::OpenAreaMap(int nNpc, int nRecord) {
    const uint32_t dwNow = plat::TickCount();
    if (IsGuarded(m_dwAreaMapClickTime, dwNow))
        return;
    m_dwAreaMapClickTime = dwNow;
    // Slot 1 holds the map on show: the NPC, the map and the two coordinates. The list builders
    // look places up in slot 0 and so do not disturb it.
    int* shown = g_App.m_QuestLocation[1];
    // The map in slot 1 counts as this NPC's only when the lookup would
    // give the same place again (a quest record may move the NPC).
    bool bSame = false;
    if (shown[0] == nNpc) {
        int saved[4];
        // SetAreaMapLayout writes its result into the slot, so the old values are saved, compared
        // with the new ones and put back whatever the outcome.
        std::memcpy(saved, shown, sizeof(saved));
        bSame = g_App.SetAreaMapLayout(nNpc, 1, nRecord) && std::memcmp(saved, shown, sizeof(saved)) == 0;
        std::memcpy(shown, saved, sizeof(saved));
    }
    if (bSame && m_bAreaMapShown != 0) {
        m_bAreaMapShown = 0;
        // Releases the two quest window buttons, so they do not stay pressed once the map is gone.
        for (int n : {29, 30})
            if (MenuControl* c = m_pInterfaceMenu[kPanelQuestWindow].Control(n))
                c->m_nPressed = 0;
        return;
    }
    // The same place, only hidden: the texture loaded earlier is still held, so showing it again
    // needs no load.
    if (bSame) {
        m_bAreaMapShown = 1;
        return;
    }
    // The old picture goes before the new lookup, so a failure below cannot leave another place's
    // map behind.
    m_pAreaMapTexture.reset();
    if (!g_App.SetAreaMapLayout(nNpc, 1, nRecord)) {
        ShowSystemMessage(74);
        m_bAreaMapShown = 0;
        return;
    }
    const int nMap = shown[1];
    // An indoor map is not opened; the player gets its name as a notice instead.
    if (g_GameRules.IsIndoorMap(nMap)) {
        m_bAreaMapShown = 0;
        // The next request looks the place up again (and tells again).
        shown[0] = -1;
        char szNotice[160];
        std::snprintf(szNotice, sizeof(szNotice), "%s : %s", Short(51), g_Pc.GetMapName(nMap));
        m_NoticePanel.PostOrQueue(szNotice);
        return;
    }
    m_bAreaMapShown = 1;
    g_DebugConsole.Log("\n AreaMap : npc(%d) map(%d) at(%d,%d)", nNpc, nMap, shown[2], shown[3]);
    char szPath[32];
    // The file is named after the map number: map 5 reads "5minimap.tga".
    std::snprintf(szPath, sizeof(szPath), "%dminimap.tga", nMap);
    m_pAreaMapTexture = LoadPackTexture(szPath, plat::kImageFilterTriangle, 0);
}

// Fills the lines of the available panel from the level tips. A first pass finds a reference
// level, and a second selects tips by state, level and job and writes a heading whenever the
// category changes. In a tip, value 0 is the level, 1 and 2 the job condition, 3 the category, 4
// the state and 5 the NPC.
void CInterfaceManager::BuildAvailableQuestList() {
    QuestPanelLines& lines = m_AvailLines;
    lines.Clear();
    const int L = m_Status.nLevel;
    const int nTips = LevelTipCount();
    // The reference level: the last category-0 tip below the own level.
    int R = 0;
    bool bHasR = false;
    for (int i = 0; i < nTips; ++i) {
        const int32_t* t = g_LevelTips[i].nValues;
        // Later matches overwrite earlier ones. At level 12, category-0 tips at 5, 10 and 15 leave
        // R at 10.
        if (t[0] < L && t[3] == 0) {
            R = t[0];
            bHasR = true;
        }
    }
    int nAhead = -1; // the first level of the tips ahead of the own level
    int nHeading = -1;
    for (int i = 0; i < nTips && !lines.IsFull(); ++i) {
        const int32_t* t = g_LevelTips[i].nValues;
        const int M = t[0], nCategory = t[3], nState = t[4], nNpc = t[5];
        bool bListed = false;
        if (nState == 0) {
            // Tips from the own level down to four below it: level 12 lists 8 to 12, and 7 is out.
            bListed = M <= L && L - M < 5;
        } else if (nState == 1 && nCategory == 0 && M >= L) {
            // The first tip met ahead fixes the level and only tips of that level are listed, so
            // the result follows the order of the table.
            if (nAhead < 0)
                nAhead = M;
            bListed = M == nAhead;
        } else if (nState == 1 && M < L) {
            // Of the tips below the own level only those at the reference level remain, category 4
            // excepted. bHasR keeps a character without such a level from matching R's initial 0.
            bListed = nCategory != 4 && bHasR && M == R;
        }
        if (!bListed || !PassesJobCondition(t[1], t[2]))
            continue;
        // Written only after a tip has passed its tests, so a category without listed tips gets no
        // heading. The heading may take the last free line, hence the test after it.
        if (nCategory != nHeading && nCategory >= 0 && nCategory <= 4) {
            nHeading = nCategory;
            lines.Add(Short(295 + nCategory), 0, -1);
            if (lines.IsFull())
                break;
        }
        // Must come before place is read, because the call fills slot 0. When it fails, the line
        // shows just the name and level and carries -1, which makes it unclickable.
        const bool bPlace = g_App.SetAreaMapLayout(nNpc, 0, -1);
        const int* place = g_App.m_QuestLocation[0];
        const std::string name = NpcName(nNpc);
        std::string text;
        if (bPlace && nState == 1)
            text = Line("%s - %s (Lv.%d)", g_Pc.GetMapName(place[1]), name.c_str(), NpcLevel(nNpc));
        else if (bPlace && IsCurrentMap(place[1]))
            text = Line("%s %s", Short(289), name.c_str());
        else if (bPlace)
            text = Line("%s %s %s %s", Short(288), g_Pc.GetMapName(place[1]), Short(289), name.c_str());
        else
            text = Line("%s (Lv.%d)", name.c_str(), NpcLevel(nNpc));
        lines.Add(text.c_str(), 1, bPlace ? nNpc : -1);
    }
}

// Writes each accepted quest as a title, a main line saying where to go next, then a line for the
// required item and up to three for the targets. The lines depend on progress, inventory and the
// current map, so they hold only for the moment of the build. A failed Add means the panel is full
// and ends the build.
void CInterfaceManager::BuildAcceptedQuestList() {
    QuestPanelLines& lines = m_AcceptLines;
    lines.Clear();
    const int count =
        g_Pc.m_nQuestCount < CPcManager::kAcceptedQuests ? g_Pc.m_nQuestCount : CPcManager::kAcceptedQuests;
    for (int i = 0; i < count && !lines.IsFull(); ++i) {
        const QuestRecord& q = g_Pc.m_QuestRecord[i];
        const int nState = q.ProgressState();
        // The kind becomes 101 or 103, and the NPC field carries the record index, which
        // DrawAcceptedQuestPanel uses to open that quest.
        if (nState == 1 || nState == 3)
            lines.Add(q.m_szTitle, 100 + nState, i);
        // The main line.
        const int nCount = q.ProgressCount(), nTarget = q.ProgressTarget();
        const int nHeld = CountInventoryItem(q.RequiredItem());
        std::string text;
        int nNpc = -1;
        // All is done, so the line leads to the NPC that takes the quest back. A quest with a
        // target of 0 passes the count test at once.
        if (nState == 1 && nCount >= nTarget && nHeld >= q.RequiredNumber()) {
            nNpc = q.ReturnNpc();
            int nMap = q.ReturnMap();
            // A return map of 0 counts as not given, and the place lookup supplies the map
            // instead.
            if (nMap == 0 && g_App.SetAreaMapLayout(nNpc, 0, i))
                nMap = g_App.m_QuestLocation[0][1];
            if (IsCurrentMap(nMap))
                text = Line("%s %s %s", Short(289), NpcName(nNpc).c_str(), Short(290));
            else
                text = Line("%s %s %s", Short(288), g_Pc.GetMapName(nMap), Short(290));
        } else if (nState == 1) {
            // Something is still missing. With 3 of 10 counted, the line names the map while the
            // player is elsewhere and shows "3 / 10" on it; with the count reached but items
            // lacking, Short(293) stands in for the numbers.
            nNpc = q.ProgressNpc();
            const std::string name = NpcName(nNpc);
            if (nCount < nTarget && !IsCurrentMap(q.ProgressMap()))
                text = Line("%s %s %s %s", Short(288), g_Pc.GetMapName(q.ProgressMap()), Short(289),
                            name.c_str());
            else if (nCount < nTarget)
                text = Line("%s %s : %d / %d", Short(291), name.c_str(), nCount, nTarget);
            else
                text = Line("%s %s : %s", Short(291), name.c_str(), Short(293));
        } else if (nState == 3) {
            // A target above 0 leads to the progress NPC, otherwise to the return NPC. The count
            // is shown only on the target's map; elsewhere the looked-up map is named.
            const bool bTarget = nTarget > 0;
            nNpc = bTarget ? q.ProgressNpc() : q.ReturnNpc();
            const std::string name = NpcName(nNpc);
            if (bTarget && IsCurrentMap(q.ProgressMap()))
                text = Line("%s %s : %d / %d", Short(291), name.c_str(), nCount, nTarget);
            else if (g_App.SetAreaMapLayout(nNpc, 0, i))
                text = Line("%s %s %s %s", Short(288), g_Pc.GetMapName(g_App.m_QuestLocation[0][1]),
                            Short(289), name.c_str());
        }
        if (!lines.Add(text.c_str(), 1, nNpc))
            break;
        // The required item.
        if (q.RequiredItem() != 0 && q.RequiredNumber() > 0) {
            const std::string item = ItemName(q.RequiredItem());
            // Holding 2 of 5 shows "2 / 5"; from 5 on, Short(293) replaces the numbers, so a
            // surplus is not shown.
            text = nHeld < q.RequiredNumber()
                       ? Line("%s %s : %d / %d", Short(292), item.c_str(), nHeld, q.RequiredNumber())
                       : Line("%s %s : %s", Short(292), item.c_str(), Short(293));
            if (!lines.Add(text.c_str(), 2, -1))
                break;
        }
        const int32_t c0 = q.TargetCode(0), c1 = q.TargetCode(1), c2 = q.TargetCode(2);
        if (c0 == 0 && c1 == 0 && c2 == 0)
            continue;
        // The first target line shows a count when code 0 is set; otherwise it names an item,
        // taking code 2 before code 1.
        if (c0 != 0)
            text = Line("%s : %d / %d", Long(43), q.TargetCount(0), q.TargetGoal(0));
        else
            text = Line("%s : %s", Long(45), ItemName(c2 != 0 ? c2 : c1).c_str());
        if (!lines.Add(text.c_str(), 3, -1))
            break;
        if (c1 != 0) {
            const std::string name = NpcName(q.ProgressNpc());
            // Completion is tested before the map, so a finished target reads as finished wherever
            // the player is.
            if (q.TargetCount(1) >= q.TargetGoal(1))
                text = Line("%s %s : %s", Short(291), name.c_str(), Short(293));
            else if (!IsCurrentMap(q.ProgressMap()))
                text = Line("%s %s %s %s", Short(288), g_Pc.GetMapName(q.ProgressMap()), Short(289),
                            name.c_str());
            else
                text = Line("%s %s : %d / %d", Short(291), name.c_str(), q.TargetCount(1), q.TargetGoal(1));
            if (!lines.Add(text.c_str(), 1, q.ProgressNpc()))
                break;
        }
        if (c2 != 0) {
            // Progress for code 2 is read from the inventory and not from the record, so it falls
            // again when items are given away.
            const int nHeld2 = CountInventoryItem(c2);
            const std::string item = ItemName(c2);
            text = nHeld2 < q.TargetGoal(2)
                       ? Line("%s %s : %d / %d", Short(292), item.c_str(), nHeld2, q.TargetGoal(2))
                       : Line("%s %s : %s", Short(292), item.c_str(), Short(293));
            if (!lines.Add(text.c_str(), 3, -1))
                break;
        }
    }
}

namespace {

// Where the panels start: left of and below the minimap (control 25 of window 5).
void PanelOrigin(int& x, int& y) {
    const MenuControl* c = g_InterfaceManager.m_pInterfaceMenu[5].Control(25);
    // A minimap control at (700, 10) puts the panels at (580, 110); without the control they start
    // at (0, 0).
    x = c != nullptr ? static_cast<int>(c->m_fX) - 120 : 0;
    y = c != nullptr ? static_cast<int>(c->m_fY) + 100 : 0;
}

// The row where a panel starting at x ends: the top of the minimap's area
// view while the view is drawn to its right, so that no line runs under it.
int PanelFloor(int x) {
    plat::GfxRect view;
    // Without a view to the right of x there is no floor, and the largest int lets every line pass
    // the callers' test.
    if (!g_App.m_MiniMap.AreaViewRect(view) || view.right <= x)
        return std::numeric_limits<int>::max();
    return view.top;
}

// The panels show on the game screen beside the main bar's minimap, unless
// the inventory, the area-map window or window 81 covers them.
bool PanelsCovered() {
    const CInterfaceManager& ui = g_InterfaceManager;
    // Window 5 must be shown, since PanelOrigin takes the panels' place from its control.
    if (ui.m_nScreenMode != 6 || ui.m_bLoadingScreen != 0 || !ui.IsWindowShown(5))
        return true;
    return ui.IsWindowShown(6) || ui.IsWindowShown(13) || ui.IsWindowShown(81);
}

// The header and its close text; true when the close text was clicked.
bool DrawPanelHeader(plat::GfxFont& font, int x, int y, uint8_t& bHover) {
    char szHeader[64], szClose[64];
    std::snprintf(szHeader, sizeof(szHeader), "%s -", Short(343));
    std::snprintf(szClose, sizeof(szClose), "(%s)", Short(341));
    DrawShadowed(font, szHeader, x, y, kPanelWhite);
    // The close text follows the header with a character's gap: a header of 10 bytes is 61 wide,
    // so it starts at x + 67.
    const int cx = x + TextWidth(szHeader) + kPanelCharWidth;
    const bool bOver = MouseIn(cx, y, cx + TextWidth(szClose), y + kPanelLineStep);
    DrawShadowed(font, szClose, cx, y, bOver ? kPanelHover : kPanelWhite);
    // The flag is only ever set here, so the caller must clear it first. The result stays true in
    // each frame while the button is held over the text.
    if (bOver)
        bHover = 1;
    return bOver && IsLeftDown();
}

} // namespace

void CInterfaceManager::DrawAvailableQuestPanel() {
    // Cleared before the early returns, so a panel that is not drawn does not keep the hover of an
    // earlier frame.
    m_bAvailPanelHover = 0;
    if (m_bAvailPanelShown == 0 || PanelsCovered() || !m_pFont)
        return;
    int x = 0, y = 0;
    PanelOrigin(x, y);
    const int nFloor = PanelFloor(x);
    if (y + kPanelLineStep > nFloor) {
        // Not even the header fits. The bottom is still stored, because the accepted panel takes
        // its start from it; this panel must therefore be drawn first in a frame.
        m_nAvailPanelBottom = y;
        return;
    }
    plat::GfxFont& font = *m_pFont;
    font.Begin();
    const bool bClose = DrawPanelHeader(font, x, y, m_bAvailPanelHover);
    int ly = y + kPanelLineStep + 2;
    int nClickedNpc = -1;
    for (int i = 0; i < QuestPanelLines::kLines && m_AvailLines.nKind[i] != -1; ++i) {
        const int nKind = m_AvailLines.nKind[i];
        // The gap is added before the floor test, so a heading is judged by the row it will really
        // take.
        if (nKind == 0)
            ly += kHeadingGap;
        if (ly + kPanelLineStep > nFloor)
            break;
        const char* psz = m_AvailLines.szText[i];
        const int nNpc = m_AvailLines.nNpc[i];
        // Headings, and NPC lines without a known place, neither light up nor take clicks.
        const bool bOver = nKind == 1 && nNpc >= 0 && MouseIn(x, ly, x + TextWidth(psz), ly + kPanelLineStep);
        DrawShadowed(font, psz, x, ly, bOver ? kPanelHover : kPanelWhite);
        if (bOver) {
            m_bAvailPanelHover = 1;
            // Only noted here and carried out after the font's End, so no texture is loaded or
            // window state changed in the middle of the drawing.
            if (IsLeftDown())
                nClickedNpc = nNpc;
        }
        ly += kPanelLineStep;
    }
    font.End();
    // The first free row. With y at 110, a heading and two NPC lines end at 126 + 3 + 42 = 171.
    m_nAvailPanelBottom = ly;
    if (bClose)
        m_bAvailPanelShown = 0;
    else if (nClickedNpc >= 0)
        OpenAreaMap(nClickedNpc, -1);
}

void CInterfaceManager::DrawAcceptedQuestPanel() {
    m_bAcceptPanelHover = 0;
    if (m_bAcceptPanelShown == 0 || g_Pc.m_nQuestCount == 0 || PanelsCovered() || !m_pFont)
        return;
    int x = 0, y = 0;
    PanelOrigin(x, y);
    // Keeps 15 pixels below the available panel, using the bottom that panel stored when it was
    // drawn.
    if (m_bAvailPanelShown != 0)
        y = m_nAvailPanelBottom + 15;
    const int nFloor = PanelFloor(x);
    if (y + kPanelLineStep > nFloor)
        return;
    // The lines that end above the floor.
    int nShown = 0;
    // Counted once so that the icon pass and the text pass agree on the rows. With y at 110 and a
    // floor of 160, rows at 126 and 140 fit and the one at 154 would end at 168, so two are shown.
    for (int ly = y + kPanelLineStep + 2; nShown < QuestPanelLines::kLines &&
                                          m_AcceptLines.nKind[nShown] != -1 && ly + kPanelLineStep <= nFloor;
         ly += kPanelLineStep)
        ++nShown;
    plat::GfxTexture* pIcons = m_pInterfaceMenu[kPanelQuestWindow].m_Textures[0].m_pTexture.get();
    // The icons come from the quest window's first texture and are drawn in a sprite pass of their
    // own before the text. Without the texture the panel still shows its text.
    if (pIcons != nullptr && m_pSprite) {
        m_pSprite->Begin();
        int ly = y + kPanelLineStep + 2;
        for (int i = 0; i < nShown; ++i) {
            const int nKind = m_AcceptLines.nKind[i];
            if (nKind == 101 || nKind == 103) {
                const plat::GfxRect src =
                    nKind == 103 ? plat::GfxRect{1, 985, 15, 998} : plat::GfxRect{1, 998, 9, 1006};
                // The icon of kind 101 is 8 pixels high and is lowered by 3 to sit in the middle
                // of the 14-pixel row; the other is 13 high and starts at the top.
                const plat::GfxVec2 at{static_cast<float>(x),
                                       static_cast<float>(ly + (nKind == 103 ? 0 : 3))};
                m_pSprite->Draw(pIcons, &src, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFFu);
            }
            ly += kPanelLineStep;
        }
        m_pSprite->End();
    }
    plat::GfxFont& font = *m_pFont;
    font.Begin();
    const bool bClose = DrawPanelHeader(font, x, y, m_bAcceptPanelHover);
    int ly = y + kPanelLineStep + 2;
    int nClicked = -1;
    for (int i = 0; i < nShown; ++i) {
        const int nKind = m_AcceptLines.nKind[i];
        const bool bTitle = nKind == 101 || nKind == 103;
        // Titles leave 16 pixels for the icon, and their clickable area moves with them.
        const int tx = bTitle ? x + 16 : x;
        const char* psz = m_AcceptLines.szText[i];
        // On a title the value is a record index, on an NPC line an NPC code; item and target
        // lines take no clicks.
        const bool bClickable = (nKind == 1 || bTitle) && m_AcceptLines.nNpc[i] >= 0;
        const bool bOver = bClickable && MouseIn(tx, ly, tx + TextWidth(psz), ly + kPanelLineStep);
        DrawShadowed(font, psz, tx, ly, bOver ? kPanelHover : kPanelWhite);
        if (bOver) {
            m_bAcceptPanelHover = 1;
            if (IsLeftDown())
                nClicked = i;
        }
        ly += kPanelLineStep;
    }
    font.End();
    if (bClose) {
        m_bAcceptPanelShown = 0;
        return;
    }
    if (nClicked < 0)
        return;
    const int nKind = m_AcceptLines.nKind[nClicked];
    const int nValue = m_AcceptLines.nNpc[nClicked];
    // OpenAreaMap has its own click guard, so this path leaves the panel's stamp alone.
    if (nKind == 1) {
        OpenAreaMap(nValue, -1);
        return;
    }
    const uint32_t dwNow = plat::TickCount();
    // The button counts as clicked in each frame it is down, so without the guard one press would
    // open and close the quest window in turn.
    if (IsGuarded(m_dwAcceptPanelClickTime, dwNow))
        return;
    m_dwAcceptPanelClickTime = dwNow;
    if (nValue < 0 || nValue >= CPcManager::kAcceptedQuests)
        return;
    // A second click on the quest whose details are open closes the window; a click on another
    // title goes on below and switches to that one.
    if (IsWindowShown(kPanelQuestWindow) && m_byQuestTab == 1 && m_byQuestDetail != 0 &&
        g_Pc.m_nQuestShown == nValue) {
        CloseWindow(kPanelQuestWindow);
        return;
    }
    m_byQuestTab = 1;
    m_byQuestDetail = 1;
    g_Pc.m_nQuestShown = static_cast<uint8_t>(nValue);
    g_Pc.m_QuestRecord[nValue].m_byHover = 0;
    // A window already open is not opened again; ShowQuestWindowTab then runs in both cases, after
    // the tab and quest above are set.
    if (!IsWindowShown(kPanelQuestWindow))
        OpenWindow(kPanelQuestWindow);
    ShowQuestWindowTab(1, 1);
}
