// The mouse on the interface: what lies under the cursor, the press of a
// control and the click when the button comes up again.
#include "ui/InterfaceManager.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "sound/SoundSystem.h"
#include "ui/ControlHelp.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"
#include "world/SceneStartTime.h"

namespace {

// Mouse handling passes a pair of window and control through three stages. UpdateHover finds the
// pair under the cursor, filters it and stores it for the tooltips and highlights. PressControl
// records the pressed pair and changes the control's pressed state, and OnControlClick acts only
// when the release lands on that same pair. A click goes first to its window's handler, and unless
// that handler ends it, the button is let up and items or skills may be lifted. The pressed pair
// must therefore be recorded before the click is handled.
constexpr int kChatWindow = 4;
constexpr int kMessageBoxWindow = 12;
constexpr int kTradeWindow = 10;
constexpr int kClickSound = 47;
constexpr int kInputDeleteCheckWindow = 18;
constexpr int kInputOwnShopWindow = 37;

// A pair outside the windows and their controls is a click on no window.
void CheckPair(int& nWindow, int& nControl) {
    // One bad half clears both, so after this call a window other than -1 comes with a control
    // that is a valid index too.
    if (nWindow < 0 || nWindow >= CInterfaceManager::kWindowCount || nControl < 0 ||
        nControl >= CInterfaceMenu::kMaxControls) {
        nWindow = -1;
        nControl = -1;
    }
}

// The buttons that still answer while the account check is out: each login
// screen's cancel.
bool AnswersWhileLoginPending(int nWindow, int nControl) {
    return (nWindow == 0 && nControl == 2) || (nWindow == 1 && nControl == 7) ||
           (nWindow == 2 && nControl == 15) || (nWindow == 3 && nControl == 18);
}

bool IsLeftButtonHeld() {
    // Without a mouse device the button counts as up.
    return g_Input.m_pMouse && g_Input.m_pMouse->IsButtonDown(0);
}

} // namespace

// The hit test comes first and the rules after it may only narrow the pair to -1, -1, so the later
// steps see a filtered control as no control at all. The member pair is stored once the last rule
// has run.
void CInterfaceManager::UpdateHover() {
    int w = -1, c = -1;
    m_bCursorOnInterface = 0;
    g_Input.GetCursorPos(m_ptMouse.x, m_ptMouse.y);
    FindHover(m_ptMouse.x, m_ptMouse.y, w, c);
    // This uses the unfiltered hit, so a window lying over the strip keeps the strip from
    // counting.
    m_bMouseOnMessageStrip = w == -1 && m_NoticePanel.IsStripAt(m_ptMouse.x, m_ptMouse.y) ? 1 : 0;

    if (m_bLoginPending == 1 && g_App.m_nGameMode != CClientApp::kModeWorld &&
        !AnswersWhileLoginPending(w, c)) {
        w = -1;
        c = -1;
    }

    // Must run before the next block clears the pair: hovering controls 0 to 2 of window 4 still
    // fades the interface in, although those controls then pass the mouse on to the world.
    // UpdateFade reads the flag.
    m_bFadeIn =
        m_pInterfaceMenu[4].m_Controls[9].m_nPressed != 0 || w == 4 || m_EditBox[3].m_bFocus != 0 ? 1 : 0;

    if (w == 4 && c >= 0 && c <= 2) {
        m_bCursorOnInterface = 0;
        w = -1;
        c = -1;
    } else if (m_bMouseOnMessageStrip != 0) {
        // Over the message strip the world takes nothing.
        m_bCursorOnInterface = 1;
        g_Map.m_nSelectedNpc = -1;
    } else if (w >= 0 && c >= 0 && m_AutoPlay.m_bActive == 0) {
        // While auto-play is active this branch is skipped, so a hovered window control neither
        // sets the flag nor drops the selected NPC.
        m_bCursorOnInterface = 1;
        // Over a window control the mouse selects no NPC.
        g_Map.m_nSelectedNpc = -1;
        if (g_App.m_Settings.bySysMouse == 1)
            g_App.SetGameCursor(0);
    }

    // The login windows answer only on their own screen.
    if (w >= 0 && w < 4 && w != m_nScreenMode) {
        w = -1;
        c = -1;
    }

    // The highlight of the control just left is taken away here, before UpdateHoverControl sets
    // the new one. Both may be in the same window, so the reverse order would wipe the new
    // highlight.
    if ((w != m_nPrevHoverWindow || c != m_nPrevHoverControl) && m_nPrevHoverWindow != -1)
        if (CInterfaceMenu* prev = Menu(m_nPrevHoverWindow))
            prev->m_nHotControl = CInterfaceMenu::kNoHotControl;

    m_nHoverWindow = w;
    m_nHoverControl = c;

    HoverEquipment();
    HoverNpcShop();
    HoverTrade();
    HoverWarehouse();
    HoverServiceGrid();
    HoverOwnShop();
    HoverVisitedShop();
    if (w == 17 || w == 5) {
        g_SkillManager.HitTestSlots();
    } else {
        // Skill slots are hit-tested only in windows 17 and 5. Elsewhere the old slot must go,
        // because OnControlClick compares m_nHoverKind with the slot of the press.
        g_SkillManager.m_nHoverSkill = -1;
        g_SkillManager.m_nHoverKind = -1;
    }
    SelectTooltipKind(w, c);
    SetTooltipItem();

    // While the left button is held the previous pair stays frozen at the last hover seen with the
    // button up.
    if (!IsLeftButtonHeld()) {
        m_nPrevHoverWindow = w;
        m_nPrevHoverControl = c;
    }
    UpdateHoverControl(w, c);
    g_ControlHelp.OnHover(w, c);

    // The player popups close once the mouse leaves them.
    for (int popup : {22, 23})
        if (IsWindowShown(popup) && w != popup)
            CloseWindow(popup);
}

// Only a control marked as a button becomes hot. Over another control, or one that does not exist,
// the window's hot control is cleared.
void CInterfaceManager::UpdateHoverControl(int nWindow, int nControl) {
    CInterfaceMenu* menu = Menu(nWindow);
    if (menu == nullptr)
        return;
    const MenuControl* control = menu->Control(nControl);
    menu->m_nHotControl =
        control != nullptr && control->m_bButton == 1 ? nControl : CInterfaceMenu::kNoHotControl;
}

bool CInterfaceManager::IsMouseDragged() const {
    return g_SkillManager.m_bDragging != 0;
}

bool CInterfaceManager::IsSelectSceneBlocked() const {
    return m_bWaitingReply != 0 || IsWindowShown(kInputDeleteCheckWindow) || IsWindowShown(kMessageBoxWindow);
}

bool CInterfaceManager::IsMoveForbidden() const {
    return IsWindowShown(kInputOwnShopWindow);
}

void CInterfaceManager::PressControl(int nWindow, int nControl) {
    // A press outside the windows is stored as -1, -1. A release outside them then matches it and
    // reaches the drop on the ground in OnControlClick.
    CheckPair(nWindow, nControl);
    m_nPrevPressedWindow = m_nPressedWindow;
    m_nPrevPressedControl = m_nPressedControl;
    m_nPressedWindow = nWindow;
    m_nPressedControl = nControl;
    CInterfaceMenu* menu = Menu(nWindow);
    MenuControl* control = menu != nullptr ? menu->Control(nControl) : nullptr;
    if (control == nullptr)
        return;
    // A toggle changes on the press and keeps its new state after the click. A push button is only
    // held at 1 until OnControlClick sets it back to 0.
    if (control->m_bToggle != 0)
        control->m_nPressed = control->m_nPressed != 0 ? 0 : 1;
    else if (control->m_bPush != 0)
        control->m_nPressed = 1;
}

void CInterfaceManager::OnWindowScroll(int nWindow, int nControl) {
    CheckPair(nWindow, nControl);
    if (nWindow < 0)
        return;
    if (nWindow == 3)
        TurnCreationPreview(nControl);
    if (nWindow == kChatWindow)
        ScrollChatLog(nControl);
    // Runs for each valid window, after the steps of windows 3 and 4.
    DragListThumb(nWindow, nControl);
    if (nWindow == 90)
        InventoryClickRefused(nControl);
}

void CInterfaceManager::ScrollChatLog(int nControl) {
    const CInterfaceMenu& chat = m_pInterfaceMenu[kChatWindow];
    bool bPressed = false;
    // The arrows scroll only while one of controls 5 to 8 is pressed; merely pointing at an arrow
    // does nothing.
    for (int c = 5; c <= 8; ++c)
        bPressed = bPressed || chat.m_Controls[c].m_nPressed != 0;
    if (nControl == 5 || nControl == 6) {
        if (bPressed) {
            if (nControl == 5)
                g_ChatManager.ScrollUp();
            else
                g_ChatManager.ScrollDown();
        }
    } else if (nControl == 7 || nControl == 8) {
        // The thumb's place is measured from the top of control 7: a mouse at y 420 over a control
        // at y 300 gives 120.
        m_nChatThumb = m_ptMouse.y - static_cast<int>(chat.m_Controls[7].m_fY);
        g_ChatManager.ScrollToThumb(m_nChatThumb);
    }
}

// While control 3 of the trade window is pressed, neither it nor control 5 may be flipped back by
// a release elsewhere.
bool CInterfaceManager::IsTradeLockExempt(int nWindow, int nControl) const {
    return nWindow == kTradeWindow && (nControl == 3 || nControl == 5) &&
           m_pInterfaceMenu[kTradeWindow].m_Controls[3].m_nPressed != 0;
}

void CInterfaceManager::OnControlClick(int nWindow, int nControl) {
    CheckPair(nWindow, nControl);

    // Released elsewhere than pressed: the press is undone and nothing runs
    // but the drop of a skill dragged from the press.
    if (nWindow != m_nPressedWindow || nControl != m_nPressedControl) {
        FinishSkillDrag();
        CInterfaceMenu* menu = Menu(m_nPressedWindow);
        MenuControl* pressed = menu != nullptr ? menu->Control(m_nPressedControl) : nullptr;
        // Flipping undoes what PressControl did in both cases: a push button goes from 1 back to
        // 0, and a toggle that was 1 and became 0 returns to 1.
        if (pressed != nullptr && pressed->m_bButton == 1 &&
            !IsTradeLockExempt(m_nPressedWindow, m_nPressedControl))
            pressed->m_nPressed = pressed->m_nPressed != 0 ? 0 : 1;
        return;
    }

    // With message box action 13 pending, a click on a control outside the message box clears
    // channel 3 of the notice panel before its own handler runs.
    if (nWindow != -1 && nWindow != kMessageBoxWindow && m_nMessageBoxAction == 13)
        m_NoticePanel.ClearChannel(3);

    // A handler that returns true stops everything after the switch: the button's release, the
    // click sound and the lifting of items and skills. Windows whose handlers return nothing
    // always go on to those steps.
    bool bEnds = false;
    switch (nWindow) {
    // Both the press and the release were outside the windows, since the pairs matched above.
    case -1:
        // A release on the message strip is no drop on the ground.
        if (m_bMouseOnMessageStrip == 0)
            DropHeldOnNoWindow();
        break;
    case 0:
        bEnds = OnLoginClick(nControl);
        break;
    case 1:
        bEnds = OnServerSelectClick(nControl);
        break;
    case 2:
        bEnds = OnCharacterSelectClick(nControl);
        break;
    case 3:
        bEnds = OnCreationClick(nControl);
        break;
    case 11:
        bEnds = OnGameMenuClick(nControl);
        break;
    case kMessageBoxWindow:
        bEnds = OnMessageBoxClick(nControl);
        break;
    case 18:
        bEnds = OnDeleteCheckClick(nControl);
        break;
    case 47:
        bEnds = OnServerListClick(nControl);
        break;
    case 59:
        bEnds = OnSecondFactorClick(nControl);
        break;
    case 7:
        OnPartyListClick(nControl);
        break;
    case 14:
        OnCommunityClick(nControl);
        break;
    case 16:
        OnInvitationClick(nControl);
        break;
    case 23:
        OnPlayerActionClick(nControl);
        break;
    case 43:
        OnFriendNameClick(nControl);
        break;
    case 84:
    case 88:
        OnNamePopupClick(nWindow, nControl);
        break;
    case 4:
        OnChatLogClick(nControl);
        break;
    case 5:
        OnMainBarClick(nControl);
        break;
    case 8:
        OnCharacterClick(nControl);
        break;
    case 17:
        OnSkillWindowClick(nControl);
        break;
    case 40:
        OnOptionsClick(nControl);
        break;
    case 42:
        bEnds = OnBillingListClick(nControl);
        break;
    case 81:
        OnCashShopClick(nControl);
        break;
    case 82:
        OnCashPurchaseClick(nControl);
        break;
    case 83:
        OnGiftFriendClick(nControl);
        break;
    case 86:
        OnStatSplitClick(nControl);
        break;
    case 64:
    case 65:
    case 66:
    case 67:
    case 71:
    case 72:
    case 73:
    case 74:
    case 76:
        OnGuildWindowClick(nWindow, nControl);
        break;
    case 6:
    case 90:
        bEnds = OnInventoryClick(nWindow, nControl);
        break;
    case 9:
        OnNpcShopClick(nControl);
        break;
    case 10:
        bEnds = OnTradeClick(nControl);
        break;
    case 20:
        OnAmountClick(nControl);
        break;
    case 21:
        bEnds = OnWarehouseClick(nControl);
        break;
    case 37:
    case 38:
    case 39:
        OnPrivateShopClick(nWindow, nControl);
        break;
    case 13:
    case 19:
    case 22:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 45:
    case 46:
    case 62:
    case 63:
        bEnds = OnServiceWindowClick(nWindow, nControl);
        break;
    case 24:
    case 53:
    case 54:
    case 55:
    case 56:
        OnUpgradeWindowClick(nWindow, nControl);
        break;
    case 35:
    case 36:
        OnCharmWindowClick(nWindow, nControl);
        break;
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
        bEnds = OnMailWindowClick(nWindow, nControl);
        break;
    default:
        // TODO: the game windows' buttons.
        break;
    }
    if (bEnds)
        return;

    // The trade window's offer buttons keep their state while the offer is locked.
    const bool bTradeOffer = nWindow == kTradeWindow && (nControl == 3 || nControl == 5);
    // A toggle keeps the state its press gave it; other controls come up again here.
    if (nWindow >= 0 && nControl >= 0 && !bTradeOffer) {
        MenuControl& control = m_pInterfaceMenu[nWindow].m_Controls[nControl];
        if (control.m_bToggle == 0)
            control.m_nPressed = 0;
        if ((nWindow == 5 && nControl == 24) || (nWindow == 17 && nControl >= 13 && nControl <= 16))
            g_SoundSystem.PlaySound(kClickSound, 0.0f, 0.0f, 0.0f);
    }

    // This is also reached by a click on no window, because that case leaves bEnds false.
    PickUpFromGrids();
    // A press that lifted a skill: the click on the place pressed leaves it
    // lifted; a release over another slot of the same control drops it.
    if (m_bSkillPressDrag != 0 && g_SkillManager.m_nHoverKind == m_nSkillPressKind) {
        m_bSkillPressDrag = 0;
        return;
    }
    m_bSkillPressDrag = 0;
    // The press flag is cleared by now on both ways here: an ordinary click, or a release over a
    // slot other than the one pressed.
    DragSkillSlot();
}

bool CInterfaceManager::IsMapNameBannerDue() const {
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    return m_bMapNameBanner != 0 && g_dwFrameTime - g_dwSceneStartTime <= kMapNameBannerMs;
}

int CInterfaceManager::MapNameBannerSecondsLeft() const {
    const uint32_t elapsed = g_dwFrameTime - g_dwSceneStartTime;
    // Whole seconds, rounded down: 1500 ms left gives 1, and less than a second gives 0, the same
    // as a banner that has run out.
    return elapsed >= kMapNameBannerMs ? 0 : static_cast<int>((kMapNameBannerMs - elapsed) / 1000);
}
