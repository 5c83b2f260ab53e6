// Opening and closing the interface windows: each window's own set-up and
// clean-up, the 6/28 pair and the game windows closed on a new placement.
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/FrameTime.h"
#include "app/GameOptions.h"
#include "app/InputManager.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "ui/windows/GuildUI.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"

#include <cstring>

namespace {

// Opens and closes windows by number through two large switches over one shared window array.
// OpenWindow marks the window as shown and raises it before its own case runs; CloseWindow runs
// the case first and clears the mark last. Cases call both functions again to shut rival windows
// or bring up companions, so the order of calls inside a case matters. Edit boxes, the buttons of
// window 5 and many values are shared between windows, which is why closing resets them.
// ToggleWindow and the two group-closing functions build on this pair.
int Trunc(float f) {
    return static_cast<int>(f);
}

} // namespace

// A window or control that the lookups do not find is ignored. SetPressed and SetHidden below
// index the array without a check, so give those two only numbers known to be valid.
void CInterfaceManager::SetControlState(int nWindow, int nControl, bool bOn) {
    CInterfaceMenu* menu = Menu(nWindow);
    MenuControl* c = menu != nullptr ? menu->Control(nControl) : nullptr;
    if (c != nullptr)
        c->m_nPressed = bOn ? 1 : 0;
}

namespace {

void SetPressed(CInterfaceMenu& menu, std::initializer_list<int> controls, int nPressed) {
    for (int c : controls)
        menu.m_Controls[c].m_nPressed = nPressed;
}

void SetHidden(CInterfaceMenu& menu, std::initializer_list<int> controls, int nHidden) {
    for (int c : controls)
        menu.m_Controls[c].m_bHidden = nHidden;
}

// The keyboard back to the main window.
void KeyboardToMain() {
    // Two separate focus states are cleared: the input manager's focus window and the focus held
    // by the edit boxes.
    g_Input.SetFocusWindow(nullptr);
    g_InterfaceManager.ClearEditBoxFocus();
}

} // namespace

void CInterfaceManager::OpenWindow(int n) {
    if (n < 0 || n >= kWindowCount)
        return;
    // Window 11 gives way to whatever opens next, except window 12 and itself.
    if (n != 11 && n != 12 && IsWindowShown(11))
        CloseWindow(11);
    CInterfaceMenu& w = m_pInterfaceMenu[n];
    CInterfaceMenu& bar = m_pInterfaceMenu[5];
    // The mark is set before the switch, so nested calls already see this window as open. Case 53
    // depends on that, and case 42 has to undo it when it refuses to open.
    w.m_bShown = 1;
    RaiseWindow(n);
    switch (n) {
    case 0:
        // Boxes 0 and 1 are shared with other windows. The limit of 13 holds while the login
        // window is open, and CloseWindow(0) sets 11 again.
        m_EditBox[0].SetLimit(13, false);
        m_EditBox[1].SetLimit(13, false);
        // Control 4 is the check mark that RememberAccountId restores. When it is pressed, the
        // focus starts in box 1, otherwise in box 0.
        m_EditBox[w.m_Controls[4].m_nPressed == 1 ? 1 : 0].SetFocus();
        break;
    case 1:
        m_nServerGroup = 0;
        ResetServerList();
        break;
    case 2:
        SetHidden(w, {3, 4, 5}, 1);
        if (g_Pc.m_bSelectShowCostume == 1)
            w.m_Controls[11].m_nPressed = 1;
        if (g_Pc.m_bSelectShowHorseCostume == 1)
            w.m_Controls[12].m_nPressed = 1;
        break;
    case 3:
        ResetCreateCharState();
        // Box 2 is borrowed here and placed over control 12; CloseWindow(3) moves it back to its
        // usual place.
        MoveEditBox(2, Trunc(w.m_Controls[12].m_fX) + 5, Trunc(w.m_Controls[12].m_fY) + 5, 140, 14);
        m_EditBox[2].ClearText();
        m_EditBox[2].SetFocus();
        w.m_Controls[6].m_bHidden = 0;
        SetHidden(w, {7, 8}, 1);
        SetPressed(w, {9, 13}, 1);
        SetPressed(w, {10, 11, 20, 22}, 0);
        // The request's choices as the pressed buttons show them.
        m_nCreateClass = 1;
        m_nCreateBody = 1;
        break;
    case 4:
        // Expand the chat log.
        w.m_Controls[2].m_fY = w.m_Controls[0].m_fY - 22.0f;
        // Counterpart of CloseWindow(4), which hides this list again except for 2 and 9 and shows
        // control 4 in its place.
        SetHidden(w, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0);
        w.m_Controls[4].m_bHidden = 1;
        w.m_Controls[9].m_fY = w.m_Controls[3].m_fY;
        break;
    case 6: {
        const int model = g_Pc.m_MyEntry.nIndex;
        // Control 1 is shown for character indexes 2 to 4 and hidden for the rest.
        w.m_Controls[1].m_bHidden = model >= 2 && model <= 4 ? 0 : 1;
        SetPressed(bar, {46, 52}, 1);
        w.m_Controls[20].m_nPressed = 1;
        w.m_Controls[21].m_nPressed = 0;
        SelectInventoryPage(m_nInventoryPage);
        m_bInventoryOpen[0] = m_bInventoryOpen[1] = 1;
        CloseWindow(40);
        // Window 90 comes up with window 6 unless 37, 81 or 53 is open. A case that opens 6 but
        // does not want 90 has to close 90 afterwards.
        if (!IsWindowShown(37) && !IsWindowShown(81) && !IsWindowShown(53))
            OpenWindow(90);
        break;
    }
    case 8:
        // Windows 8, 14, 17 and 19 exclude one another. The closing has to come before the buttons
        // are pressed, because closing any of them releases 47 and 53 of window 5, even if it was
        // not open.
        for (int other : {17, 14, 19, 40})
            CloseWindow(other);
        SetPressed(bar, {47, 53}, 1);
        w.m_Controls[6].m_nPressed = 1;
        SetPressed(w, {7, 8, 9}, 0);
        break;
    case 9:
        w.m_Controls[1].m_nPressed = 1;
        m_bShopPage[0] = 1;
        m_bShopPage[1] = m_bShopPage[2] = 0;
        CloseWindow(40);
        CloseWindow(90);
        break;
    case 10:
        if (IsWindowShown(9))
            CloseWindow(9);
        if (!IsWindowShown(6))
            OpenWindow(6);
        ClearTradeGrids(); // emptied, and drawn
        SetPressed(w, {1, 3, 5}, 0);
        CloseWindow(40);
        // Opening clears the partner, so a partner set before OpenWindow(10) is lost; set it
        // afterwards.
        m_nTradePartner = -1;
        // Has to follow OpenWindow(6) above, which may have just opened window 90.
        CloseWindow(90);
        break;
    case 14:
        for (int other : {8, 17, 19})
            CloseWindow(other);
        SetPressed(bar, {47, 53}, 1);
        SetPressed(w, {69, 70, 72}, 0);
        w.m_Controls[71].m_nPressed = 1;
        // The tab whose button is still pressed comes up again; with neither 4 nor 5 pressed it is
        // the main tab.
        if (w.m_Controls[4].m_nPressed == 1)
            ShowGuildTab();
        else if (w.m_Controls[5].m_nPressed == 1)
            ShowFriendTab();
        else
            ShowCommunityMainTab();
        m_bCommunityPending = 0;
        break;
    case 15:
        bar.m_Controls[67].m_nPressed = 1;
        break;
    case 16:
        // The deadline is absolute, on the frame clock: opened at 10000, it falls at 17000.
        m_dwInviteDeadline = g_dwFrameTime + 7000;
        break;
    case 17:
        for (int other : {8, 14, 19, 40})
            CloseWindow(other);
        SetPressed(bar, {47, 53, 66}, 1);
        SetPressed(w, {9, 11, 12}, 0);
        w.m_Controls[10].m_nPressed = 1;
        m_bSkillWindowOpen = 1;
        RefreshListScrollBar(17, g_SkillManager.m_nLearnedCount);
        break;
    case 18:
        // Box 1 is the one the login window uses, so CloseWindow(18) has to empty it and put its
        // limit back to 11.
        m_EditBox[1].SetLimit(13, false);
        m_EditBox[1].SetFocus();
        break;
    case 19:
        for (int other : {8, 17, 14})
            CloseWindow(other);
        SetPressed(bar, {47, 53, 65}, 1);
        SetPressed(w, {10, 11, 12}, 0);
        w.m_Controls[13].m_nPressed = 1;
        ShowQuestWindowTab(m_byQuestDetail, m_byQuestTab);
        break;
    case 20:
        m_EditBox[0].SetFocus();
        m_EditBox[0].ClearText();
        // Without this, the amount entered the last time would still stand when the window opens
        // again.
        m_nEnteredAmount = 0;
        break;
    case 21:
        if (!IsWindowShown(6))
            OpenWindow(6);
        // Window 21 and the windows 54 to 56 exclude each other; the cases 54 to 56 close 21 in
        // turn.
        for (int other : {54, 55, 56})
            if (IsWindowShown(other))
                CloseWindow(other);
        SelectWarehousePage(0);
        SetPressed(w, {6, 7}, 0);
        CloseWindow(40);
        CloseWindow(90);
        break;
    case 23: {
        // Controls 0 and 3 swap places: a partner value of -1 shows 0, another value shows 3.
        const bool bUnite = g_Pc.m_nUnitePartner != -1;
        w.m_Controls[0].m_bHidden = bUnite ? 1 : 0;
        w.m_Controls[3].m_bHidden = bUnite ? 0 : 1;
        m_bPlayerPopupPending = 0;
        break;
    }
    case 24:
        w.m_Controls[15].m_fY = w.m_Controls[14].m_fY;
        CloseWindow(90);
        break;
    case 26:
        w.m_Controls[21].m_fY = w.m_Controls[20].m_fY;
        break;
    case 28: {
        SetHidden(w, {7, 8, 9}, 1);
        const int model = g_Pc.m_MyEntry.nIndex;
        // Indexes 0 and 1 show control 7, 2 shows 8, and 3 and 4 show 9. Another index leaves all
        // three hidden.
        if (model == 0 || model == 1)
            w.m_Controls[7].m_bHidden = 0;
        else if (model == 2)
            w.m_Controls[8].m_bHidden = 0;
        else if (model == 3 || model == 4)
            w.m_Controls[9].m_bHidden = 0;
        // This pressed state also records that window 28 is open: CloseWindow(6) reads it to
        // decide whether to close 28 too.
        m_pInterfaceMenu[6].m_Controls[14].m_nPressed = 1;
        w.m_Controls[12].m_nPressed = 0;
        w.m_Controls[13].m_nPressed = 1;
        UpdateHorseButtons();
        break;
    }
    case 29:
        // The own horse list stays open from its first page.
        g_HorseList.m_nShownPage = 0;
        break;
    case 30:
        // The purpose and target of the input are not touched, so they can be set before opening.
        // ConfirmTextInput reads them later.
        m_EditBox[4].ClearText();
        m_EditBox[4].SetFocus();
        break;
    case 31:
        CloseWindow(40);
        w.m_Controls[2].m_nPressed = 0;
        OpenWindow(6);
        break;
    case 32:
        m_nWindow32Values[0] = m_nWindow32Values[1] = -1;
        break;
    case 33:
        m_EditBox[5].ClearText();
        m_EditBox[6].ClearText();
        m_EditBox[5].SetFocus();
        break;
    case 35:
    case 36:
        // Windows 35 and 36 share m_Charm and the related values, so opening either one prepares
        // both.
        m_pInterfaceMenu[35].m_Controls[34].m_fY = m_pInterfaceMenu[35].m_Controls[33].m_fY;
        m_pInterfaceMenu[36].m_Controls[33].m_bHidden = 1;
        m_Charm.ClearSlots();
        m_nCharmChosenSlot = 0;
        m_bCharmSecondMark = 1;
        m_Charm.m_nCharmCount = 0;
        // The close button works until Make sends a request.
        m_Charm.m_bCharmFlagA = 1;
        m_nCharmResult = -1;
        m_Charm.nChosen = -1;
        CloseWindow(90);
        break;
    case 37:
        m_nShopBuySerial = 0;
        m_bShopOpenFlag = 1;
        CloseWindow(90);
        break;
    case 39: {
        const MenuControl& own = m_pInterfaceMenu[37].m_Controls[0];
        // The slots carry positions laid out for window 37, and the copy is shifted to window 39.
        // With the corners at (100, 50) and (400, 80), a slot at (110, 60) moves to (410, 90). The
        // source grid keeps its own positions.
        const int dx = Trunc(w.m_Controls[0].m_fX) - Trunc(own.m_fX);
        const int dy = Trunc(w.m_Controls[0].m_fY) - Trunc(own.m_fY);
        for (int i = 0; i < 60; ++i) {
            CItemSlot& slot = m_PrivateShop.m_VisitedShopGrid[i];
            slot = m_PrivateShop.m_PrivateShopGrid[i];
            slot.m_nX += dx;
            slot.m_nY += dy;
        }
        m_bShopVisit = 1;
        CloseWindow(90);
        break;
    }
    case 40:
        if (m_pGameOptions)
            m_pGameOptions->CopyFromSettings();
        break;
    case 42:
        // Window 42 does not open while 63 is up. It is already marked as shown at this point, so
        // it is closed again before the request below is sent.
        if (IsWindowShown(63)) {
            CloseWindow(42);
            break;
        }
        // The list state is cleared before the request goes out, so entries counted at the last
        // opening are not taken for the new answer.
        m_nBillingCount = 0;
        m_nBillingTop = 0;
        m_bBillingListDone = 0;
        SendCP_Item_Billing(0, 0);
        m_dwBillingDeadline = g_dwFrameTime + 7000;
        CloseWindow(40);
        break;
    case 43:
        m_EditBox[9].ClearText();
        m_EditBox[9].SetFocus();
        break;
    case 46:
        m_EditBox[10].ClearText();
        m_EditBox[10].SetFocus();
        break;
    case 48:
    case 50:
    case 52:
        m_nMailValues[0] = m_nMailValues[1] = 0;
        m_nMailSelection = 1000;
        m_nMailCount = 0;
        // Windows 48, 50 and 52 share the mail fields, but only 48 starts with an empty attachment
        // and no money.
        if (n == 48) {
            m_Service.MailAttachment = CItemSlot{};
            m_Service.nMailMoney = 0;
            m_MailAttachment[0] = m_MailAttachment[1] = 0;
        }
        m_EditBox[11].ClearText();
        m_EditBox[12].ClearText();
        m_MultiLineEditBox.ClearText();
        // Mail modes 1 to 3 start in box 12, other modes in box 11.
        m_EditBox[m_byMailMode >= 1 && m_byMailMode <= 3 ? 12 : 11].SetFocus();
        break;
    case 49:
        // The scroll bar and its drag follow the letters the server listed.
        m_nMailCount = std::clamp<int>(m_ListWindows.nEntryCount, 0, ListWindows::kMaxEntries);
        RefreshListScrollBar(49, m_nMailCount);
        break;
    case 53:
        // Window 53 is already marked as shown, so the nested call leaves window 90 closed.
        OpenWindow(6);
        break;
    case 54:
    case 55:
    case 56:
        if (IsWindowShown(21))
            CloseWindow(21);
        break;
    case 59:
        m_EditBox[13].ClearText();
        m_EditBox[13].SetFocus();
        m_nScreenMode = 8;
        break;
    case 63:
        CloseWindow(42);
        break;
    case 64:
        CreateMarkTextures();
        BuildHueStrip();
        // Box 16 gets its limit and focus only in mode 0. CloseWindow(64) sets the mode back to 0,
        // so another mode has to be set before each opening.
        if (m_byGuildCreateMode == 0) {
            m_EditBox[16].SetLimit(11, true);
            m_EditBox[16].SetFocus();
        }
        BuildColourGradient(0x00FFFF00u);
        break;
    case 65:
        CloseWindow(64);
        CloseWindow(66);
        FillMarkList(0);
        break;
    case 66:
        CloseWindow(64);
        CloseWindow(65);
        CreateMarkTextures();
        LoadChosenMark();
        BuildColourGradient(0x00FFFF00u);
        BuildHueStrip();
        break;
    case 67:
        for (int other : {72, 73, 74, 76})
            CloseWindow(other);
        m_EditBox[17].ClearText();
        m_EditBox[17].SetLimit(11, true);
        m_EditBox[17].SetFocus();
        break;
    case 71:
        // Windows 71 and 76 also close window 14, which 67, 72, 73 and 74 leave open.
        for (int other : {14, 67, 72, 73, 74, 76})
            CloseWindow(other);
        if (m_pGuildUI) {
            // The count is read after this call, so the scroll bar fits the list as the call
            // leaves it.
            m_pGuildUI->OnOpenMemberList();
            RefreshListScrollBar(71, m_pGuildUI->GetMemberCount());
        }
        break;
    case 72:
        for (int other : {67, 73, 74, 76})
            CloseWindow(other);
        if (m_pGuildUI)
            m_pGuildUI->OnOpenGradeWindow();
        break;
    case 73:
        for (int other : {74, 67, 72})
            CloseWindow(other);
        // Emptied first, so the box is blank even without a guild UI, and text that the call below
        // may put in is not wiped.
        m_NoticeEditBox.ClearText();
        if (m_pGuildUI)
            m_pGuildUI->OnOpenNoticeWindow();
        m_bNoticeEditing = 1;
        break;
    case 74:
        for (int other : {73, 67, 72})
            CloseWindow(other);
        break;
    case 76:
        for (int other : {14, 67, 72, 73, 74, 71})
            CloseWindow(other);
        m_EditBox[18].ClearText();
        m_EditBox[18].SetLimit(13, true);
        m_EditBox[18].SetFocus();
        break;
    case 77:
        // This start time comes from plat::TickCount, not from g_dwFrameTime, so elapsed time has
        // to be measured on the same clock.
        m_dwTimedBarStart = plat::TickCount();
        break;
    case 81:
        // These 45 controls, 10 to 54, start hidden. The server is asked for the list only while
        // m_bCashListAsked is 0.
        for (int c = 10; c <= 54; ++c)
            w.m_Controls[c].m_bHidden = 1;
        m_nCashServiceValues[0] = m_nCashServiceValues[1] = 0;
        if (m_bCashListAsked == 0)
            g_Session.SendCashShopList();
        break;
    case 82:
        // The chosen gift recipient is cleared (no friend chosen yet).
        std::memset(m_szGiftName, 0, sizeof(m_szGiftName));
        m_nGiftFriend = -1;
        break;
    case 86:
        std::memset(m_nStatSplit, 0, sizeof(m_nStatSplit));
        break;
    default:
        break;
    }
}

// There is no test whether the window is shown, so a case also runs for a closed window and has to
// bear repetition. A case must not close a window whose own case closes this one again, since
// nothing would end the recursion.
void CInterfaceManager::CloseWindow(int n) {
    if (n < 0 || n >= kWindowCount)
        return;
    CInterfaceMenu& w = m_pInterfaceMenu[n];
    CInterfaceMenu& bar = m_pInterfaceMenu[5];
    // Resolution indexes from 2 up place edit box 2 at y 749, the lower ones at 581.
    const bool bWide = g_App.m_nResolutionIndex >= 2;
    switch (n) {
    case 0:
        for (int box : {0, 1}) {
            m_EditBox[box].SetLimit(11, true);
            ClearEditBox(m_EditBox[box]);
        }
        w.m_Controls[1].m_nPressed = 0;
        KeyboardToMain();
        for (int channel = 1; channel <= 4; ++channel)
            m_NoticePanel.ClearChannel(channel);
        break;
    case 1:
        for (int c = 3; c <= 12; ++c)
            w.m_Controls[c].m_nPressed = 0;
        // Controls 1 to 10 of window 47 are the server lines that SelectServerGroup shows; they
        // are released and closed along with the group list.
        for (int c = 1; c <= 10; ++c)
            m_pInterfaceMenu[47].m_Controls[c].m_nPressed = 0;
        CloseWindow(47);
        HideMessageBox();
        break;
    case 2:
        MoveEditBox(2, 27, bWide ? 749 : 581, 75, 14);
        HideMessageBox();
        break;
    case 3: {
        m_nScreenMode = 2;
        MoveEditBox(2, 27, bWide ? 749 : 581, 75, 14);
        // Box 4 is set back at the input field of window 30, 10 to the right and 29 down from its
        // control 0, ready for the text-input popup.
        const MenuControl& input = m_pInterfaceMenu[30].m_Controls[0];
        MoveEditBox(4, Trunc(input.m_fX) + 10, Trunc(input.m_fY) + 29, 73, 13);
        ClearEditBox(m_EditBox[2]);
        KeyboardToMain();
        g_Pc.SetPreviewCharacter(-1);
        SetPressed(m_pInterfaceMenu[2], {9, 10, 11}, 0);
        HideMessageBox();
        break;
    }
    case 4:
        // Collapse the chat log; the window stays shown.
        w.m_Controls[2].m_fY = bar.m_Controls[28].m_fY - 20.0f;
        SetHidden(w, {0, 1, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16}, 1);
        SetHidden(w, {2, 4, 9}, 0);
        w.m_Controls[9].m_fY = w.m_Controls[4].m_fY;
        // A return, not a break: the last line of the function would clear the shown mark, and
        // this window has to stay visible when collapsed.
        return;
    case 6:
        SetPressed(bar, {46, 52}, 0);
        m_nInventoryPage = 0;
        m_bInventoryOpen[0] = m_bInventoryOpen[1] = 0;
        // Windows 9, 13 and 21 do not outlast the inventory. Closing 21 in turn closes 20.
        for (int other : {9, 13, 21})
            CloseWindow(other);
        if (w.m_Controls[14].m_nPressed == 1)
            CloseWindow(28);
        // Window 10 is not closed here; only the request to leave the trade is sent.
        if (IsWindowShown(10))
            g_Session.SendLeaveTrade();
        CloseWindow(90);
        break;
    case 8:
        SetPressed(bar, {47, 53}, 0);
        CloseWindow(86);
        break;
    case 9:
        m_nNpcShopId = -1;
        SetPressed(w, {1, 2, 3}, 0);
        m_bShopPage[0] = m_bShopPage[1] = m_bShopPage[2] = 0;
        m_nShopRow = -1;
        for (CNpcShopPage& page : m_NpcShop)
            page = {};
        break;
    case 10:
        SetPressed(w, {3, 4}, 0);
        ClearTradeGrids(); // emptied, and drawn
        m_nTradePartner = -1;
        m_nTradeValues[0] = m_nTradeValues[1] = 0;
        CloseWindow(20);
        break;
    case 11:
        SetPressed(bar, {49, 55}, 0);
        break;
    case 13:
        g_NpcTalk.EndService();
        break;
    case 14:
        SetPressed(bar, {47, 53, 48, 54}, 0);
        HideCommunityMainTab();
        HideGuildTab();
        HideFriendTab();
        m_bCommunityPending = 0;
        break;
    case 15:
        bar.m_Controls[67].m_nPressed = 0;
        break;
    case 16:
        m_nInviteValues[0] = m_nInviteValues[1] = m_nInviteValues[2] = -1;
        // The requester asked; once the trade runs, window 10 keeps the partner.
        if (!IsWindowShown(10))
            m_nTradePartner = -1;
        break;
    case 17:
        SetPressed(bar, {47, 53, 66}, 0);
        m_bSkillWindowOpen = 0;
        m_nChosenSkill = -1;
        // Window 25 is hidden by its flag alone. The clean-up in its own case, m_nChosenSkill =
        // -1, has just been done above.
        m_pInterfaceMenu[25].m_bShown = 0;
        break;
    case 18:
        ClearEditBox(m_EditBox[1]);
        m_EditBox[1].SetLimit(11, true);
        KeyboardToMain();
        break;
    case 19:
        SetPressed(bar, {47, 53, 65}, 0);
        SetPressed(w, {29, 30}, 0);
        m_byQuestDetail = 0;
        break;
    case 20:
        ClearEditBox(m_EditBox[0]);
        KeyboardToMain();
        break;
    case 21:
        CloseWindow(20);
        m_pInterfaceMenu[6].m_Controls[24].m_nPressed = 0;
        break;
    case 23:
        m_nTargetValues[0] = m_nTargetValues[1] = -1;
        break;
    case 24:
    case 54:
    case 55:
    case 56:
        // Windows 24, 54, 55 and 56 share these lists and the choice, so closing one of them
        // resets the state for all four.
        std::memset(m_nUpgradeLists, 0, sizeof(m_nUpgradeLists));
        m_nUpgradeChoice = 0;
        m_UpgradeWindow.Prepare(0);
        break;
    case 25:
        m_nChosenSkill = -1;
        break;
    case 26:
        m_nLearnPage = -1;
        m_nLearnRow = 0;
        CloseWindow(27);
        break;
    case 27:
        m_nLearnChoice = -1;
        break;
    case 28:
        m_pInterfaceMenu[6].m_Controls[14].m_nPressed = 0;
        break;
    case 29:
        g_HorseList.m_nShownPage = -1;
        break;
    case 30:
        ClearEditBox(m_EditBox[4]);
        // 0xFF matches no case in ConfirmTextInput, so a late OK after closing sends nothing.
        m_nTextInputPurpose = 0xFF;
        m_nTextInputTarget = 0;
        KeyboardToMain();
        break;
    case 31:
        // Cursor kind 0 is put back on whichever cursor the setting selects, the system one or the
        // one kept in m_nSoftCursorKind.
        if (g_App.m_Settings.bySysMouse == 1)
            g_App.SetGameCursor(0);
        else
            g_App.m_nSoftCursorKind = 0;
        w.m_Controls[2].m_nPressed = 0;
        CloseWindow(32);
        break;
    case 33:
        ClearEditBox(m_EditBox[5]);
        ClearEditBox(m_EditBox[6]);
        bar.m_Controls[60].m_nPressed = 0;
        w.m_Controls[1].m_nPressed = 0;
        break;
    case 35:
    case 36:
        m_Charm.ClearSlots();
        m_nCharmChosenSlot = 0;
        m_bCharmSecondMark = 0;
        m_Charm.m_nCharmCount = 0;
        m_nCharmResult = -1;
        break;
    case 37:
        std::memset(m_szShopTexts, 0, sizeof(m_szShopTexts));
        std::memset(m_szShopOwnerName, 0, sizeof(m_szShopOwnerName));
        m_nShopBuySerial = 0;
        m_byShopSign = 0;
        std::memset(m_nShopValues, 0, sizeof(m_nShopValues));
        HideMessageBox();
        break;
    case 38:
        // Box 0 also serves windows 0 and 20, so no text may be left behind in it.
        ClearEditBox(m_EditBox[0]);
        KeyboardToMain();
        break;
    case 39:
        m_bShopVisit = 0;
        break;
    case 42:
        bar.m_Controls[51].m_nPressed = 0;
        break;
    case 43:
        ClearEditBox(m_EditBox[9]);
        KeyboardToMain();
        break;
    case 45:
        CloseWindow(20);
        break;
    case 46:
    case 86:
        // Only the focus goes; the text stays until case 46 of OpenWindow clears it.
        m_EditBox[10].m_bFocus = 0;
        break;
    case 48:
        ClearEditBox(m_EditBox[11]);
        ClearEditBox(m_EditBox[12]);
        ClearEditBox(m_MultiLineEditBox);
        KeyboardToMain();
        break;
    case 59:
        ClearEditBox(m_EditBox[13]);
        KeyboardToMain();
        break;
    case 62:
        m_EditBox[14].m_bFocus = 0;
        m_EditBox[15].m_bFocus = 0;
        break;
    case 63:
        if (g_App.m_pItemMallBrowser)
            g_App.m_pItemMallBrowser->Hide();
        break;
    case 64:
        m_EditBox[16].m_bFocus = 0;
        KeyboardToMain();
        m_byGuildCreateMode = 0;
        break;
    case 67:
        m_EditBox[17].m_bFocus = 0;
        KeyboardToMain();
        break;
    case 73:
        ClearEditBox(m_NoticeEditBox);
        KeyboardToMain();
        m_bNoticeEditing = 0;
        break;
    case 76:
        m_EditBox[18].m_bFocus = 0;
        KeyboardToMain();
        break;
    case 81:
        // The closing runs down a chain: 81 closes 82, and 82 closes 83.
        CloseWindow(82);
        m_nCashServicePage = 0;
        break;
    case 82:
        CloseWindow(83);
        break;
    default:
        break;
    }
    // Cleared last, so nested calls made by the case above still see this window as open.
    w.m_bShown = 0;
}

void CInterfaceManager::ToggleWindow(int n) {
    if (n < 0 || n >= kWindowCount)
        return;
    if (IsWindowShown(n)) {
        if (n == 6) {
            // Mode 1 means window 6 was opened alone, mode 2 that it came with 28. From mode 2 the
            // first toggle of 6 closes just 28 and sets mode 1; the second closes 6 and sets mode
            // 0.
            if (m_nInventoryViewMode == 1) {
                CloseWindow(6);
                m_nInventoryViewMode = 0;
            } else {
                CloseWindow(28);
                m_nInventoryViewMode = 1;
            }
        } else if (n == 28) {
            // In mode 2, closing 6 is enough: its case finds control 14 pressed and closes 28 as
            // well.
            CloseWindow(m_nInventoryViewMode == 2 ? 6 : 28);
            m_nInventoryViewMode = 0;
        } else {
            CloseWindow(n);
        }
        return;
    }
    if (n == 6) {
        m_nInventoryViewMode = 1;
        OpenWindow(6);
    } else if (n == 28) {
        m_nInventoryViewMode = 2;
        OpenWindow(28);
        // Opened second, so window 6 is raised after 28.
        OpenWindow(6);
    } else {
        OpenWindow(n);
    }
}

void CInterfaceManager::CloseGameWindows(uint8_t bKeep31) {
    auto closeIfShown = [this](std::initializer_list<int> windows) {
        // The test is made anew for each window, so one already closed by an earlier entry, such
        // as 20 by 21, is skipped and its clean-up does not run twice.
        for (int n : windows)
            if (IsWindowShown(n))
                CloseWindow(n);
    };
    closeIfShown({9, 13, 21, 24, 29, 35, 36, 20, 48, 49, 50, 52, 51, 53, 54, 55, 56, 26, 27});
    // The own shop is closed with its helper windows and its grid is cleared. m_bShopClosedByGame
    // is set in this branch only, not for the visited shop of window 39.
    if (IsWindowShown(37)) {
        for (int other : {37, 12, 38})
            CloseWindow(other);
        HideMessageBox();
        ClearPrivateShop();
        m_bShopClosedByGame = 1;
    }
    if (IsWindowShown(39)) {
        for (int other : {39, 12, 38})
            CloseWindow(other);
        ClearPrivateShop();
    }
    if (IsWindowShown(45)) {
        // Sent before the window is closed, while the service state is still the one the player
        // was in.
        g_Session.SendEndItemService(m_byItemServiceState);
        CloseWindow(45);
    }
    // A non-zero bKeep31 leaves window 31 open, and with it 32, which CloseWindow(31) would close
    // too.
    if (bKeep31 == 0 && IsWindowShown(31))
        CloseWindow(31);
    closeIfShown({64, 65, 66, 67, 71, 72, 73, 74, 76, 77});
}

void CInterfaceManager::CloseWindowsWaitingOnServer() {
    // The held item is put back before any window closes. One from the warehouse returns to its
    // old position there; otherwise state 0 goes to the inventory and other states back to their
    // own slot.
    if (m_bHeldFromWarehouse != 0 && m_HeldItem.m_Item.nItemCode != 0) {
        PlaceHeldInWarehouse(m_HeldItem.m_Item, m_nHeldFromPosition);
    } else if (m_bItemHeld != 0 && m_HeldItem.m_Item.nItemCode != 0) {
        if (m_HeldItem.m_nState == 0)
            ReturnHeldToInventory();
        else
            DropHeldItem(0); // back to its equipment, booster or horse slot
    }
    // Shop and service items never left their grids.
    if (m_bHeldFromShop != 0 || m_bHeldFromService != 0 || m_bHeldFromWarehouse != 0) {
        m_bHeldFromShop = m_bHeldFromService = m_bHeldFromWarehouse = 0;
        ClearHeldItem();
    }
    // Runs after the held item has been dealt with, so the cursor reflects the final state.
    UpdateHeldItemCursor();
    // Windows 10 and 16 are not in the lists of CloseGameWindows. With 10 closed first, the case
    // for 16 no longer finds a running trade and clears the partner as well.
    for (int n : {10, 16})
        if (IsWindowShown(n))
            CloseWindow(n);
    // Set here as well, because the case for 16 runs only if that window was open.
    m_nInviteValues[2] = -1;
    CloseGameWindows(0);
    m_bWaitingReply = 0;
}

void CInterfaceManager::SendCP_Item_Billing(uint8_t byCmd, int nAcc) {
    // No result is looked at, so the log line records that the request was made, not that it
    // arrived.
    g_Session.SendItemBilling(byCmd, nAcc);
    g_DebugConsole.Log("\n CP_Item_Billing (cmd:%d, acc:%d)", byCmd, nAcc);
}
