// The quest window (window 19): its two lists, the line clicks, the
// controls of each view; and the quest state NPCs show and talk in.
#include "app/FrameTime.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/QuestLists.h"

#include <cstdio>

namespace {

constexpr int kQuestWindowId = 19;
constexpr uint32_t kQuestRed = 0xffff0000u;
constexpr uint32_t kQuestBlack = 0xff000000u;
// White at alpha 0x64, that is 100 of 255, against the full 0xff used for a hovered row.
constexpr uint32_t kKindIconDim = 0x64ffffffu;
constexpr uint32_t kQuestLineFormat = plat::kTextLeft | plat::kTextSingleLine | plat::kTextNoPrefix;
constexpr int kAvailableRows = 10;

// The controls of window 19 by view: hidden (1) in the list and detail
// views of tab 1 and tab 2; control 29 in the detail of tab 1 follows the
// selected record.
struct QuestControlRow {
    int nControl;
    uint8_t hidden[4]; // list 1, list 2, detail 1, detail 2
};
// Control 23 is hidden in all four views. Controls missing from this table, such as the tab
// buttons 3 and 4, keep whatever visibility they had.
constexpr QuestControlRow kQuestControls[] = {
    {2, {1, 1, 0, 0}},  {5, {1, 0, 1, 1}},  {6, {1, 1, 0, 1}},  {7, {1, 1, 0, 0}},  {8, {1, 1, 0, 0}},
    {9, {1, 1, 0, 0}},  {15, {0, 1, 1, 1}}, {16, {0, 1, 1, 1}}, {17, {1, 0, 1, 1}}, {18, {1, 0, 1, 1}},
    {19, {1, 0, 1, 1}}, {20, {1, 0, 1, 1}}, {21, {1, 0, 1, 1}}, {22, {1, 1, 0, 1}}, {23, {1, 1, 1, 1}},
    {27, {1, 0, 1, 1}}, {28, {1, 0, 1, 1}}, {29, {1, 1, 0, 0}}, {30, {1, 1, 0, 0}}, {31, {0, 1, 0, 1}},
};

// Left and top edges count as inside, right and bottom do not: with l = 31 and r = 278, x = 277
// hits and x = 278 misses.
bool Inside(int x, int y, int l, int t, int r, int b) {
    return x >= l && x < r && y >= t && y < b;
}

// The selected accepted record, null when none.
const QuestRecord* SelectedAccepted() {
    // The index is checked against both the slot limit and the current count, so a selection left
    // over from a longer list gives null.
    const int n = g_Pc.m_nQuestShown;
    return n >= 0 && n < CPcManager::kAcceptedQuests && n < g_Pc.m_nQuestCount ? &g_Pc.m_QuestRecord[n]
                                                                               : nullptr;
}

// Fixed slots in the same m_QuestRecord array as the accepted quests. Slot 4 holds the available
// quest being read in the window, slot 3 the one an NPC offers. Each is overwritten by the next
// preview or offer.
constexpr int kPreviewRecord = 4;
constexpr int kOfferedRecord = 3;

} // namespace

// Both level bounds at 0 mean no level limit. Otherwise both ends are included: a range of 10 to
// 20 admits levels 10 and 20 but not 21.
bool IsQuestEntryOpen(const QuestListEntry& entry, int nLevel) {
    if (entry.byAvailability != 1)
        return false;
    if (entry.nMinLevel == 0 && entry.nMaxLevel == 0)
        return true;
    return nLevel >= entry.nMinLevel && nLevel <= entry.nMaxLevel;
}

// Quests 62 to 67 stay out of the window's list only. The NPC functions below test
// IsQuestEntryOpen instead, so these quests can still be marked and offered by their giver.
bool IsQuestEntryListed(const QuestListEntry& entry, int nLevel) {
    return IsQuestEntryOpen(entry, nLevel) && (entry.wNumber < 62 || entry.wNumber > 67);
}

// Elapsed time is cut to whole minutes, so a started minute still counts as left: with 30 allowed
// and 150000 ms gone, 2 minutes have elapsed and 28 remain. Past the limit the result stays at 0.
int QuestMinutesLeft(const QuestRecord& record, uint32_t dwNow) {
    const int64_t elapsed = static_cast<int64_t>(dwNow - record.m_dwTime) / 60000;
    const int64_t left = record.MinutesAllowed() - elapsed;
    return left < 0 ? 0 : static_cast<int>(left);
}

// Sets which controls are visible and which tab button is pressed, but not m_byQuestDetail or
// m_byQuestTab, which pick the drawn contents. A caller changing the view has to keep both in
// step, as SelectTrackedQuest does.
void CInterfaceManager::ShowQuestWindowTab(uint8_t bDetail, int nTab) {
    CInterfaceMenu& w = m_pInterfaceMenu[kQuestWindowId];
    auto control = [&w](int n) -> MenuControl* { return w.Control(n); };
    if (nTab == 1 || nTab == 2) {
        // Maps the view to a table column: the list of tab 2 gives 0 + 1 = 1, the detail of tab 1
        // gives 2 + 0 = 2.
        const int column = (bDetail != 0 ? 2 : 0) + (nTab - 1);
        for (const QuestControlRow& row : kQuestControls)
            if (MenuControl* c = control(row.nControl))
                c->m_bHidden = row.hidden[column];
        if (column == 2) {
            const QuestRecord* pRecord = SelectedAccepted();
            // Must come after the table loop, which has just shown control 29. With no selected
            // record it stays visible.
            if (MenuControl* c = control(29))
                c->m_bHidden = pRecord != nullptr && pRecord->HidesProgressButton() != 0 ? 1 : 0;
            for (int n : {29, 30})
                if (MenuControl* c = control(n))
                    c->m_nPressed = 0;
        }
    }
    // Both tab buttons are released first so that only one ends up pressed: tab 1 is control 3,
    // tab 2 is control 4.
    for (int n : {3, 4})
        if (MenuControl* c = control(n))
            c->m_nPressed = 0;
    if (MenuControl* c = control(2 + nTab))
        c->m_nPressed = 1;
}

void CInterfaceManager::DrawQuestWindowContents() {
    if (m_byQuestDetail == 1) {
        // The open accepted quest, or the available one being read.
        if (m_byQuestTab == 1) {
            const int n = g_Pc.m_nQuestShown;
            if (n >= 0 && n < CPcManager::kAcceptedQuests && n < g_Pc.m_nQuestCount)
                g_Pc.m_QuestRecord[n].DrawDetail();
        } else if (m_byQuestTab == 2) {
            // Tab 2 does not use m_nQuestShown; it draws the slot that SelectTrackedQuest filled
            // when the line was clicked.
            g_Pc.m_QuestRecord[kPreviewRecord].DrawDetail();
        }
        return;
    }
    if (m_byQuestTab == 1)
        DrawAcceptedQuests();
    else if (m_byQuestTab == 2)
        DrawAvailableQuests();
}

void CInterfaceManager::DrawAcceptedQuests() {
    CInterfaceMenu& w = m_pInterfaceMenu[kQuestWindowId];
    const MenuControl* c0 = w.Control(0);
    // Control 0 gives the origin for every offset below. Leaving here, before Begin, keeps the
    // font's Begin and End paired.
    if (c0 == nullptr)
        return;
    const int x = static_cast<int>(c0->m_fX), y = static_cast<int>(c0->m_fY);
    plat::GfxTexture* pIcons = w.m_Textures[0].m_pTexture.get();
    const int mx = m_ptMouse.x, my = m_ptMouse.y;
    const uint32_t dwNow = LoadFrameTime();
    // Vertical offset of the current entry. It grows by 74 per listed record, so unlisted ones
    // leave no gap: the second listed title starts at y + 78 + 74 = y + 152.
    int r = 0;
    bool bDrawn = false;
    if (m_pFont)
        m_pFont->Begin();
    const int count =
        g_Pc.m_nQuestCount < CPcManager::kAcceptedQuests ? g_Pc.m_nQuestCount : CPcManager::kAcceptedQuests;
    for (int i = 0; i < count; ++i) {
        QuestRecord& q = g_Pc.m_QuestRecord[i];
        if (q.IsListed() != 1)
            continue;
        if (pIcons != nullptr && m_pSprite) {
            // The marks are 14 by 13 and 8 by 8 pixels, so their offsets differ to centre both
            // near x + 22, y + 84. Other progress states get no mark.
            if (q.ProgressState() == 3) {
                const plat::GfxRect src{1, 985, 15, 998};
                const plat::GfxVec2 at{static_cast<float>(x + 15), static_cast<float>(y + 77 + r)};
                m_pSprite->Draw(pIcons, &src, nullptr, nullptr, 0.0f, &at, 0xffffffffu);
            } else if (q.ProgressState() == 1) {
                const plat::GfxRect src{1, 998, 9, 1006};
                const plat::GfxVec2 at{static_cast<float>(x + 18), static_cast<float>(y + 80 + r)};
                m_pSprite->Draw(pIcons, &src, nullptr, nullptr, 0.0f, &at, 0xffffffffu);
            }
        }
        char szLine[160];
        if (q.IsTimed() != 0)
            std::snprintf(szLine, sizeof(szLine), "[%s : %d %s]", GetInterfaceText(2, 38),
                          QuestMinutesLeft(q, dwNow), GetInterfaceText(2, 39));
        else
            std::snprintf(szLine, sizeof(szLine), "%s", GetInterfaceText(2, 40));
        const plat::GfxRect rcTitle{x + 31, y + 78 + r, x + 278, y + 93 + r};
        const plat::GfxRect rcLine{x + 31, y + 92 + r, x + 278, y + 107 + r};
        // SelectTrackedQuest finds the clicked quest by this flag, so drawing also does the hit
        // test. Only the title line reacts to the mouse, though both lines change colour.
        q.m_byHover = Inside(mx, my, rcTitle.left, rcTitle.top, rcTitle.right, rcTitle.bottom) ? 1 : 0;
        const uint32_t colour = q.m_byHover != 0 ? kQuestRed : kQuestBlack;
        if (m_pFont) {
            m_pFont->DrawText(q.m_szTitle, rcTitle, kQuestLineFormat, colour);
            m_pFont->DrawText(szLine, rcLine, kQuestLineFormat, colour);
        }
        r += 74;
        bDrawn = true;
    }
    // Tests what was drawn rather than the count, since there may be accepted records of which
    // none is listed.
    if (!bDrawn && m_pFont)
        m_pFont->DrawText(GetInterfaceText(2, 41), {x + 16, y + 78, x + 278, y + 93}, kQuestLineFormat,
                          kQuestBlack);
    if (m_pFont)
        m_pFont->End();
}

void CInterfaceManager::DrawAvailableQuests() {
    CInterfaceMenu& w = m_pInterfaceMenu[kQuestWindowId];
    const MenuControl* c0 = w.Control(0);
    if (c0 == nullptr)
        return;
    const int x = static_cast<int>(c0->m_fX), y = static_cast<int>(c0->m_fY);
    plat::GfxTexture* pIcons = w.m_Textures[0].m_pTexture.get();
    const int nLevel = m_Status.nLevel;
    const int mx = m_ptMouse.x, my = m_ptMouse.y;
    // 1. Skip to the first visible line.
    int i = 0;
    int skipped = 0;
    // m_nQuestListTop counts listed entries, not array positions. With a top of 2 and the entries
    // listed, unlisted, listed, the loop stops at i = 3. An availability of 0 marks the end of the
    // list.
    while (i < kQuestListMax && m_QuestList[i].byAvailability != 0 && skipped < m_nQuestListTop) {
        if (IsQuestEntryListed(m_QuestList[i], nLevel))
            ++skipped;
        ++i;
    }
    // 2. Up to ten listed entries from there.
    if (m_pFont)
        m_pFont->Begin();
    int taken = 0, row = 0;
    for (; i < kQuestListMax && taken < kAvailableRows; ++i) {
        QuestListEntry& e = m_QuestList[i];
        // The flag is set only when the end mark is met before ten entries are taken; this
        // function never clears it.
        if (e.byAvailability == 0) {
            m_byQuestListFlag = 1;
            break;
        }
        if (!IsQuestEntryListed(e, nLevel))
            continue;
        // Nameless entries count towards the ten, just as the skip loop counts them towards the
        // scroll position, but they take no row on screen.
        ++taken;
        if (e.szName[0] == '\0')
            continue;
        // yb is the bottom edge of the row, and row advances only after use: the first row ends at
        // y + 111, the fourth at y + 111 + 57 = y + 168.
        const int yb = y + 111 + 19 * row++;
        e.byHover = Inside(mx, my, x + 31, yb - 12, x + 220, yb) ? 1 : 0;
        const uint32_t tint = e.byHover != 0 ? 0xffffffffu : kKindIconDim;
        if (pIcons != nullptr && m_pSprite) {
            const plat::GfxRect src{1, 998, 9, 1006};
            const plat::GfxVec2 at{static_cast<float>(x + 18), static_cast<float>(yb - 10)};
            m_pSprite->Draw(pIcons, &src, nullptr, nullptr, 0.0f, &at, 0xffffffffu);
            // Kinds 1 and 2 each have an icon in a column of its own; kind 3 shows both.
            if (e.byIconKind == 1 || e.byIconKind == 3) {
                const plat::GfxRect k1{15, 985, 29, 998};
                const plat::GfxVec2 p1{static_cast<float>(x + 232), static_cast<float>(yb - 13)};
                m_pSprite->Draw(pIcons, &k1, nullptr, nullptr, 0.0f, &p1, tint);
            }
            if (e.byIconKind == 2 || e.byIconKind == 3) {
                const plat::GfxRect k2{29, 985, 44, 998};
                const plat::GfxVec2 p2{static_cast<float>(x + 247), static_cast<float>(yb - 13)};
                m_pSprite->Draw(pIcons, &k2, nullptr, nullptr, 0.0f, &p2, tint);
            }
        }
        if (m_pFont) {
            // szName may fill its array without a terminating zero. The precision limits the read
            // to the array, and the extra byte leaves room for the zero.
            char szTitle[sizeof(e.szName) + 1] = {};
            std::snprintf(szTitle, sizeof(szTitle), "%.*s", static_cast<int>(sizeof(e.szName)), e.szName);
            m_pFont->DrawText(szTitle, {x + 31, yb - 12, x + 260, yb}, kQuestLineFormat,
                              e.byHover != 0 ? kQuestRed : kQuestBlack);
        }
    }
    if (m_pFont)
        m_pFont->End();
}

// Opens the detail view of the first entry whose hover flag the last drawing set; with no flag
// set, nothing changes.
void CInterfaceManager::SelectTrackedQuest() {
    if (m_byQuestTab == 1) {
        const int count = g_Pc.m_nQuestCount < CPcManager::kAcceptedQuests ? g_Pc.m_nQuestCount
                                                                           : CPcManager::kAcceptedQuests;
        for (int i = 0; i < count; ++i) {
            QuestRecord& q = g_Pc.m_QuestRecord[i];
            if (q.m_byHover != 1)
                continue;
            g_Pc.m_nQuestShown = static_cast<uint8_t>(i);
            m_byQuestDetail = 1;
            // Clearing the flag keeps a further call from selecting this line again before a new
            // draw sets it.
            q.m_byHover = 0;
            ShowQuestWindowTab(1, 1);
            return;
        }
    } else if (m_byQuestTab == 2) {
        for (QuestListEntry& e : m_QuestList) {
            if (e.byHover != 1)
                continue;
            QuestRecord& preview = g_Pc.m_QuestRecord[kPreviewRecord];
            // A quest already in the preview slot is not loaded again. For another one, Clear has
            // to come before Load and the number, or it would wipe them.
            if (preview.QuestNumber() != e.wNumber) {
                preview.Clear();
                preview.Load(e.wNumber);
                preview.m_State.wQuest = e.wNumber;
            }
            m_byQuestDetail = 1;
            e.byHover = 0;
            ShowQuestWindowTab(1, 2);
            return;
        }
    }
}

// Returns 3 or 2 for an accepted quest in progress state 3 or 1, 1 for an open offer, 0 for none.
// The first matching record in either state decides, and accepted quests go before offers.
int CInterfaceManager::GetNpcQuestMark(int nNpcKind) {
    const int count =
        g_Pc.m_nQuestCount < CPcManager::kAcceptedQuests ? g_Pc.m_nQuestCount : CPcManager::kAcceptedQuests;
    for (int i = 0; i < count; ++i) {
        const QuestRecord& q = g_Pc.m_QuestRecord[i];
        if (q.NpcKind() != nNpcKind)
            continue;
        if (q.ProgressState() == 1)
            return 2;
        if (q.ProgressState() == 3)
            return 3;
    }
    const int nLevel = m_Status.nLevel;
    for (const QuestListEntry& e : m_QuestList) {
        if (e.byAvailability == 0)
            break;
        if (e.wGiver == nNpcKind && IsQuestEntryOpen(e, nLevel))
            return 1;
    }
    return 0;
}

// Unlike GetNpcQuestMark this prepares the talk: results 3 and 2 select the record in
// m_nQuestShown, 1 fills the offered slot, and 0 changes nothing.
int CInterfaceManager::GetNpcTalkQuestState(int nNpcKind) {
    const int count =
        g_Pc.m_nQuestCount < CPcManager::kAcceptedQuests ? g_Pc.m_nQuestCount : CPcManager::kAcceptedQuests;
    int nReady = -1, nInProgress = -1;
    for (int i = 0; i < count; ++i) {
        const QuestRecord& q = g_Pc.m_QuestRecord[i];
        if (q.NpcKind() != nNpcKind)
            continue;
        // Among several records in state 3 the lowest quest number wins: with 40 and then 25, 25
        // is selected. For state 1 the last match is kept.
        if (q.ProgressState() == 3 &&
            (nReady < 0 || q.QuestNumber() <= g_Pc.m_QuestRecord[nReady].QuestNumber()))
            nReady = i;
        else if (q.ProgressState() == 1)
            nInProgress = i;
    }
    if (nReady >= 0) {
        g_Pc.m_nQuestShown = static_cast<uint8_t>(nReady);
        return 3;
    }
    if (nInProgress >= 0) {
        const QuestRecord& q = g_Pc.m_QuestRecord[nInProgress];
        // A quest in progress that fails this test does not end the search; the NPC can still
        // offer a new one below.
        if (q.IsListed() == 1 && q.KeepsTalkOff() == 0) {
            g_Pc.m_nQuestShown = static_cast<uint8_t>(nInProgress);
            return 2;
        }
    }
    const int nLevel = m_Status.nLevel;
    for (const QuestListEntry& e : m_QuestList) {
        if (e.byAvailability == 0)
            break;
        if (e.wGiver == nNpcKind && IsQuestEntryOpen(e, nLevel)) {
            // The offered record takes the list's kind byte as its class (3 a
            // repeatable quest): the accept request and the letter read it.
            QuestRecord& offered = g_Pc.m_QuestRecord[kOfferedRecord];
            offered.Clear();
            offered.Load(e.wNumber);
            offered.m_State.wQuest = e.wNumber;
            offered.m_State.byClass = e.byAvailability;
            return 1;
        }
    }
    return 0;
}

// Acts only when nCount is below 4. It sends a request for each matching quest still in state 1
// and leaves the local records as they are; quests in state 3 are not touched.
void CInterfaceManager::AbandonPartyQuests(int nCount) {
    if (nCount >= 4)
        return;
    const int count =
        g_Pc.m_nQuestCount < CPcManager::kAcceptedQuests ? g_Pc.m_nQuestCount : CPcManager::kAcceptedQuests;
    for (int i = 0; i < count; ++i) {
        const QuestRecord& q = g_Pc.m_QuestRecord[i];
        if (q.RequirementKind() == 4 && q.ProgressState() == 1)
            SendCP_Quest(6, q.Class(), q.QuestNumber());
    }
}
