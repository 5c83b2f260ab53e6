// Interface state operations: the text-input popup's OK, hiding the lower
// interface, the server-select lines, the creation preview's turn counter,
// the zone log-in reset, the skill book use and two inventory queries.
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "platform/ImeEditField.h"
#include "ui/InterfaceRequests.h"
#include "ui/windows/GuildUI.h"

#include <algorithm>
#include <cstring>
#include <new>

// Turns stored interface state into server requests and visible controls, working mainly on the
// shared window array. ConfirmTextInput picks its request from a purpose and a target set
// beforehand, and closing window 30 resets both. The server-select functions read m_ServerList and
// uncover the matching lines of windows 1 and 47 after covering the old ones. HideLowerInterface
// keeps lists of what it hid, so its two modes have to work as a pair. The queries at the end read
// the inventory and equipment arrays and change nothing.
void CInterfaceManager::ConfirmTextInput() {
    const char* text = m_EditBox[4].GetText();
    switch (m_nTextInputPurpose) {
    case 0:
        g_HorseList.RequestSetName(text);
        break;
    case 1:
        g_Session.SendNameChange(text, 0, m_nTextInputTarget);
        break;
    case 2:
    case 4:
        g_Session.SendNameChange(text, 1, m_nTextInputTarget);
        break;
    case 3: {
        // The id stays -1 when no character slot is chosen, and the request still goes out with
        // it. Otherwise it is the first four bytes of that slot's character record.
        int32_t id = -1;
        if (m_nPlaySlot >= 0 && m_nPlaySlot < CClientSession::kMaxCharacters)
            std::memcpy(&id, g_Session.m_CharInfo[m_nPlaySlot], sizeof(id));
        g_Session.SendNameChange(text, 0, id);
        break;
    }
    case 5:
    case 6: {
        // Empty text sends nothing and leaves window 30 open, so the player can go on typing.
        if (text[0] == '\0')
            break;
        Cm439Msg msg = {};
        msg.header.wType = CM_439;
        // At most 11 bytes, whole characters.
        const size_t n = plat::Cp949CutLength(text, sizeof(msg.szName) - 1);
        // The message was zeroed and the length stops one byte short of the field, so the name
        // keeps its terminating zero.
        std::memcpy(msg.szName, text, n);
        // Purpose 5 sends subcommand 10 and purpose 6 sends 20; the rest of the message is built
        // the same way.
        msg.bySubCommand = m_nTextInputPurpose == 5 ? 10 : 20;
        msg.nId = m_nTextInputTarget;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        // This comes after the message is built, because closing window 30 sets the purpose to
        // 0xFF and the target to 0.
        CloseWindow(30);
        break;
    }
    default:
        break;
    }
}

// Mode 1 hides the low controls of windows 5 and 4 and records their indexes; mode 0 shows exactly
// the recorded ones again. Another value just releases control 29 and marks the lower interface as
// not shown.
void CInterfaceManager::HideLowerInterface(int nMode) {
    m_pInterfaceMenu[5].m_Controls[29].m_nPressed = 0;
    m_bLowerInterfaceShown = nMode == 0 ? 1 : 0;
    if (nMode == 1) {
        m_EditBox[2].m_bFocus = 0;
        // A screen height of 768 gives 768 / 2 + 50 = 434: a control at y 434 or higher up stays,
        // one at 435 is hidden.
        const int limit = MenuScreen::ForSize(g_App.m_nResolutionIndex).nHeight / 2 + 50;
        const auto hide = [limit](CInterfaceMenu& w, std::vector<int>& hidden, bool bKeepBar) {
            const int n =
                static_cast<int>(std::min<uint32_t>(w.m_nControlCount, CInterfaceMenu::kMaxControls));
            for (int i = 0; i < n; ++i) {
                MenuControl& c = w.m_Controls[i];
                // Skipping controls that are already hidden keeps them out of the list, so mode 0
                // does not show something that was hidden for another reason. It also means a
                // second mode 1 call records nothing twice.
                if ((bKeepBar && i >= 61 && i <= 63) || c.m_fY <= static_cast<float>(limit) ||
                    c.m_bHidden != 0)
                    continue;
                c.m_bHidden = 1;
                hidden.push_back(i);
            }
        };
        hide(m_pInterfaceMenu[5], m_HiddenLower5, true);
        hide(m_pInterfaceMenu[4], m_HiddenLower4, false);
    } else if (nMode == 0) {
        for (int i : m_HiddenLower5)
            m_pInterfaceMenu[5].m_Controls[i].m_bHidden = 0;
        for (int i : m_HiddenLower4)
            m_pInterfaceMenu[4].m_Controls[i].m_bHidden = 0;
        // Without emptying the lists, a later mode 0 would again show controls that were hidden by
        // other code in the meantime.
        m_HiddenLower5.clear();
        m_HiddenLower4.clear();
    }
}

void CInterfaceManager::ResetServerList() {
    CInterfaceMenu& w = m_pInterfaceMenu[1];
    for (int i = 0; i < ServerList::kMaxGroups; ++i)
        w.m_Controls[3 + i].m_bHidden = 1;
    // Window 1 has ten group lines.
    const int count = std::min<int>(m_ServerList.byGroupCount, ServerList::kMaxGroups);
    // The first empty group ends the list even if the count is higher: a count of 5 with groups[2]
    // empty shows controls 3 and 4 with their partners 13 and 14.
    for (int i = 0; i < count && m_ServerList.groups[i].nValue != ServerGroupRecord::kEmptyGroup; ++i) {
        w.m_Controls[3 + i].m_bHidden = 0;
        w.m_Controls[13 + i].m_bHidden = 0;
    }
}

void CInterfaceManager::SelectServerGroup(int nGroup) {
    if (nGroup < 0 || nGroup >= ServerList::kMaxGroups)
        return;
    m_nServerGroup = nGroup;
    CInterfaceMenu& w = m_pInterfaceMenu[47];
    for (int i = 0; i < ServerList::kSlotsPerGroup; ++i) {
        // Released as well as hidden, so a line chosen in the previous group is not still pressed
        // when it reappears.
        w.m_Controls[1 + i].m_nPressed = 0;
        w.m_Controls[1 + i].m_bHidden = 1;
        w.m_Controls[11 + i].m_bHidden = 1;
    }
    const uint8_t* lines = m_ServerList.slotMap[nGroup];
    // The row is read from the front up to the first kNoServer. A row of 4, 7, kNoServer shows
    // controls 1 and 2 with 11 and 12.
    for (int i = 0; i < ServerList::kSlotsPerGroup && lines[i] != ServerList::kNoServer; ++i) {
        w.m_Controls[1 + i].m_bHidden = 0;
        w.m_Controls[11 + i].m_bHidden = 0;
    }
}

void CInterfaceManager::ResetCreateCharState() {
    // A failed allocation leaves the pointer null instead of throwing, so a user of the counter
    // has to test it first, as FreeCreateCharState does.
    m_pPreviewTurn.reset(new (std::nothrow) int(0));
}

void CInterfaceManager::FreeCreateCharState() {
    if (m_pPreviewTurn)
        *m_pPreviewTurn = 0;
    m_pPreviewTurn.reset();
}

void CInterfaceManager::ResetSm449Window() {
    CInterfaceMenu& chat = m_pInterfaceMenu[4];
    // The flag is set directly instead of through OpenWindow(4), so the set-up that expands the
    // chat log does not run here.
    chat.m_bShown = 1;
    chat.m_Controls[0].m_bHidden = 0;
    chat.m_Controls[9].m_nPressed = 1;
    for (int i : {43, 44, 45})
        m_pInterfaceMenu[5].m_Controls[i].m_nPressed = 0;
    m_bShopViewDone = 1;
}

void CInterfaceManager::UseSelectedQuickItem() {
    const int code = SlotNumberToItemCode(m_nSelectedLearnSkill);
    // Code 0 means the selection maps to no item, and the call ends without a message.
    if (code == 0)
        return;
    const int kind = ItemCodeToSlotNumber(code);
    const bool bHeld = CountInventoryItems(code, true) != 0;
    if (!bHeld) {
        // Two books may be bought on the spot with enough money.
        if (kind != 43 && kind != 44) {
            ShowSystemMessage(221);
            return;
        }
        // The limit itself is enough: 999999 shows message 9, 1000000 goes on to the request. The
        // money is not deducted here, and a held item skips this test.
        if (m_Status.dwMoney < 1000000u) {
            ShowSystemMessage(9);
            return;
        }
    }
    Cm319Msg msg = {};
    msg.header.wType = CM_319;
    msg.nUseKind = kind;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

void CInterfaceManager::SetListTopIndex(int nLine) {
    if (m_pGuildUI)
        m_pGuildUI->SetTopLine(nLine);
}

int CInterfaceManager::FindInventoryItemSerial(int nItemCode) const {
    for (const CInventoryPage& page : m_Inventory)
        for (int i = 0; i < CInventoryPage::kSlotCount; ++i)
            if (page.slots[i].m_Item.nItemCode == nItemCode && page.cells[i].occupied == 1 &&
                page.cells[i].ownerSlot == i)
                return page.slots[i].m_Item.nSerial;
    return -1;
}

bool CInterfaceManager::IsItemEquipped(int nItemCode, int nSerial) const {
    // TODO: which groups the equipment window shows; until it exists the
    // first group is the equipment and the second the 8-slot set.
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < (g == 0 ? CEquipGroup::kSlotCount : 8); ++i) {
            const ItemRecord& item = m_Equipment[g].slots[i].m_Item;
            if (item.nItemCode == nItemCode && item.nSerial == nSerial)
                return true;
        }
    return false;
}

bool CInterfaceManager::HasFreeInventorySlots(int n) const {
    // Only 1 to 3 slots can be asked for; 0 gives false, not true.
    if (n < 1 || n > 3)
        return false;
    int found = 0;
    // The count runs on across the pages and stops at the n-th empty slot. For n = 2, one empty
    // slot on each of two pages is enough.
    for (const CInventoryPage& page : m_Inventory)
        for (const CItemSlot& slot : page.slots)
            if (slot.m_Item.nItemCode == 0 && ++found == n)
                return true;
    return false;
}
