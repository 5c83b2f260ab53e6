/*
 * Carries out the world side of a mouse snapshot: the action button's skill or slot removal, the
 * right button's release, camera turning, wheel zoom and the whisper target.
 * RunCameraAndSkillButtons works from the buttons in m_State and the interface's hover fields, so
 * both must be up to date before it runs. Press flags kept between updates turn held buttons into
 * single actions, and the end of a right press is passed on to OnRightRelease.
 */
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "app/WorldInputPending.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstring>

namespace {

// The handlers offered the right release over an inventory item, in this
// order until one takes it.
using RightReleaseHandler = bool (CInterfaceManager::*)();
constexpr RightReleaseHandler kRightReleaseHandlers[] = {
    &CInterfaceManager::DropOnWarehouse, &CInterfaceManager::MoveWarehouseItem,
    &CInterfaceManager::DropOnWindow35,  &CInterfaceManager::DropOnPrivateShop,
    &CInterfaceManager::DropOnTrade,     &CInterfaceManager::DropOnWindow24,
    &CInterfaceManager::DropOnWindow54,  &CInterfaceManager::DropOnWindow55,
    &CInterfaceManager::DropOnWindow56,  &CInterfaceManager::DropOnWindow48,
    &CInterfaceManager::DropOnWindow62,  &CInterfaceManager::DropOnWindow9,
    &CInterfaceManager::DropOnWindow36,
};

constexpr int kMouseRotateCursor = 10;
constexpr float kMouseWheelZoom = 250.0f;

// The rows of the party list (window 7) and of the community window's party
// tab (14): the action button there aims the current skill at that member.
bool IsPartyMemberRow(int nWindow, int nControl) {
    return (nWindow == 7 && nControl >= 16 && nControl <= 23) ||
           (nWindow == 14 && nControl >= 19 && nControl <= 26);
}

// Without a keyboard device Ctrl counts as up.
bool MouseCtrlHeld() {
    return g_Input.m_pKeyboard && g_Input.m_pKeyboard->m_bCtrl != 0;
}

} // namespace

void CMouse::TakeWhisperTarget() {
    // The own character (256) has no table entry to take a name from.
    const int nPicked = g_Pc.m_wSkillTargetPc;
    // A negative index means no player is picked. That, or a chat line without focus, leaves the
    // earlier whisper target untouched.
    if (nPicked < 0 || nPicked >= CPcManager::kMaxPcs || g_InterfaceManager.m_EditBox[3].m_bFocus == 0)
        return;
    const PcTableEntry& entry = g_Pc.m_PcTable[nPicked];
    CChatManager& chat = g_ChatManager;
    // Clearing first and copying at most one byte less than the buffer keeps a terminating zero,
    // even when the name fills its whole field.
    std::memset(chat.m_szTypedTarget, 0, sizeof(chat.m_szTypedTarget));
    std::memcpy(chat.m_szTypedTarget, entry.szName,
                std::min(sizeof(entry.szName), sizeof(chat.m_szTypedTarget) - 1));
    chat.m_bWhisper = 1;
    chat.m_bTypedTarget = 1;
    chat.m_bFriendTarget = 0;
}

void CMouse::OnRightRelease() {
    CInterfaceManager& ui = g_InterfaceManager;
    // The handlers act on the inventory item under the mouse, so they are
    // offered every release in the world; whatever they answer, the release
    // goes on to the use and the purchase.
    if (g_App.m_nGameMode == CClientApp::kModeWorld) {
        for (RightReleaseHandler handler : kRightReleaseHandlers)
            if ((ui.*handler)())
                break;
    }
    // A true from the item use skips everything up to the cursor reset. A true from the purchase
    // skips only the shop sign and the skill window's step, so UseQuickSlot still runs after it.
    if (!ui.TryUseInventoryItem(ui.m_nHoverItemKind, ui.m_nHoverItemSlot)) {
        if (!ui.BuyShopItem(ui.m_nHoverShopCell)) {
            // TODO: only while the private-shop signs are shown.
            if (!ui.IsMouseOnInterface())
                g_ChatManager.ClickShopSign();
            if (ui.m_nHoverWindow == 17 && g_SkillManager.HitTestSlots() >= 0)
                g_SkillManager.AddToQuickBar(g_SkillManager.m_nHoverSkill);
        }
        g_Pc.UseQuickSlot(ui.m_nHoverWindow, ui.m_nHoverControl);
    }
    g_App.SetPressedCursor(false);
}

void CMouse::RunCameraAndSkillButtons() {
    CInterfaceManager& ui = g_InterfaceManager;
    const bool bWorld = g_App.m_nGameMode == CClientApp::kModeWorld;
    const bool bLayout0 = g_App.m_Settings.byGameType == 0;
    // Layout 0 acts with the right button and turns the camera with the middle one; any other
    // value swaps them. OnRightRelease stays on the right button in both layouts.
    const int nActionButton = bLayout0 ? kRightButton : kMiddleButton;
    const int nCameraButton = bLayout0 ? kMiddleButton : kRightButton;

    if (IsButtonDown(nActionButton)) {
        // Acts once per press: the flag stays set while the button is held and clears on the first
        // pass that sees it up.
        if (m_bActionPress == 0) {
            m_bActionPress = 1;
            const int nSlot = g_SkillManager.HitTestSlots();
            if (nSlot >= 0)
                g_SkillManager.RemoveHoveredQuickSlot();
            else if (IsPartyMemberRow(ui.m_nHoverWindow, ui.m_nHoverControl))
                g_Pc.UseSkillOnPartyMember(ui.m_nHoverWindow, ui.m_nHoverControl);
            else
                g_Pc.UseSkill();
            if (g_WorldInputPending.bItemPick != 0) {
                g_WorldInputPending.bItemPick = 0;
                ui.ClearHeldItem();
            }
        }
    } else {
        m_bActionPress = 0;
    }

    if (IsButtonDown(kRightButton)) {
        m_bRightPress = 1;
    } else if (m_bRightPress != 0) {
        // Clearing the flag keeps later passes with the button up from repeating the release.
        m_bRightPress = 0;
        OnRightRelease();
    }

    if (bWorld && IsButtonDown(nCameraButton)) {
        if (g_App.m_Settings.bySysMouse == 1)
            g_App.SetGameCursor(kMouseRotateCursor);
        else
            g_App.m_nSoftCursorKind = kMouseRotateCursor;
        const bool bMoved = m_State.lX != 0 || m_State.lY != 0;
        // 50 mouse steps turn the camera by 50 * 0.008 = 0.4 radians; the sideways turn is
        // negated, the other is not.
        const uint8_t byYaw =
            g_Camera.Rotate(static_cast<float>(m_State.lX) * kTurnPerStep * -1.0f, 0.0f, true);
        const uint8_t byPitch = g_Camera.Rotate(0.0f, static_cast<float>(m_State.lY) * kTurnPerStep, false);
        // The view and the visible area around the own cell are rebuilt only when the mouse moved
        // and a Rotate call answered nonzero.
        if ((byYaw != 0 || byPitch != 0) && bMoved) {
            g_Camera.UpdateView();
            g_Map.UpdateVisibleArea(g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0));
        }
    }

    // The wheel adds to a velocity, so turns in successive passes add up, and only the sign of lZ
    // counts. With m_fZoomStep at 0.5 a pass adds 125, or 250 with Ctrl.
    if (bWorld && !IsButtonDown(kMiddleButton) && m_State.lZ != 0) {
        const float fStep = g_Camera.m_fZoomStep * kMouseWheelZoom * (MouseCtrlHeld() ? 2.0f : 1.0f);
        g_Camera.m_fZoomVelocity += m_State.lZ > 0 ? fStep : -fStep;
    }
}
