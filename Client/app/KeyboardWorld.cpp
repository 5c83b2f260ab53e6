/*
 * Turns the key snapshot into actions: the Enter and Escape cascades, Tab, the typed-line history
 * and the hotkey table. Each cascade tries its cases in a fixed order and acts on the first that
 * fits, so moving a case changes what a press does. RunHotkeys walks the pressed scan codes
 * upwards, looks each up in the table and calls its action, whose result ends the pass or lets the
 * next key act too. The latch is shared by all of these and limits a held key to one action, while
 * camera keys bypass it and act on each pass.
 */
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Keyboard.h"
#include "app/Mouse.h"
#include "app/WorldInputMessages.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/Guide.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Row flags of the hotkey table.
constexpr uint8_t kKeyRowAllModes = 1; // acts on every screen, not only in the world
constexpr uint8_t kKeyRowLatched = 2;  // nothing while the latch is set; then it is set

// One scan code, its flags and the member function that handles it. The handler gets the scan code
// as its argument, so one function can serve many rows and tell the keys apart itself.
struct HotkeyRow {
    uint8_t code;
    uint8_t flags;
    CKeyboard::RowResult (CKeyboard::*action)(int);
};

using HotkeyTarget = CKeyboard;
constexpr uint8_t kLatchedRow = kKeyRowLatched;

// The table in its order; the first row of a scan code acts (the second
// rows of Tab and A are never reached).
constexpr HotkeyRow kHotkeyRows[] = {
    {0x52, kKeyRowAllModes | kLatchedRow, &HotkeyTarget::OnLatchedKey}, // keypad 0 / Insert: screenshot
    {0xD2, kKeyRowAllModes | kLatchedRow, &HotkeyTarget::OnLatchedKey}, // Insert: screenshot
    {0x38, kKeyRowAllModes, &HotkeyTarget::OnLatchedKey},               // left Alt
    {0x1D, kKeyRowAllModes, &HotkeyTarget::OnLatchedKey},               // left Ctrl
    {0x02, kLatchedRow, &HotkeyTarget::OnPotionKey},
    {0x03, kLatchedRow, &HotkeyTarget::OnPotionKey},
    {0x04, kLatchedRow, &HotkeyTarget::OnPotionKey},
    {0x05, kLatchedRow, &HotkeyTarget::OnPotionKey},
    {0x06, kLatchedRow, &HotkeyTarget::OnPotionKey},
    {0x29, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // grave accent: pick up
    {0x0F, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // Tab (acts earlier)
    {0x32, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // M: minimap
    {0x20, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // D: attack
    {0x15, 0, &HotkeyTarget::OnYesNoKey},             // Y
    {0x31, 0, &HotkeyTarget::OnYesNoKey},             // N
    {0x39, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // Space: default view
    {0xB8, 0, &HotkeyTarget::OnCameraKey},            // right Alt
    {0xCB, 0, &HotkeyTarget::OnCameraKey},            // Left arrow
    {0xCD, 0, &HotkeyTarget::OnCameraKey},            // Right arrow
    {0x2C, 0, &HotkeyTarget::OnCameraKey},            // Z
    {0x2D, 0, &HotkeyTarget::OnCameraKey},            // X
    {0xD0, 0, &HotkeyTarget::OnHistoryOrPitchKey},
    {0xC8, 0, &HotkeyTarget::OnHistoryOrPitchKey},
    {0x4E, 0, &HotkeyTarget::OnCameraKey},            // keypad +
    {0x4A, 0, &HotkeyTarget::OnCameraKey},            // keypad -
    {0xC7, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // Home: far view
    {0xCF, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // End: far view
    {0x1E, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // A
    {0x12, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // E
    {0x21, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // F
    {0x0F, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // never reached
    {0x17, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // I
    {0x2E, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // C
    {0x10, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // Q
    {0x11, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // W
    {0x18, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // O
    {0x23, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // H
    {0x19, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // P
    {0x13, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // R
    {0x1F, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // S
    {0x22, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // G
    {0x14, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // T
    {0x1E, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // never reached
    {0x3B, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // F1 .. F8
    {0x3C, kLatchedRow, &HotkeyTarget::OnLatchedKey},
    {0x3D, kLatchedRow, &HotkeyTarget::OnLatchedKey},
    {0x3E, kLatchedRow, &HotkeyTarget::OnLatchedKey},
    {0x3F, kLatchedRow, &HotkeyTarget::OnLatchedKey},
    {0x40, kLatchedRow, &HotkeyTarget::OnLatchedKey},
    {0x41, kLatchedRow, &HotkeyTarget::OnLatchedKey},
    {0x42, kLatchedRow, &HotkeyTarget::OnLatchedKey},
    {0x43, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // F9
    {0x44, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // F10
    {0x2A, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // left Shift
    {0x16, kLatchedRow, &HotkeyTarget::OnLatchedKey}, // U
};

// The linear search returns the first match, which is what decides between two rows of one scan
// code. Table order has no other effect, since RunHotkeys goes by scan code. Null means the key
// has no hotkey.
const HotkeyRow* FindHotkeyRow(int nCode) {
    for (const HotkeyRow& row : kHotkeyRows)
        if (row.code == nCode)
            return &row;
    return nullptr;
}

// Consumable codes of keys 4 and 5.
constexpr int kKey4ItemCode = 0x10009D09;
constexpr int kKey5ItemCode = 0x10009D08;
// Key 3 loads ammunition for the weapon in this slot of the worn equipment.
constexpr int kKey3Slot = 2;
// Lines kept in a typed-line history.
constexpr size_t kTypedHistoryLines = 32;

bool KeysInWorld() {
    return g_App.m_nGameMode == CClientApp::kModeWorld;
}

// The stored action counts only while window 12 is shown; on its own it could belong to a box
// already closed.
bool IsMessageBoxOfKind(int nKind) {
    return g_InterfaceManager.IsWindowShown(12) && g_InterfaceManager.m_nMessageBoxAction == nKind;
}

int KeysOwnAction() {
    return g_Pc.m_MyCharacter.m_Action.code;
}

// The visible terrain follows the own cell.
void RefreshVisibleAreaForKeys() {
    g_Map.UpdateVisibleArea(g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0));
}

// The amount typed into box 0 entered with Enter: the price of window 38,
// else window 20's amount.
void ConfirmEnteredAmount() {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.IsWindowShown(38))
        ui.OnPrivateShopClick(38, 2);
    else
        ui.ConfirmAmountWindow();
}

// The chat line sent with Enter.
void SendTypedChatLine() {
    CInterfaceManager& ui = g_InterfaceManager;
    WorldInputPending& st = g_WorldInputPending;
    CEditBox& box = ui.m_EditBox[3];
    std::vector<std::string>& history = st.History[1];
    const int pos = st.nHistoryPos[1];
    // This has to be a copy: the push and erase below can move or drop the history's strings, and
    // ClearEditBox empties the box the text came from.
    const std::string line = pos >= 0 && pos < static_cast<int>(history.size())
                                 ? history[static_cast<size_t>(pos)]
                                 : box.GetText();
    if (!line.empty()) {
        if (g_ChatManager.m_bWhisper != 0) {
            // The whisper goes to the name typed in box 2, unless a friend is chosen as the
            // target; then the friend's name replaces it.
            const char* target = ui.m_EditBox[2].GetText();
            if (g_ChatManager.m_bFriendTarget != 0)
                target = g_ChatManager.FriendName(g_ChatManager.m_nFriendTarget);
            g_Session.SendWhisper(line.c_str(), target);
        } else {
            g_Pc.DoChatCommand(line.c_str());
        }
        history.push_back(line);
        // The 33rd line pushes out the oldest, so the history stays at 32.
        if (history.size() > kTypedHistoryLines)
            history.erase(history.begin());
        ui.ClearEditBox(box);
    }
    // These steps run for an empty line too: Enter on an empty chat line sends nothing and just
    // leaves the box.
    box.m_bFocus = 0;
    // With -1 no history line is selected, so the next Up starts again at the newest one.
    st.nHistoryPos[1] = -1;
    st.bChatInputActive = 0;
    g_Input.SetFocusWindow(nullptr);
}

// The windows that Escape closes, one a press, the one drawn on top first
// (the dialogs over them are closed as well).
constexpr int kEscapeCloses[] = {9,  6,  17, 8,  13, 14, 29, 28, 19, 31, 15, 26, 24, 35, 36, 43,
                                 48, 49, 50, 51, 52, 53, 54, 55, 56, 62, 63, 40, 45, 37, 42, 21};
// Any of these open keeps Escape from opening the game menu.
constexpr int kEscapeOpens[] = {6,  17, 8,  9,  13, 14, 29, 28, 19, 31, 15, 26, 36, 35, 37,
                                42, 45, 48, 49, 50, 51, 52, 53, 54, 55, 56, 24, 62, 63, 40};

// Picks the entry of the system menu state that belongs to the current screen setting: 0 and 1
// share entry 0, and anything higher uses entry 1. Opening and closing the menu must both go
// through here to change the same entry.
int SystemMenuStateIndex() {
    return g_App.m_Settings.byScreen < 2 ? 0 : 1;
}

} // namespace

// Tests and sets in one step. A caller that gets false has to leave without EndPass, because
// EndPass would clear the latch and the key still held would fire again on the next pass.
bool CKeyboard::TakeLatch() {
    if (m_bLatch != 0)
        return false;
    m_bLatch = 1;
    return true;
}

// The position is an index into the history, oldest line first, and anything outside it counts as
// no selection. With 3 lines and no selection, Up goes to 2, then 1, then 0 and stays there; Down
// goes back to 1 and 2 and stays at 2. Down without a selection leaves it at -1, and the box keeps
// its text.
void StepTypedHistory(int nWhich, int nStep) {
    if (nWhich < 0 || nWhich > 1)
        return;
    WorldInputPending& st = g_WorldInputPending;
    const int count = static_cast<int>(st.History[nWhich].size());
    if (count == 0)
        return;
    int& pos = st.nHistoryPos[nWhich];
    if (pos < 0 || pos >= count)
        pos = nStep < 0 ? count - 1 : -1;
    else
        pos = std::clamp(pos + nStep, 0, count - 1);
    if (pos >= 0)
        g_InterfaceManager.m_EditBox[nWhich == 0 ? 2 : 3].SetText(
            st.History[nWhich][static_cast<size_t>(pos)].c_str());
}

// The first case that fits takes the Enter, so a focused amount box comes before any window and
// opening the chat line comes last. The latch stays set while Enter is held; otherwise the press
// that sends a line would open the chat box again on the next pass.
int CKeyboard::RunEnterCascade() {
    if (!TakeLatch())
        return 1;
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.m_EditBox[0].m_bFocus != 0) {
        ConfirmEnteredAmount();
    } else if (ui.IsWindowShown(37)) {
        // Enter moves between the two boxes of window 37: from box 7 to box 8, and from anywhere
        // else to box 7.
        ui.m_EditBox[ui.m_EditBox[7].m_bFocus != 0 ? 8 : 7].SetFocus();
    } else if (ui.m_EditBox[4].m_bFocus != 0 && ui.IsWindowShown(30)) {
        ui.ConfirmTextInput();
    } else if ((ui.m_EditBox[5].m_bFocus != 0 || ui.m_EditBox[6].m_bFocus != 0) && ui.IsWindowShown(33)) {
        // While an earlier request is still marked as waiting, Enter is used up without sending a
        // second one.
        if (ui.m_bWaiting150 == 0)
            ui.SendCM_150(ui.m_EditBox[5].GetText(), ui.m_EditBox[6].GetText());
    } else if (ui.m_MultiLineEditBox.m_bFocus != 0) {
        // the multi-line box keeps its Enter
    } else if (ui.m_EditBox[3].m_bFocus != 0) {
        SendTypedChatLine();
    } else if (g_ChatManager.m_bChatLineLock == 0) {
        // No chat kind is shown: the hint of the chat line's buttons.
        g_ChatManager.AddChatLine(ui.GetInterfaceText(2, 59), CChatManager::kSystem);
    } else {
        // If the lower interface is not shown, it gets the same call that left Shift makes in that
        // state, before box 3 takes the focus.
        if (ui.m_bLowerInterfaceShown == 0)
            ui.HideLowerInterface(0);
        ui.m_EditBox[3].SetFocus();
    }
    return 1;
}

// One press does one thing. The notice box comes first, then the two chat boxes, then the open
// system menu, then whatever CloseTopForEscape finds. Only when none of these used the press, and
// nothing blocks it, does Escape open the system menu.
int CKeyboard::RunEscapeCascade() {
    if (!TakeLatch())
        return 1;
    CInterfaceManager& ui = g_InterfaceManager;
    if (g_Guide.GetBoxState() == CGuide::kOpen) {
        g_Guide.CloseNoticeBox();
        return 1;
    }
    if (ui.m_EditBox[3].m_bFocus != 0) {
        ui.ClearEditBox(ui.m_EditBox[3]);
        g_Input.SetFocusWindow(nullptr);
        return 1;
    }
    if (ui.m_EditBox[2].m_bFocus != 0) {
        ui.SwitchChatTab(0);
        return 1;
    }
    const bool bModalUp = ui.IsWindowShown(39) || IsMessageBoxOfKind(1);
    if (ui.IsWindowShown(11)) {
        // The menu stays open under window 39, window 37 or a message box of kind 1, but the press
        // is used up either way and closes nothing beneath.
        if (!bModalUp && !ui.IsWindowShown(37)) {
            ui.m_pInterfaceMenu[11].m_bShown = 0;
            ui.HideMessageBox();
            ui.m_bySystemMenuState[SystemMenuStateIndex()] = 0;
        }
        return 1;
    }
    // One thing a press, the one on top first: the message box, the help
    // over the darkened screen, the conversation and its service list, the
    // windows from the top of their stack, the minimap.
    if (CloseTopForEscape())
        return 1;
    // CloseTopForEscape can leave a listed window open, such as window 42 while its list is still
    // loading or window 37 once its give-up was sent. Without this test the game menu would open
    // over it.
    bool bWorkOpen = false;
    for (int n : kEscapeOpens)
        bWorkOpen = bWorkOpen || ui.IsWindowShown(n);
    if (!bWorkOpen && !bModalUp) {
        ui.m_pInterfaceMenu[11].m_bShown = 1;
        ui.m_bySystemMenuState[SystemMenuStateIndex()] = 1;
    }
    return 1;
}

bool CKeyboard::CloseTopForEscape() {
    CInterfaceManager& ui = g_InterfaceManager;
    // Window 37 is gone, so the give-up was answered or never needed. Clearing the flag lets
    // Escape give up the next shop.
    if (!ui.IsWindowShown(37))
        m_bShopGiveUpSent = 0;
    if (ui.IsWindowShown(12) && !IsMessageBoxOfKind(1)) {
        // With control 2 visible the box can be cancelled. Otherwise Escape presses control 0, but
        // only for action 0, so it never confirms a box that carries another action. A box that
        // fits neither case stays, and the search goes on below it.
        if (!ui.IsMessageBoxControlHidden(2)) {
            ui.CancelMessageBox();
            return true;
        }
        if (!ui.IsMessageBoxControlHidden(0) && ui.m_nMessageBoxAction == 0) {
            ui.PressControl(12, 0);
            ui.OnControlClick(12, 0);
            return true;
        }
    }
    if (ui.IsWindowShown(15)) {
        ui.CloseWindow(15);
        return true;
    }
    // The service is ended before the conversation, so leaving both takes two presses.
    if (g_NpcTalk.m_bServiceOpen != 0) {
        g_NpcTalk.EndService();
        return true;
    }
    // A conversation marked to be kept open is passed over, and the press goes on to the windows.
    if (g_NpcTalk.m_bTalkOpen != 0 && g_NpcTalk.m_bKeepOpen == 0) {
        g_NpcTalk.Close();
        return true;
    }
    std::array<int, CInterfaceManager::kWindowCount> order{};
    // The top window is last in the order, so the walk runs backwards. A window that refuses to
    // close is skipped, and the same press may then close one lower in the stack.
    for (int i = ui.StackedWindows(order) - 1; i >= 0; --i)
        if (CloseWindowForEscape(order[static_cast<size_t>(i)]))
            return true;
    if (g_App.m_MiniMap.m_bVisible != 0) {
        g_App.m_MiniMap.m_bVisible = 0;
        return true;
    }
    return false;
}

bool CKeyboard::CloseWindowForEscape(int nWindow) {
    CInterfaceManager& ui = g_InterfaceManager;
    // An invitation waits for its answer (it declines itself in time).
    const bool bDialog = CInterfaceManager::IsDialogWindow(nWindow) && nWindow != 11 && nWindow != 16;
    // A dialog may close without being listed; any other window has to be in kEscapeCloses.
    // Windows 11 and 16 do not count as dialogs here and are not in that list, so both are
    // refused.
    if (!bDialog &&
        std::find(std::begin(kEscapeCloses), std::end(kEscapeCloses), nWindow) == std::end(kEscapeCloses))
        return false;
    switch (nWindow) {
    case 45:
        // The service state is sent before the window is closed, so the message carries the state
        // the window had while open.
        g_Session.SendEndItemService(ui.m_byItemServiceState);
        ui.CloseWindow(45);
        return true;
    case 37: {
        // The own shop being set up is given up (once: the server's answer
        // closes it); an open one stays.
        if (ui.m_PrivateShop.m_bShopSetUp != 0 || m_bShopGiveUpSent != 0)
            return false;
        // Set before sending, so further presses do not repeat the message while the window waits
        // for its answer. True is returned although the window is still shown, because the press
        // has been used.
        m_bShopGiveUpSent = 1;
        PrivateShopMsg msg = {};
        msg.header.wType = CM_PRIVATESHOP_437;
        msg.byKind = 2;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        return true;
    }
    case 42:
        // As its close button: once the list is loaded and no take-out
        // question is open.
        if (ui.m_bBillingListDone == 0 || ui.m_byBillingChoice != 0)
            return false;
        ui.CloseWindow(42);
        return true;
    case 6:
    case 28:
        // The inventory and the equipment beside it go together, as their
        // buttons close them.
        if (ui.IsWindowShown(6))
            ui.CloseWindow(6);
        if (ui.IsWindowShown(28))
            ui.CloseWindow(28);
        ui.m_nInventoryViewMode = 0;
        return true;
    default:
        ui.CloseWindow(nWindow);
        return true;
    }
}

// With window 48 shown, Tab cycles from box 11 to box 12, to the multi-line box and back to box
// 11; if none of them has the focus, nothing happens. Without that window Tab empties the chat
// line, drops its history selection and returns to chat tab 0 if the lower interface is shown.
void CKeyboard::RunTabKey() {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.IsWindowShown(48)) {
        if (ui.m_EditBox[11].m_bFocus != 0) {
            ui.m_EditBox[12].SetFocus();
        } else if (ui.m_EditBox[12].m_bFocus != 0) {
            ui.ClearEditBoxFocus();
            ui.m_MultiLineEditBox.SetFocus();
        } else if (ui.m_MultiLineEditBox.m_bFocus != 0) {
            ui.m_MultiLineEditBox.m_bFocus = 0;
            ui.m_EditBox[11].SetFocus();
        }
        return;
    }
    ui.ClearEditBox(ui.m_EditBox[3]);
    g_WorldInputPending.nHistoryPos[1] = -1;
    g_WorldInputPending.bChatInputActive = 0;
    if (ui.m_bLowerInterfaceShown != 0)
        ui.SwitchChatTab(0);
}

int CKeyboard::RunBoxKeys(int nBox) {
    // Only boxes 2 and 3 have a history; box 2 uses history 0 and box 3 history 1. If both arrows
    // are down, Up wins. Returning without EndPass keeps the latch, so a held arrow steps one
    // line.
    if ((nBox == 2 || nBox == 3) && (IsKeyDown(kUp) || IsKeyDown(kDown))) {
        if (!TakeLatch())
            return 1;
        StepTypedHistory(nBox == 2 ? 0 : 1, IsKeyDown(kUp) ? -1 : 1);
        return 1;
    }
    return EndPass();
}

int CKeyboard::RunHotkeys() {
    const bool bWorld = KeysInWorld();
    // Keys are handled in ascending scan code, not in table order. Left Ctrl (0x1D) therefore
    // comes before every camera key, but after the number keys 0x02 to 0x06.
    for (int code = NextKeyDown(0); code < plat::kScanCodeCount; code = NextKeyDown(code + 1)) {
        const HotkeyRow* row = FindHotkeyRow(code);
        // Outside the world only the rows marked for all modes act: the two screenshot keys, left
        // Alt and left Ctrl. The others are skipped as if they were not pressed.
        if (row == nullptr || (!bWorld && (row->flags & kKeyRowAllModes) == 0))
            continue;
        // On the first pass with D down the latch is set and the attack runs. On the next pass the
        // latch is still set, so the pass ends here, and held keys with a higher scan code are not
        // looked at either.
        if ((row->flags & kKeyRowLatched) != 0 && !TakeLatch())
            return 1;
        if ((this->*row->action)(code) == kRowEnd)
            return 1;
    }
    // Reached when no row ended the pass. The mouse runs now, before the flags are cleared, and
    // the 0 keeps the caller from running it again. EndPass is not called, so a latch that was set
    // stays set as long as Alt or Ctrl is held.
    if (m_bAlt != 0 || m_bCtrl != 0) {
        // The mouse sees the modifier in this pass.
        if (g_Input.m_pMouse)
            g_Input.m_pMouse->ProcessButtons();
        m_bAlt = 0;
        m_bCtrl = 0;
        return 0;
    }
    return EndPass();
}

CKeyboard::RowResult CKeyboard::OnPotionKey(int nCode) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Trading windows 37 and 39 and a dead character block all five keys; the latch has already
    // been taken by then.
    if (ui.IsWindowShown(37) || ui.IsWindowShown(39) || KeysOwnAction() == CharAction::kDeath)
        return kRowEnd;
    // Asked from the snapshot, because m_bCtrl is not set yet: the number keys have lower scan
    // codes than left Ctrl and are handled first.
    const bool bCtrl = IsKeyDown(kLeftCtrl);
    switch (nCode) {
    case 0x02:
    case 0x03: {
        // Keys 1 and 2 use the potion of booster slot 0 or 1, or fill
        // the empty slot from the inventory.
        const int n = nCode - 0x02;
        // Ctrl forces a refill even when the slot still holds a potion. An item held by the cursor
        // blocks the refill with a message, but not the use of a potion.
        if (bCtrl || !ui.HasBoosterPotion(n)) {
            if (ui.m_bItemHeld == 0)
                ui.AutoUsePotion(n);
            else
                ui.ShowSystemMessage(67);
        } else {
            ui.UseBoosterPotion(n);
        }
        break;
    }
    case 0x04:
        // Key 3 does nothing without Ctrl. With it, mode 2 and a held item are each refused with
        // their own message; a weapon of an unsuitable type is passed over silently.
        if (!bCtrl)
            break;
        if (g_Pc.m_MyCharacter.GetMode() == 2)
            ui.ShowSystemMessage(114);
        else if (ui.m_bItemHeld != 0)
            ui.ShowSystemMessage(113);
        else if (Player_Manager::IsType1Sub2Or3(
                     static_cast<uint32_t>(ui.m_Equipment[0].slots[kKey3Slot].m_Item.nItemCode)))
            ui.AutoUseConsumable();
        break;
    case 0x05:
        g_Pc.UseItemByKind(2, ui.GetInventoryItemSerial(kKey4ItemCode), 0);
        break;
    default:
        g_Pc.UseItemByKind(3, ui.GetInventoryItemSerial(kKey5ItemCode), 0);
        break;
    }
    return kRowEnd;
}

CKeyboard::RowResult CKeyboard::OnCameraKey(int nCode) {
    CCamera& cam = g_Camera;
    // Ctrl doubles the rate: with a rotate step of 0.05, a pass adds 0.35, or 0.7 with Ctrl.
    // m_bCtrl can be used here because left Ctrl has a lower scan code than the camera keys and
    // was handled earlier in this pass.
    const float fTurn = cam.m_fRotateStep * (m_bCtrl != 0 ? 14.0f : 7.0f);
    const float fZoom = cam.m_fZoomStep * (m_bCtrl != 0 ? 300.0f : 150.0f);
    switch (nCode) {
    case 0xCB:
    case 0x2C:
        // The keys add to a velocity rather than move the camera, so Left and Right held together
        // cancel out. The motion is applied at the end of the input update.
        cam.m_fYawVelocity -= fTurn;
        break;
    case 0xCD:
    case 0x2D:
        cam.m_fYawVelocity += fTurn;
        break;
    case 0xD0:
        cam.m_fPitchVelocity -= fTurn;
        break;
    case 0xC8:
        cam.m_fPitchVelocity += fTurn;
        break;
    case 0x4E:
        cam.m_fZoomVelocity -= fZoom;
        break;
    case 0x4A:
        cam.m_fZoomVelocity += fZoom;
        break;
    default:
        break; // right Alt
    }
    // The pass goes on, so several camera keys can act together, such as a turn with a zoom.
    return kRowNext;
}

CKeyboard::RowResult CKeyboard::OnHistoryOrPitchKey(int nCode) {
    // The normal chat mode (0) lets Up and Down step the chat history.
    if (g_Pc.m_nChatFilter != 0)
        return OnCameraKey(nCode);
    // This row has no latch flag, because the same keys must repeat when they pitch the camera.
    // The latch is taken here instead, so the history moves one line a press.
    if (TakeLatch())
        StepTypedHistory(1, nCode == kUp ? -1 : 1);
    return kRowEnd;
}

CKeyboard::RowResult CKeyboard::OnYesNoKey(int nCode) {
    // While a message box of kind 23 is up, Y and N answer it and do nothing else.
    if (IsMessageBoxOfKind(23)) {
        if (nCode == 0x15)
            g_InterfaceManager.ConfirmMessageBox();
        else
            g_InterfaceManager.CancelMessageBox();
        return kRowNext;
    }
    if (nCode == 0x15)
        return kRowNext;
    // N steps the name label mode through 0, 1, 2 and back to 0. The latch is taken here, since
    // the row has none, and keeps a held N from racing through the modes.
    if (TakeLatch())
        g_ChatManager.m_byNameLabelMode = static_cast<uint8_t>((g_ChatManager.m_byNameLabelMode + 1) % 3);
    return kRowEnd;
}

// Apart from Alt and Ctrl, each key here ends the pass, so one latched action runs at a time.
// Those two only set their flags and let the pass go on, which lets them combine with a later key
// or the mouse.
CKeyboard::RowResult CKeyboard::OnLatchedKey(int nCode) {
    CInterfaceManager& ui = g_InterfaceManager;
    const bool bChatFocus = ui.m_EditBox[3].m_bFocus != 0;
    switch (nCode) {
    case kInsert:
    case kInsertKey:
        g_App.m_bScreenshotRequested = 1;
        break;
    case kLeftAlt:
        m_bAlt = 1;
        return kRowNext;
    case kLeftCtrl:
        m_bCtrl = 1;
        return kRowNext;
    case 0x29:
        PickUpNearbyItem();
        break;
    case 0x32:
        // Hiding the minimap also drops the NPC locations marked on it, so they are gone when it
        // is shown again.
        g_App.m_MiniMap.m_bVisible = g_App.m_MiniMap.m_bVisible != 0 ? 0 : 1;
        if (g_App.m_MiniMap.m_bVisible == 0)
            g_App.m_MiniMap.ClearNpcLocations();
        break;
    case 0x20:
        g_Pc.AttackTarget();
        break;
    case 0x39:
        g_Camera.SetDefaultView();
        g_Camera.UpdateView();
        RefreshVisibleAreaForKeys();
        break;
    case 0xC7:
    case 0xCF:
        g_Camera.ToggleFarView();
        break;
    case 0x1E:
        g_Pc.RequestModeChange(4);
        break;
    case 0x12:
        g_Pc.RequestModeChange(5);
        break;
    case 0x21:
        OnLinkModeKey();
        break;
    case 0x17:
        // The inventory does not toggle while an item pick is pending.
        if (g_WorldInputPending.bItemPick == 0)
            ui.ToggleWindow(6);
        break;
    case 0x2E:
        ui.ToggleWindow(8);
        break;
    case 0x10:
        if (!bChatFocus)
            ui.ToggleWindow(19);
        break;
    case 0x18:
        ui.ToggleWindow(14);
        break;
    case 0x23:
        ui.ToggleWindow(15);
        break;
    case 0x19:
        // Alt is read from the snapshot: its scan code 0x38 comes after P's 0x19, so m_bAlt is not
        // set yet.
        if (IsKeyDown(kLeftAlt))
            g_Pc.RequestModeChange(3);
        break;
    case 0x13:
        if (!bChatFocus)
            g_Pc.RequestModeChange(2);
        break;
    case 0x1F:
        ui.ToggleWindow(17);
        break;
    case 0x22:
        g_Guide.ToggleNoticeBox();
        break;
    case 0x14:
        ui.ToggleWindow(28);
        break;
    case 0x43:
        ui.SelectQuickSlotPage(0);
        break;
    case 0x44:
        ui.SelectQuickSlotPage(1);
        break;
    case 0x2A:
        // The argument is the wanted state: 1 hides an interface that is shown, 0 brings a hidden
        // one back.
        if (!bChatFocus)
            ui.HideLowerInterface(ui.m_bLowerInterfaceShown != 0 ? 1 : 0);
        break;
    case 0x16:
        ui.ToggleWindow(62);
        break;
    default:
        // F1 to F8 are 0x3B to 0x42 and map to quick slots 0 to 7; F3, 0x3D, uses slot 2.
        if (nCode >= 0x3B && nCode <= 0x42)
            g_SkillManager.UseQuickSlot(nCode - 0x3B);
        break; // Tab and W: the latch only
    }
    return kRowEnd;
}

// Switches between link 1 and link 2 by request; the link itself is not changed here. Outside
// modes 3 and 4 the key does nothing, while any link other than 1 or 2 is answered with message
// 214.
void CKeyboard::OnLinkModeKey() {
    const uint8_t byMode = g_Pc.m_MyCharacter.GetMode();
    if (byMode != 3 && byMode != 4)
        return;
    const uint8_t link = g_Pc.m_MyCharacter.m_LinkInfo.link;
    if (link == 1) {
        // The current horse's record must be in use.
        const HorseInfo* horse = g_HorseList.Current();
        // A record with state 255 counts as not in use and gets the same message as having no
        // horse.
        if (horse != nullptr && horse->state < 255)
            g_Pc.SendCM_456(0, 0);
        else
            g_InterfaceManager.ShowSystemMessage(214);
    } else if (link == 2) {
        const int nJob = g_Pc.m_MyEntry.nJob;
        // These two jobs send a request for their own skill, 353 or 411, before the link request.
        // byActive tells whether that skill is active at this moment. Other jobs send the link
        // request alone.
        if (nJob == 33 || nJob == 34) {
            SkillRequestMsg msg = {};
            msg.header.wType = CM_SKILL_REQUEST;
            msg.nSkill = nJob == 33 ? 353 : 411;
            msg.byActive = g_SkillManager.IsActiveSkill(msg.nSkill) ? 1 : 0;
            msg.nKind = -1;
            msg.nUnique = -1;
            g_Session.m_NetClient.Send(&msg, sizeof(msg));
        }
        g_Pc.SendCM_456(1, 255);
    } else {
        g_InterfaceManager.ShowSystemMessage(214);
    }
}
