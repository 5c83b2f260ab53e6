// The buttons of the screens before the world: login (0) with the
// second-factor code (59), server select (1) with its server list (47),
// character select (2) with the deletion check (18) and creation (3).
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/LoginInfo.h"
#include "app/ServerSettings.h"
#include "net/ClientSession.h"
#include "net/Md5.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/WebPages.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"

#include <cstring>
#include <string>

namespace {

constexpr int kMessageBox = 12;
constexpr int kDeleteCheck = 18;
constexpr int kServerList = 47;
constexpr uint32_t kDoubleClickMs = 400;
constexpr int kCodeDigitsMin = 6;
// Nine digits is the longest code that is sure to fit an int32_t: 999999999 is below 2147483647,
// while ten digits could overflow the sum in ParseSecondFactorCode.
constexpr int kCodeDigitsMax = 9;

// Does nothing when the window has no such control, so the loops below can run over a whole range
// of control numbers.
void PressLogin(CInterfaceMenu& menu, int nControl, int nPressed) {
    if (MenuControl* c = menu.Control(nControl))
        c->m_nPressed = nPressed;
}

// Indexes the control array directly, without the null check PressLogin makes, so nControl must be
// a valid index.
bool IsLoginPressed(const CInterfaceMenu& menu, int nControl) {
    return menu.m_Controls[nControl].m_nPressed != 0;
}

// The program ends with the connection, at the latest two seconds from now.
void QuitWithConnection() {
    g_Session.m_nConnectState = CClientSession::kStateQuit;
    g_Session.m_NetClient.RequestClose();
    // The deadline is counted on the frame clock, not on plat::TickCount, so it has to be compared
    // with g_dwFrameTime.
    g_dwQuitTime = g_dwFrameTime + 2000;
}

// The typed second-factor code: 6 to 9 decimal digits; false for anything else.
bool ParseSecondFactorCode(const char* pszText, int32_t& nCode) {
    const size_t n = std::strlen(pszText);
    if (n < kCodeDigitsMin || n > kCodeDigitsMax)
        return false;
    int32_t value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (pszText[i] < '0' || pszText[i] > '9')
            return false;
        // Leading zeros count towards the length but not the value: "012345" passes as six digits
        // and gives 12345.
        value = value * 10 + (pszText[i] - '0');
    }
    // Written only once every character has passed, so on false the caller's variable keeps its
    // old value.
    nCode = value;
    return true;
}

// Cyclic steps of the creation choices.
int StepCyclic(int nValue, int nStep, int nCount) {
    // The C++ remainder takes the sign of the dividend: stepping 0 by -1 in a count of 10 gives
    // -1, which becomes 9, and 9 + 1 wraps to 0. nCount must not be zero; callers with a variable
    // count test it first.
    const int v = (nValue + nStep) % nCount;
    return v < 0 ? v + nCount : v;
}

} // namespace

// As in the other click handlers here, true leaves the pressed marks as the handler set them and
// false lets the button come up again.
bool CInterfaceManager::OnLoginClick(int nControl) {
    CInterfaceMenu& w = m_pInterfaceMenu[0];
    switch (nControl) {
    case 0:
        m_EditBox[0].m_bFocus = 0;
        m_EditBox[1].m_bFocus = 0;
        break;
    case 1:
        // A second press while a reply is outstanding must not open another connection.
        if (m_bWaitingReply == 1)
            break;
        if (g_Session.ConnectLoginServer()) {
            m_EditBox[0].m_bFocus = 0;
            m_EditBox[1].m_bFocus = 0;
            g_Input.SetFocusWindow(nullptr);
            // Login stays down until the answer.
            PressLogin(w, 1, 1);
            return true;
        }
        break;
    case 2:
        BackScreenMode();
        break;
    case 3:
        OpenSettingPage(g_ServerSettings.strHomePage, "HomePage");
        break;
    case 4:
        RememberAccountId(1);
        break;
    case 5:
        m_bIdBoxActive = 1;
        m_EditBox[0].SetFocus();
        // A click on the id box empties it, whereas a click on the password box below keeps what
        // was typed.
        m_EditBox[0].ClearText();
        break;
    case 6:
        m_bIdBoxActive = 0;
        m_EditBox[1].SetFocus();
        break;
    default:
        break;
    }
    return false;
}

// Also called with control 1 by UpdateLoginScreens when Enter is pressed in the code box, so the
// checks for sending belong here and not with the mouse handling.
bool CInterfaceManager::OnSecondFactorClick(int nControl) {
    CEditBox& box = m_EditBox[13];
    switch (nControl) {
    case 0:
        box.ClearText();
        box.SetFocus();
        break;
    case 1: {
        if (m_bLoginPending == 1)
            break; // one check at a time
        int32_t nCode = 0;
        // A malformed code only shows a message. m_bLoginPending is still clear at this point, so
        // the player can correct the text and press OK again.
        if (!ParseSecondFactorCode(box.GetText(), nCode)) {
            ShowSystemMessage(148);
            break;
        }
        AccountCheckMsg msg = {};
        msg.header.wType = LCP_Account_Check;
        // The copy takes the full width of the field whatever the text length, so the last byte is
        // then forced to zero to guarantee a terminated id.
        std::memcpy(msg.szUserId, g_LoginInfo.szUserId, sizeof(msg.szUserId));
        msg.szUserId[sizeof(msg.szUserId) - 1] = '\0';
        {
            Md5 md5;
            // strnlen bounds the length by the password field, so a password that fills it without
            // a terminator is still read within its limits. The message gets exactly 32 characters
            // of digest text and no terminator.
            const char* pszDigest = md5.Digest(
                g_LoginInfo.szPassword,
                static_cast<uint32_t>(strnlen(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword))));
            std::memcpy(msg.szPassword, pszDigest, 32);
            std::memset(g_szMd5Text, 0, sizeof(g_szMd5Text));
        }
        msg.nClientVersion = g_App.m_nClientVersion;
        msg.nCheckMark = nCode;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        // The local copy, with its digest and code, is wiped once it has been handed to Send; the
        // wipe must stay behind that call.
        std::memset(&msg, 0, sizeof(msg));
        g_DebugConsole.Log("\n LCP_Account_Check");
        // Until its answer the window is deaf, as for every account check.
        m_bLoginPending = 1;
        break;
    }
    case 2:
        // The same way back to the login window that UpdateLoginScreens takes when the time for
        // the code runs out.
        CloseWindow(59);
        OpenWindow(0);
        RememberAccountId(0);
        m_nScreenMode = 0;
        break;
    case 3:
        box.SetFocus();
        break;
    case 5:
        OpenSettingPage(g_ServerSettings.strSecondFactorPage, "SecondFactorPage");
        break;
    default:
        break;
    }
    return false;
}

bool CInterfaceManager::OnServerSelectClick(int nControl) {
    CInterfaceMenu& w = m_pInterfaceMenu[1];
    if (nControl >= 3 && nControl <= 12) {
        const int nGroup = nControl - 3;
        // The ten group buttons work as one radio set: all are released before the clicked one is
        // pressed, so one at most is down. Control 5, for example, chooses group index 2.
        for (int c = 3; c <= 12; ++c)
            PressLogin(w, c, 0);
        PressLogin(w, nControl, 1);
        OpenWindow(kServerList);
        m_nServerGroup = nGroup;
        // A button beyond the received group count has no record to read, so the guild manager
        // then keeps its previous group.
        if (nGroup < m_ServerList.byGroupCount)
            g_GuildManager.m_nServerGroup = m_ServerList.groups[nGroup].byPosition;
        SelectServerGroup(nGroup);
        return true; // the group stays chosen
    }
    switch (nControl) {
    case 1: {
        if (m_bWaitingReply == 1)
            break;
        // The group indexes slotMap below, so a value outside the table, such as a negative one,
        // has to stop here.
        if (m_nServerGroup < 0 || m_nServerGroup >= ServerList::kMaxGroups)
            break;
        const CInterfaceMenu& lines = m_pInterfaceMenu[kServerList];
        // Line controls count from 1 and the slot map from 0: a pressed control 4 reads entry 3 of
        // the group.
        for (int i = 1; i <= ServerList::kSlotsPerGroup; ++i) {
            const MenuControl& line = lines.m_Controls[i];
            if (line.m_nPressed == 0 || line.m_bHidden != 0)
                continue;
            const int s = m_ServerList.slotMap[m_nServerGroup][i - 1];
            if (s >= m_ServerList.nServerCount || s >= ServerList::kMaxServers)
                continue; // an empty line
            const uint8_t byState = m_ServerList.servers[s].byState;
            // A refused state returns before anything is changed, so the player stays on this
            // screen and can pick another line.
            if (byState == 3 || byState == 4) {
                ShowSystemMessage(byState == 3 ? 142 : 141);
                return false; // refused: Connect is released
            }
            g_GuildManager.SetServerLine(s);
            // Two different numbers are kept: the line within the group, counted from 1, and the
            // index of the server in the whole list.
            m_nServerLine = static_cast<uint8_t>(i);
            m_nServerIndex = s;
            g_GuildManager.LoadGuildData();
            // The friends saved in the chosen group's folder: the friend tab
            // lists them after the rows the server's replies fill.
            g_GuildManager.LoadFriendList();
            g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
            g_Camera.StartAutoCamera(0); // sends the server choice
            m_bWaitingReply = 1;
            break;
        }
        // The break inside the loop lands here too. After a successful choice the mode is already
        // character select, so the message appears only when no pressed, visible line led to a
        // server.
        if (g_App.m_nGameMode == CClientApp::kModeLogin)
            ShowSystemMessage(111);
        break;
    }
    case 2:
        // With automatic login, Back ends the program instead of returning to the previous screen.
        if (g_App.m_bAutoLogin == 1)
            QuitWithConnection();
        else
            BackScreenMode();
        break;
    default:
        break;
    }
    return false;
}

bool CInterfaceManager::OnServerListClick(int nControl) {
    if (nControl < 1 || nControl > ServerList::kSlotsPerGroup)
        return false;
    CInterfaceMenu& w = m_pInterfaceMenu[kServerList];
    // Choosing a line only moves the pressed mark. Connect in OnServerSelectClick looks for that
    // mark later and does the real work.
    for (int c = 1; c <= ServerList::kSlotsPerGroup; ++c)
        PressLogin(w, c, 0);
    PressLogin(w, nControl, 1);
    return true; // the line stays chosen
}

bool CInterfaceManager::OnCharacterSelectClick(int nControl) {
    CInterfaceMenu& w = m_pInterfaceMenu[2];
    const int nChosen = g_Pc.m_nSelectedPc;
    // Taken before the switch, so in the slot cases it still describes the previous selection. The
    // range test comes first because the selection can be -1.
    const bool bChosenUsed =
        nChosen >= 0 && nChosen < CPcManager::kSelectSlots && g_Pc.m_SelectSlotUsed[nChosen] != 0;
    switch (nControl) {
    case 0:
    case 1:
    case 2: {
        // While a message or the deletion check is open the selection must not move, or the player
        // would be confirming for another character.
        if (IsWindowShown(kMessageBox) || IsWindowShown(kDeleteCheck))
            break;
        for (int c = 3; c <= 5; ++c)
            w.m_Controls[c].m_bHidden = 1;
        const uint32_t dwNow = plat::TickCount();
        w.m_Controls[3 + nControl].m_bHidden = 0;
        // Must be worked out before m_nSelectedSlot is overwritten, or every click would look like
        // a second one on the same slot. A gap of 399 ms counts as a double click, 400 ms does
        // not, and unsigned subtraction keeps the gap right when the tick counter wraps.
        const bool bDouble = nControl == m_nSelectedSlot && dwNow - m_dwLastClickTime < kDoubleClickMs;
        m_nSelectedSlot = nControl;
        g_Pc.m_nSelectedPc = static_cast<int16_t>(nControl);
        // A double click acts as the start button, control 9. The new slot is already in
        // g_Pc.m_nSelectedPc, which case 9 reads.
        if (bDouble) {
            PressLogin(w, nControl, 0);
            m_nPressedControl = 9;
            OnControlClick(2, 9);
            return true;
        }
        m_dwLastClickTime = dwNow;
        break;
    }
    case 6:
        if (g_Session.m_nCharCount > 2) {
            ShowSystemMessage(25);
            PressLogin(w, 6, 0);
        } else {
            // A negative result means no free slot, and then the creation window is not opened.
            m_nSelectedSlot = g_Pc.FirstFreeSelectSlot();
            if (m_nSelectedSlot >= 0) {
                m_nScreenMode = 3;
                OpenWindow(3);
                CloseWindow(2);
            }
        }
        // The creation choices go back to zero on every path of this case, even when creation was
        // refused.
        m_nCreateHairStyle = 0;
        m_nCreateHairColour = 0;
        m_nCreateFace = 0;
        break;
    case 7:
        if (bChosenUsed)
            OpenWindow(kDeleteCheck);
        break;
    case 8:
        BackScreenMode();
        break;
    case 9:
        if (m_bWaitingReply == 1)
            break;
        // -1 stands for no selection. The button is released by hand because this path returns
        // true.
        if (nChosen == -1) {
            ShowSystemMessage(3);
            PressLogin(w, 9, 0);
            return true;
        }
        // A selected but empty slot falls through without a message.
        if (bChosenUsed) {
            m_nPlaySlot = nChosen;
            g_Camera.StartAutoCamera(1);
            m_bStartPressed = 1;
            CloseWindow(2);
            // The inventory's layout follows the chosen character's body.
            m_pInterfaceMenu[6].Create(g_App.m_szGameDir, 6);
            m_bWaitingReply = 1;
        }
        break;
    case 10:
        ErrorLogWrite("\nITF_CHARSELECT Cancel Button");
        QuitWithConnection();
        break;
    case 11:
        // The button is a toggle: its pressed state after the click becomes the flag, which is set
        // before the characters are dressed again.
        g_Pc.m_bSelectShowCostume = IsLoginPressed(w, 11) ? 1 : 0;
        g_Pc.DressSelectCharacters();
        break;
    case 12:
        g_Pc.m_bSelectShowHorseCostume = IsLoginPressed(w, 12) ? 1 : 0;
        g_Pc.DressSelectHorses();
        break;
    default:
        break;
    }
    return false;
}

bool CInterfaceManager::OnDeleteCheckClick(int nControl) {
    switch (nControl) {
    case 1:
        if (m_bWaitingReply != 1)
            g_Session.CheckPassword();
        break;
    case 2:
        CloseWindow(kDeleteCheck);
        break;
    case 3:
        // Edit box 1 is also the password box of the login window; DrawPasswordBoxContents draws
        // it here.
        m_EditBox[1].SetFocus();
        break;
    default:
        break;
    }
    return false;
}

bool CInterfaceManager::OnCreationClick(int nControl) {
    CInterfaceMenu& w = m_pInterfaceMenu[3];
    // Class k of the window (0: controls 3 and 9, 1: controls 4 and 10,
    // 2: controls 5 and 11) as the creation request's class 1..3: the second
    // button is the class without a body choice.
    static constexpr int kCreateClass[3] = {1, 3, 2};
    // The class is read back from the pressed marks of controls 9 to 11 and stays -1 while none is
    // down.
    int nClass = -1;
    for (int k = 0; k < 3; ++k)
        if (IsLoginPressed(w, 9 + k))
            nClass = k;
    const bool bBody = IsLoginPressed(w, 13) || IsLoginPressed(w, 22);

    if ((nControl >= 3 && nControl <= 5) || (nControl >= 9 && nControl <= 11)) {
        // Each class has two controls that do the same: 4 and 10 both give k = 1.
        const int k = nControl >= 9 ? nControl - 9 : nControl - 3;
        // The class without a body choice starts with both body buttons up and body 0; the other
        // two start with control 13 down and body 1, matching m_nCreateBody below.
        PressLogin(w, 13, k == 1 ? 0 : 1);
        PressLogin(w, 22, 0);
        for (int c = 9; c <= 11; ++c)
            PressLogin(w, c, 0);
        PressLogin(w, 9 + k, 1);
        for (int c = 6; c <= 8; ++c)
            w.m_Controls[c].m_bHidden = 1;
        w.m_Controls[6 + k].m_bHidden = 0;
        m_nCreateHairColour = 0;
        m_nCreateHairStyle = 0;
        m_nCreateFace = 0;
        if (m_pPreviewTurn)
            *m_pPreviewTurn = 0;
        m_nCreateClass = kCreateClass[k];
        m_nCreateBody = k == 1 ? 0 : 1;
        return true; // the class stays chosen
    }

    switch (nControl) {
    case 12:
        m_EditBox[2].SetFocus();
        break;
    case 13:
    case 22:
        // For the class without a body choice both buttons are forced up again, so a click cannot
        // give it a body.
        if (nClass == 1) {
            PressLogin(w, 13, 0);
            PressLogin(w, 22, 0);
            m_nCreateBody = 0;
        } else {
            PressLogin(w, nControl, 1);
            PressLogin(w, nControl == 13 ? 22 : 13, 0);
            m_nCreateBody = nControl == 13 ? 1 : 2;
        }
        return true; // the body stays chosen
    case 14:
    case 15:
        if ((nClass == 0 || nClass == 2) && bBody) {
            m_nCreateHairColour = StepCyclic(m_nCreateHairColour, nControl == 14 ? -1 : 1, 10);
            g_Pc.SetPcAppearance(m_nCreateHairColour, m_nCreateHairStyle, m_nCreateFace, -1);
        }
        break;
    case 16:
    case 17: {
        // The number of styles depends on class and body: six for the first class with either
        // body, three for the third class with control 13 only. Zero disables the arrows, which
        // also keeps StepCyclic from dividing by zero.
        int nCount = 0;
        if (nClass == 0 && bBody)
            nCount = 6;
        else if (nClass == 2 && IsLoginPressed(w, 13))
            nCount = 3;
        if (nCount > 0) {
            m_nCreateHairStyle = StepCyclic(m_nCreateHairStyle, nControl == 16 ? -1 : 1, nCount);
            g_Pc.SetPcAppearance(m_nCreateHairColour, m_nCreateHairStyle, m_nCreateFace, -1);
        }
        break;
    }
    case 18:
    case 19: {
        int nCount = 0;
        if (nClass == 0 && bBody)
            nCount = 4;
        else if (nClass == 1 || (nClass == 2 && bBody))
            nCount = 3;
        if (nCount > 0)
            m_nCreateFace = StepCyclic(m_nCreateFace, nControl == 18 ? -1 : 1, nCount);
        // Unlike the hair cases, this applies the appearance even when there was no face to step.
        g_Pc.SetPcAppearance(m_nCreateHairColour, m_nCreateHairStyle, m_nCreateFace, -1);
        break;
    }
    case 20:
        if (m_bWaitingReply == 1)
            break;
        if (g_Session.SendCreateCharacter())
            return true; // Create stays down until the answer
        // Nothing was sent, so no answer will come to release the button.
        PressLogin(w, 20, 0);
        break;
    case 21:
        BackScreenMode();
        break;
    default:
        break;
    }
    return false;
}

void CInterfaceManager::TurnCreationPreview(int nControl) {
    if ((nControl != 1 && nControl != 2) || !m_pPreviewTurn)
        return;
    // The old turn is handed over as an argument because *m_pPreviewTurn already holds the new one
    // at the call.
    const int nBefore = *m_pPreviewTurn;
    *m_pPreviewTurn += nControl == 1 ? 1 : -1;
    g_Pc.TurnPreviewCharacter(nBefore);
}
