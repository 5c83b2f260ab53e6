// The buttons of the character window (8) with its stat-point split (86),
// the skill window (17), the options (40) and the item billing list (42).
#include "app/GameOptions.h"
#include "net/ClientSession.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/ListScrollBars.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

constexpr int kCharacterPageWindow = 8;
constexpr int kSkillWindow = 17;
constexpr int kOptionsWindow = 40;
constexpr int kBillingListWindow = 42;
constexpr int kStatSplitWindow = 86;
constexpr int kStatSplitBox = 10;
constexpr int kSkillRowsShown = 4;
constexpr int kBillingRowsShown = 4;
// The windows of the tab row shared by windows 8, 17, 14 and 19.
constexpr int kTabWindows[4] = {8, 17, 14, 19};

// The number typed into a box: digits only, anything else (empty, a sign,
// a letter) counts as 0; a number too long for the points is kept large.
int TypedAmount(const char* pszText) {
    // Capping after each digit keeps the sum far from overflow: the largest step is 1000000 * 10 +
    // 9, which fits an int.
    constexpr int kLarge = 1000000;
    int value = 0;
    if (pszText == nullptr || pszText[0] == '\0')
        return 0;
    for (const char* p = pszText; *p != '\0'; ++p) {
        // One wrong character voids the whole text, so "12a" gives 0 and not 12.
        if (*p < '0' || *p > '9')
            return 0;
        value = std::min(kLarge, value * 10 + (*p - '0'));
    }
    return value;
}

// Sends the points to add to each stat, not the new totals. The fields are 16 bits wide, so a
// value outside 0 to 65535 is clamped instead of wrapping. Both callers pass 0 as the third.
void SendStatPoints(int nPow, int nDex, int nThird, int nFourth) {
    Cm314Msg msg = {};
    msg.header.wType = CM_314;
    const int values[4] = {nPow, nDex, nThird, nFourth};
    for (int i = 0; i < 4; ++i)
        msg.wPoints[i] = static_cast<uint16_t>(std::clamp(values[i], 0, 0xFFFF));
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

} // namespace

void CInterfaceManager::OnCharacterClick(int nControl) {
    const int nFree = m_StatusValues[4];
    switch (nControl) {
    case 1:
    case 2:
        CloseWindow(kCharacterPageWindow);
        break;
    case 3:
    case 4:
    case 5:
        // One point per click: control 3 sends 1, 0, 0, 0, control 4 sends 0, 1, 0, 0 and control
        // 5 sends 0, 0, 0, 1. The free points are not lowered here.
        if (nFree > 0)
            SendStatPoints(nControl == 3 ? 1 : 0, nControl == 4 ? 1 : 0, 0, nControl == 5 ? 1 : 0);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        OpenWindow(kTabWindows[nControl - 6]);
        break;
    case 34:
        // Splitting needs at least two free points; a single one is spent with controls 3 to 5.
        // The same button opens and closes the window.
        if (nFree > 1) {
            if (IsWindowShown(kStatSplitWindow))
                CloseWindow(kStatSplitWindow);
            else
                OpenWindow(kStatSplitWindow);
        }
        break;
    case 35:
        m_bCharacterDetail = m_bCharacterDetail != 0 ? 0 : 1;
        break;
    default:
        break;
    }
}

// One edit box serves three stats. m_nStatSplit[0] is the stat being typed, 1 to 3, and
// m_nStatSplit[1] to [3] are the amounts stored so far. The text reaches its amount only when
// another stat is chosen or the split is confirmed.
void CInterfaceManager::OnStatSplitClick(int nControl) {
    const int nFree = std::max(0, m_StatusValues[4]);
    // The typed number becomes the amount of the stat chosen so far; more
    // than the free points is cut to what the amounts leave.
    const auto storeTyped = [&] {
        int nAmount = TypedAmount(m_EditBox[kStatSplitBox].GetText());
        // With 10 free points, 4 stored for stat 1 and 50 typed for stat 2, the amount becomes 10
        // - 4 = 6. A number up to 10 is stored as typed, even if the sum then passes 10; the
        // confirm button checks that.
        if (nAmount > nFree)
            nAmount = std::max(0, nFree - (m_nStatSplit[1] + m_nStatSplit[2] + m_nStatSplit[3]));
        const int nStat = m_nStatSplit[0];
        // Before a first choice the index may be outside 1 to 3, and the typed number is then
        // dropped.
        if (nStat >= 1 && nStat <= 3)
            m_nStatSplit[nStat] = nAmount;
    };
    switch (nControl) {
    case 1:
    case 2:
    case 3:
        // Must run before the new stat is set and the box cleared, or the number would go to the
        // wrong stat or be lost.
        storeTyped();
        m_nStatSplit[0] = nControl;
        m_EditBox[kStatSplitBox].ClearText();
        m_EditBox[kStatSplitBox].SetFocus();
        break;
    case 5: {
        // The last number typed is still only in the box, so it is stored before the sum is taken.
        storeTyped();
        const int nSum = m_nStatSplit[1] + m_nStatSplit[2] + m_nStatSplit[3];
        // Nothing is sent for a sum of 0 or one above the free points; message 58 appears instead,
        // and the window closes either way.
        if (nSum > 0 && nSum <= nFree)
            SendStatPoints(m_nStatSplit[1], m_nStatSplit[2], 0, m_nStatSplit[3]);
        else
            ShowSystemMessage(58);
        CloseWindow(kStatSplitWindow);
        break;
    }
    case 6:
        CloseWindow(kStatSplitWindow);
        break;
    default:
        break;
    }
}

void CInterfaceManager::OnSkillWindowClick(int nControl) {
    CSkillManager& skills = g_SkillManager;
    switch (nControl) {
    case 1:
    case 8:
        CloseWindow(kSkillWindow);
        break;
    case 2:
    case 3: {
        // The last top row that still fills the four lines: 10 learned skills give 6, and four or
        // fewer give 0, which stops scrolling.
        const int nLast = std::max(0, skills.m_nLearnedCount - kSkillRowsShown);
        const int nTop = skills.m_nSkillWindowTop + (nControl == 2 ? -1 : 1);
        skills.m_nSkillWindowTop = std::clamp(nTop, 0, nLast);
        // The scroll bar keeps its own position, so it has to be told after a button moved the
        // list.
        if (m_pScrollBars)
            m_pScrollBars->SetSkillFirstRow(skills.m_nSkillWindowTop);
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
        if (m_nServerValueA <= 0)
            break;
        // Controls 4 to 7 are the four visible rows: with top row 6, control 5 asks for entry 6 +
        // 5 - 4 = 7. A negative result means there is no skill to send.
        const int nSkill = skills.GetListEntry(skills.m_nSkillWindowTop + nControl - 4);
        if (nSkill < 0)
            break;
        Cm421Msg msg = {};
        msg.header.wType = CM_421;
        msg.nSkillCode = nSkill;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        break;
    }
    case 9:
    case 10:
    case 11:
    case 12:
        OpenWindow(kTabWindows[nControl - 9]);
        break;
    default:
        break;
    }
}

// A choice is written into the options object at once. Controls 44 and 45 end with Apply or Reset
// and close the window, so they return before the buttons are refreshed; an unknown control
// returns there too.
void CInterfaceManager::OnOptionsClick(int nControl) {
    if (!m_pGameOptions)
        return;
    CGameOptions& o = *m_pGameOptions;
    const auto flipChanged = [&] { o.m_bChanged = o.m_bChanged != 0 ? 0 : 1; };
    if (nControl == 5) {
        flipChanged();
    } else if (nControl >= 6 && nControl <= 9) {
        o.m_byScreen = static_cast<uint8_t>(nControl - 6);
        flipChanged();
    } else if (nControl >= 54 && nControl <= 60) {
        // Control 54 gives screen value 2 and control 60 gives 8.
        o.m_byScreen = static_cast<uint8_t>(nControl - 52);
        flipChanged();
    } else if (nControl == 10 || nControl == 11) {
        // Each button of a pair chooses its own value.
        o.m_nWindowMode = nControl - 10;
    } else if (nControl >= 12 && nControl <= 16) {
        o.m_byEffectLevel = static_cast<uint8_t>(nControl - 12);
    } else if (nControl >= 22 && nControl <= 26) {
        o.m_byMusicLevel = static_cast<uint8_t>(nControl - 22);
    } else if (nControl == 32 || nControl == 33) {
        o.m_bySysMouse = static_cast<uint8_t>(nControl - 32);
    } else if (nControl >= 34 && nControl <= 36) {
        o.m_byShadow = static_cast<uint8_t>(nControl - 34);
    } else if (nControl == 38 || nControl == 39) {
        o.m_byEffect = static_cast<uint8_t>(nControl - 38);
    } else if (nControl == 40 || nControl == 41) {
        o.m_byGameType = static_cast<uint8_t>(nControl - 40);
    } else if (nControl == 44) {
        o.Apply();
        CloseWindow(kOptionsWindow);
        return;
    } else if (nControl == 45) {
        o.Reset();
        CloseWindow(kOptionsWindow);
        return;
    } else if (nControl == 46) {
        o.SetDefaults();
    } else {
        return;
    }
    o.UpdateButtons();
}

// m_byBillingChoice other than 0 means a choice is pending, and until it is cleared elsewhere the
// list can neither close, scroll nor take another choice. The result is true only for a scroll
// button refused for that reason.
bool CInterfaceManager::OnBillingListClick(int nControl) {
    CInterfaceMenu& w = m_pInterfaceMenu[kBillingListWindow];
    const int nCount = std::clamp(m_nBillingCount, 0, static_cast<int>(std::size(m_BillingEntries)));
    const bool bChoiceOpen = m_byBillingChoice != 0;
    if (nControl == 1) {
        if (m_bBillingListDone != 0 && !bChoiceOpen)
            CloseWindow(kBillingListWindow);
    } else if (nControl == 7 || nControl == 8) {
        if (bChoiceOpen) {
            w.m_Controls[nControl].m_nPressed = 0;
            return true;
        }
        if (nControl == 7)
            m_nBillingTop = std::max(0, m_nBillingTop - 1);
        else if (m_nBillingTop < nCount - kBillingRowsShown)
            ++m_nBillingTop;
    } else if (nControl >= 13 && nControl <= 20) {
        const bool bFirstColumn = nControl <= 16;
        // The first column gives choices 1 to 4, the second 11 to 14: control 13 becomes 1 and
        // control 17 becomes 11.
        const int nChoice = bFirstColumn ? nControl - 12 : nControl - 6;
        if (bChoiceOpen) {
            // The press has already changed the button, so its state is set again: down for the
            // pending choice, up for the others.
            w.m_Controls[nControl].m_nPressed = nChoice == m_byBillingChoice ? 1 : 0;
            return false;
        }
        // Both columns count the same four rows. With top row 2, control 18 means entry 2 + 1 = 3
        // and choice 12.
        const int nLine = m_nBillingTop + (bFirstColumn ? nControl - 13 : nControl - 17);
        if (nLine >= 0 && nLine < nCount) {
            m_nBillingSelected = static_cast<uint8_t>(nLine);
            m_nBillingRow = static_cast<uint8_t>(nChoice);
            m_byBillingChoice = static_cast<uint8_t>(nChoice);
            ShowSystemMessage(213);
        } else {
            // A row without an entry lets its button spring back.
            w.m_Controls[nControl].m_nPressed = 0;
        }
    }
    return false;
}
