// The buttons of the chat log (window 4) and the main bar (window 5), and
// the chat mode they and the Tab and Escape keys switch.
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kChatLogWindow = 4;
constexpr int kMainBarWindow = 5;
constexpr int kWhisperMode = 5;
constexpr int kNoModeIndicator = 40;
constexpr int kWhisperButton = 41;
constexpr int kWhisperBit = 0x20;
constexpr int kMsgItemMallQuestion = 251; // its OK opens the item mall (window 63 and the page)

// The chat modes 0..5 by tab (0..5) and the filter bit of each mode.
constexpr uint8_t kTabMode[6] = {0, 1, 4, 2, 3, 5};
// A filter bit's number is the tab's number, while modes have their own order. Tab 2 is mode 4, so
// kModeBit[4] is 1 << 2; tab 3 is mode 2, so kModeBit[2] is 1 << 3. The three tables describe one
// mapping and have to change together.
constexpr uint8_t kModeBit[6] = {0x01, 0x02, 0x08, 0x10, 0x04, 0x20};
// The modes in the order of their filter bits, for a mode found by its bit.
constexpr uint8_t kModesByBit[6] = {0, 1, 4, 2, 3, 5};

// The main bar's indicator of a mode 0..4: the one of the mode's tab.
int ModeIndicator(int nMode) {
    // Mode 2 belongs to tab 3 and so to control 38. The whisper mode is not among these five tabs
    // and gives -1, as its sign is the pressed button 41.
    for (int tab = 0; tab < 5; ++tab)
        if (kTabMode[tab] == nMode)
            return 35 + tab;
    return -1;
}

// The chat log's resized controls: stretched ones grow with the lines, the
// others only move.
constexpr int kStretched[] = {0, 7};
constexpr int kMoved[] = {2, 3, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr int kLevelStep = 26; // pixels a size level moves a control
constexpr int kSizeLevels = 4;

int LinesOfLevel(int nLevel) {
    // The levels 0 to 3 show 6, 8, 10 and 12 lines.
    return 2 * nLevel + 6;
}

// Enter opens the chat line while a chat kind is shown; with none it only
// says to choose one, as the line's own buttons do.
void FollowChatFilter(uint8_t nFilter) {
    g_ChatManager.m_bChatLineLock = nFilter != 0 ? 1 : 0;
}

void KeyboardToMainWindow(CInterfaceManager& ui) {
    g_Input.SetFocusWindow(nullptr);
    ui.ClearEditBoxFocus();
}

} // namespace

void CInterfaceManager::ShowChatModeIndicator() {
    CInterfaceMenu& bar = m_pInterfaceMenu[kMainBarWindow];
    // Everything is put out first, the whisper state included, so at most one indicator remains.
    // In whisper mode none of them is lit again.
    for (int c = 35; c <= kNoModeIndicator; ++c)
        bar.m_Controls[c].m_bHidden = 1;
    bar.m_Controls[kWhisperButton].m_nPressed = 0;
    g_ChatManager.m_bWhisper = 0;
    g_ChatManager.m_bTypedTarget = 0;
    const int nIndicator = ModeIndicator(g_Pc.m_nChatFilter);
    if (nIndicator >= 0)
        bar.m_Controls[nIndicator].m_bHidden = 0;
}

// With nFlag 1 this enters the whisper mode; with another value it moves on to the next mode whose
// kind is shown. Two fields share a name here: g_Pc.m_nChatFilter is the current mode, 0 to 5,
// while this class's m_nChatFilter is the mask of shown kinds.
void CInterfaceManager::SwitchChatTab(int nFlag) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    CInterfaceMenu& bar = m_pInterfaceMenu[kMainBarWindow];
    CChatManager& chat = g_ChatManager;
    if (nFlag == 1) {
        g_Pc.m_nChatFilter = kWhisperMode;
        chat.m_bWhisper = 1;
        chat.m_bTypedTarget = 0;
        chat.m_bFriendTarget = 0;
        // The whisper's name box takes the keyboard, emptied first.
        CEditBox& name = m_EditBox[2];
        // A name box that already has the keyboard is left alone, so a name being typed survives a
        // second call.
        if (name.m_bFocus == 0) {
            if (name.GetText()[0] != '\0')
                name.ClearText();
            name.SetFocus();
        }
        std::fill(std::begin(m_bChatTabs), std::end(m_bChatTabs), uint8_t{1});
        // The whisper kind is switched on in the mask before the lines are filtered, so whispers
        // are visible once the mode is entered.
        m_nChatFilter |= kWhisperBit;
        FollowChatFilter(m_nChatFilter);
        bar.m_Controls[kWhisperButton].m_nPressed = 1;
        chat.FilterChatLines(m_nChatFilter);
        chat.ScrollToEnd();
        return;
    }

    // A focused chat line keeps the keyboard, so the mode can change in the middle of typing.
    // Otherwise the edit boxes let go of it.
    if (m_EditBox[3].m_bFocus != 0)
        m_EditBox[3].SetFocus();
    else
        KeyboardToMainWindow(*this);

    // With no kind shown there is no mode to move to. The chat line is locked, the whisper state
    // ends and only indicator 40 is lit; g_Pc.m_nChatFilter keeps its old mode.
    if (m_nChatFilter == 0) {
        g_WorldInputPending.bChatInputActive = 0;
        FollowChatFilter(m_nChatFilter);
        chat.m_bWhisper = 0;
        chat.m_bTypedTarget = 0;
        for (int c = 35; c <= 39; ++c)
            bar.m_Controls[c].m_bHidden = 1;
        bar.m_Controls[kNoModeIndicator].m_bHidden = 0;
        bar.m_Controls[kWhisperButton].m_nPressed = 0;
        return;
    }

    // The search first goes up through the higher modes, then starts over from the lowest filter
    // bit. With mask 0x09, which is modes 0 and 2, mode 1 leads to mode 2, and mode 2 finds
    // nothing higher and returns to mode 0. A single shown kind leads back to itself.
    int nNext = -1;
    for (int m = g_Pc.m_nChatFilter + 1; m <= kWhisperMode && nNext < 0; ++m)
        if (m >= 0 && (m_nChatFilter & kModeBit[m]) != 0)
            nNext = m;
    for (int i = 0; i < 6 && nNext < 0; ++i)
        if ((m_nChatFilter & (1 << i)) != 0)
            nNext = kModesByBit[i];
    // Whisper needs its name box and flags, so it goes through the other branch. That branch
    // returns without coming back here, so the call nests only once.
    if (nNext == kWhisperMode) {
        SwitchChatTab(1);
        return;
    }
    g_Pc.m_nChatFilter = static_cast<uint8_t>(nNext);
    ShowChatModeIndicator();
    chat.ScrollToEnd();
}

void CInterfaceManager::StepChatLogSize() {
    CInterfaceMenu& w = m_pInterfaceMenu[kChatLogWindow];
    CChatManager& chat = g_ChatManager;
    const int nLevel = std::clamp(chat.m_nSizeClass, 0, kSizeLevels - 1);
    const auto forEach = [&](auto&& step) {
        for (int c : kStretched)
            step(c, true);
        for (int c : kMoved)
            step(c, false);
    };
    // The level-0 geometry is kept once, so that a full cycle lands exactly
    // on it again.
    if (m_bChatBaseKept == 0) {
        // The first click may come at any level, so the position and scale are converted back to
        // level 0. At level 1 a control at y 474 gets the base 474 + 26 = 500, and a stretched one
        // has its scale multiplied by 6/8.
        forEach([&](int c, bool bStretched) {
            const MenuControl& control = w.m_Controls[c];
            m_fChatBaseY[c] = control.m_fY + static_cast<float>(kLevelStep * nLevel);
            m_fChatBaseScaleY[c] = bStretched
                                       ? control.m_fScaleY * 6.0f / static_cast<float>(LinesOfLevel(nLevel))
                                       : control.m_fScaleY;
        });
        m_bChatBaseKept = 1;
    }
    const int nNext = (nLevel + 1) % kSizeLevels;
    // Working from the kept base instead of the current values stops rounding errors from adding
    // up. Going to level 2, a base y of 500 becomes 500 - 52 = 448 and the base scale is
    // multiplied by 10/6.
    forEach([&](int c, bool bStretched) {
        MenuControl& control = w.m_Controls[c];
        control.m_fY = m_fChatBaseY[c] - static_cast<float>(kLevelStep * nNext);
        if (bStretched)
            control.m_fScaleY = nNext == 0
                                    ? m_fChatBaseScaleY[c]
                                    : m_fChatBaseScaleY[c] * static_cast<float>(LinesOfLevel(nNext)) / 6.0f;
        // The rectangle is recalculated after the position and the scale have both been set, so
        // that it matches them.
        w.CalcControlRect(c);
    });
    // The size level, the line count and the offset describe the same state and are set together,
    // before the scroll to the end.
    chat.m_nSizeClass = nNext;
    chat.m_nVisibleLines = LinesOfLevel(nNext);
    chat.m_nLineOffset = kLevelStep * nNext;
    chat.ScrollToEnd();
}

void CInterfaceManager::OnChatLogClick(int nControl) {
    CInterfaceMenu& bar = m_pInterfaceMenu[kMainBarWindow];
    switch (nControl) {
    case 3:
        CloseWindow(kChatLogWindow);
        g_ChatManager.ScrollToEnd();
        break;
    case 4:
        OpenWindow(kChatLogWindow);
        g_ChatManager.ScrollToEnd();
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: {
        const int tab = nControl - 10;
        const uint8_t bit = static_cast<uint8_t>(1 << tab);
        const bool bWhisperTab = tab == 5;
        if ((m_nChatFilter & bit) != 0) {
            // The bit is removed before SwitchChatTab(0) runs. Otherwise the search for the next
            // mode could choose the very kind being switched off.
            m_nChatFilter = static_cast<uint8_t>(m_nChatFilter & ~bit);
            m_bChatTabs[tab] = 0;
            // The mode has to move on only if it was the one on display: button 41 tells this for
            // whisper, the tab's indicator for the others.
            const bool bModeShown = bWhisperTab ? bar.m_Controls[kWhisperButton].m_nPressed != 0
                                                : bar.m_Controls[35 + tab].m_bHidden == 0;
            if (bModeShown)
                SwitchChatTab(0);
        } else {
            // Only the first kind switched on after none changes the display. When other kinds are
            // already shown, the current mode stays as it is.
            if (m_nChatFilter == 0) {
                if (bWhisperTab) {
                    bar.m_Controls[kNoModeIndicator].m_bHidden = 0;
                    bar.m_Controls[kWhisperButton].m_nPressed = 1;
                } else {
                    bar.m_Controls[kNoModeIndicator].m_bHidden = 1;
                    bar.m_Controls[35 + tab].m_bHidden = 0;
                    // The chat mode follows the indicator now shown.
                    g_Pc.m_nChatFilter = kTabMode[tab];
                }
            }
            m_nChatFilter = static_cast<uint8_t>(m_nChatFilter | bit);
            m_bChatTabs[tab] = 1;
        }
        // Both branches end here, since the chat line's lock and the visible lines depend on the
        // finished mask.
        FollowChatFilter(m_nChatFilter);
        g_ChatManager.FilterChatLines(m_nChatFilter);
        break;
    }
    case 16:
        StepChatLogSize();
        break;
    default:
        break;
    }
}

void CInterfaceManager::OnMainBarClick(int nControl) {
    CInterfaceMenu& bar = m_pInterfaceMenu[kMainBarWindow];
    // The two chat boxes' toggles: armed, the box takes the keyboard;
    // otherwise every box lets go of it and the toggle is armed.
    const auto toggleBox = [&](int nBox, uint8_t& bArmed, bool bMarkActive) {
        // The flag is armed while the next click should give the box the keyboard. It is passed by
        // reference, so the two boxes keep separate states.
        if (bArmed != 0) {
            if (bMarkActive)
                g_WorldInputPending.bChatInputActive = 1;
            m_EditBox[nBox].SetFocus();
            bArmed = 0;
        } else {
            ClearEditBoxFocus();
            bArmed = 1;
        }
    };
    const auto noFilterLine = [&] {
        g_ChatManager.AddChatLine(GetInterfaceText(2, 59), CChatManager::kSystem);
    };
    switch (nControl) {
    case 22:
    case 23:
        SelectQuickSlotPage(nControl - 22);
        break;
    case 29:
        ShowChatModeIndicator();
        break;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34: {
        // Choosing a mode also switches on its kind in the chat log, so the user sees what is said
        // in it. Control 32 is tab 2: it lights indicator 37, sets bit 0x04, presses the log's
        // control 12 and selects mode 4.
        const int tab = nControl - 30;
        bar.m_Controls[29].m_nPressed = 0;
        for (int c = 35; c <= kNoModeIndicator; ++c)
            bar.m_Controls[c].m_bHidden = 1;
        bar.m_Controls[35 + tab].m_bHidden = 0;
        m_nChatFilter = static_cast<uint8_t>(m_nChatFilter | (1 << tab));
        m_bChatTabs[tab] = 1;
        m_pInterfaceMenu[kChatLogWindow].m_Controls[10 + tab].m_nPressed = 1;
        g_Pc.m_nChatFilter = kTabMode[tab];
        FollowChatFilter(m_nChatFilter);
        g_ChatManager.FilterChatLines(m_nChatFilter);
        break;
    }
    case 40:
        if (m_nChatFilter == 0)
            noFilterLine();
        else
            toggleBox(2, m_bChatNameBoxArmed, true);
        break;
    case 41:
        // While control 30, the first of the mode choices, is on display, a click on the whisper
        // button does nothing.
        if (bar.m_Controls[30].m_bHidden == 0)
            break;
        // The name box's focus decides the direction: with it, the click leaves whisper for the
        // next shown kind; without it, the click enters whisper.
        SwitchChatTab(m_EditBox[2].m_bFocus != 0 ? 0 : 1);
        break;
    case 42:
        if (m_nChatFilter == 0) {
            noFilterLine();
        } else {
            // The line is emptied whichever way the toggle goes, so text left from before is
            // dropped on this click.
            ClearEditBox(m_EditBox[3]);
            toggleBox(3, m_bChatLineArmed, false);
        }
        break;
    case 43:
        // A bow without ammunition does not go into battle.
        if (g_Pc.HasAmmunitionIfNeeded())
            g_Pc.RequestModeChange(4);
        break;
    case 44:
        g_Pc.RequestModeChange(2);
        break;
    case 45:
        if (m_PrivateShop.m_bShopSetUp == 0)
            g_Pc.RequestModeChange(5);
        break;
    case 46:
    case 52:
        ToggleWindow(6);
        break;
    case 47:
    case 53:
        ToggleWindow(8);
        break;
    case 48:
    case 54:
        ShowSystemMessage(252);
        break;
    case 49:
    case 55: {
        CInterfaceMenu& menu = m_pInterfaceMenu[11];
        int nPressed = 0;
        // Windows 39 and 37 and a message box with action 1 keep the menu shut: a click then hides
        // it and releases its buttons. Otherwise the click toggles the menu, and closing it also
        // takes down the message box.
        if (IsWindowShown(39) || IsWindowShown(37) || m_nMessageBoxAction == 1) {
            menu.m_bShown = 0;
        } else {
            menu.m_bShown = menu.m_bShown != 0 ? 0 : 1;
            if (menu.m_bShown != 0)
                nPressed = 1;
            else
                HideMessageBox();
        }
        // Controls 49 and 55 both open this menu, so they get the same pressed state whichever was
        // clicked.
        bar.m_Controls[49].m_nPressed = nPressed;
        bar.m_Controls[55].m_nPressed = nPressed;
        break;
    }
    case 50: {
        // Opening asks for the goods with the stamp of the list held; the
        // opening itself then asks no more. Closing asks nothing.
        if (!IsWindowShown(81)) {
            CashShopListMsg msg = {};
            msg.header.wType = CM_462;
            msg.nSubCommand = 1;
            msg.nValue = m_ListWindows.nRecordSum;
            g_Session.m_NetClient.Send(&msg, sizeof(msg));
            m_bCashListAsked = 1;
        }
        ToggleWindow(81);
        // The flag is set only around this toggle, so it does not carry over to a later opening of
        // the window.
        m_bCashListAsked = 0;
        break;
    }
    case 56:
        ShowSystemMessage(kMsgItemMallQuestion);
        break;
    case 51:
        // A click while window 42 is open does not close it; the button is only kept pressed to
        // match the open window.
        if (IsWindowShown(42))
            bar.m_Controls[51].m_nPressed = 1;
        else
            OpenWindow(42);
        break;
    case 63:
        HideLowerInterface(0);
        break;
    case 65:
        ToggleWindow(19);
        break;
    case 66:
        ToggleWindow(17);
        break;
    case 67:
        ToggleWindow(15);
        break;
    case 72:
        g_App.m_bShowNames = g_App.m_bShowNames != 0 ? 0 : 1;
        break;
    default:
        break;
    }
}
