// Item changes and notices of the own and the other players, and the
// consumables the own character uses by kind.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/GameRules.h"
#include "app/WorldInputMessages.h"
#include "net/ClientSession.h"
#include "player/ItemChangeMessages.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

// Applies item messages to the characters' models and, for the own player, to the inventory,
// equipment, money and sounds as well. Most handlers first ask whether the id is the own one;
// other players are looked up in the table and changed only while active. A gained or lost item
// passes through the shared handlers for the own character before the interface's containers
// change. The rest sends the use of consumables by kind, after checking action, state and stock,
// and turns status and result messages into gauges and notices.
constexpr int kSoundItemChange = 45;
constexpr int kSoundItemWorn = 47;
constexpr int kSoundItemTakenOff = 48;
constexpr int kMoneyCode = 1;
constexpr int kAmountKind = 100;
constexpr int kModeFour = 4;
// Long texts of the item notice (first long section).
constexpr int kTextLost = 41;
constexpr int kTextGained = 42;
constexpr int kTextNoticeHead = 49;
constexpr int kTextAmountUnit = 50;
// System messages.
constexpr int kMsgItemWornOut = 43;
constexpr int kMsgCannotUseNow = 84;
constexpr int kNoticeKindMessage[4] = {69, 70, 71, 9};

// Links a kind to the item that must be in the inventory and to the message shown when it is not.
// With -1 the use fails silently, as for kinds 219 and 220.
struct ConsumableKind {
    int nKind;
    int nItemCode;
    int nMissingMessage; // -1 none
};
constexpr ConsumableKind kConsumables[] = {
    {2, 0x10009D09, 120},
    {3, 0x10009D08, 121},
    {219, 0x10009D35, -1},
    {220, 0x10009D36, -1},
};

void PlayItemSound(int nSound) {
    g_SoundSystem.PlaySound(nSound, 0.0f, 0.0f, 0.0f);
}

// State byte k (1..16) of a character, 0 without a player state.
uint8_t ItemStateByte(const CCharacter& chr, int k) {
    const CharPcState* s = chr.m_pPcState.get();
    // The index counts from 1, so byte 5 is flags[4]. A missing player state or an index out of
    // range reads as 0.
    return s != nullptr && k >= 1 && k <= CCharacter::kStateFlagCount ? s->flags[k - 1] : 0;
}

// A name field of at most 12 bytes, not always terminated.
std::string NoticeName(const char (&name)[12]) {
    // A name that fills all 12 bytes has no terminator, so the length must be bounded by the
    // field.
    return std::string(name, strnlen(name, sizeof(name)));
}

// Return positions count through all inventory pages in one run, so this is the first value past
// the valid ones.
int InventoryPositions() {
    return static_cast<int>(std::size(g_InterfaceManager.m_Inventory)) * CInventoryPage::kSlotCount;
}

// A lost item leaves the own inventory. The interface's used-up step
// takes the held item, so it runs only when the lost item is the held one.
void LoseOwnItem(int nItemCode, int nSerial) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.IsHeldItem(nItemCode, nSerial)) {
        ui.OnSM_285(nItemCode, nSerial);
        return;
    }
    // Both stay -1 if the search finds nothing, and the range check then leaves the inventory
    // untouched.
    int page = -1, slot = -1;
    ui.FindInventoryItem(page, slot, nItemCode, nSerial);
    if (page < 0 || page >= static_cast<int>(std::size(ui.m_Inventory)) || slot < 0 ||
        slot >= CInventoryPage::kSlotCount)
        return;
    CInventoryPage& grid = ui.m_Inventory[page];
    // The page keeps a cell and an item slot under the same index, and both have to be emptied to
    // stay in step.
    grid.cells[slot] = {};
    grid.slots[slot].m_Item.nItemCode = 0;
    grid.slots[slot].m_Item.nSerial = 0;
}

} // namespace

void CPcManager::OnSM_422(int nId, int nItemCode, int nSerial, int nAttributes) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The attributes are packed by bytes: 0x0305 gives a = 5 as the durability and b = 3 as the
    // upgrade level.
    const uint8_t a = static_cast<uint8_t>(nAttributes);
    const uint8_t b = static_cast<uint8_t>(nAttributes >> 8);
    // A category 13 item with durability left is only updated in its equipment slot. At durability
    // 0, or if no slot matches code and serial, the item is taken off below.
    if (CItemSlot::GetSpecialCategory(nItemCode) == 13 && a != 0) {
        for (CItemSlot& slot : ui.m_Equipment[0].slots) {
            if (slot.m_Item.nItemCode == nItemCode && slot.m_Item.nSerial == nSerial) {
                slot.m_Item.nDurability = a;
                slot.m_Item.nUpgradeLevel = b;
                return;
            }
        }
    }
    if (IsMe(nId)) {
        m_MyCharacter.UnequipItem(nItemCode, nSerial);
        ui.RemoveEquippedItem(nItemCode, nSerial);
        ui.m_bLoginPending = 0;
        // Items with a special grade are announced as worn out, and the interface may then use a
        // replacement. This comes after the removal, so the old item is already gone from the
        // equipment.
        if (GetSpecialItemGrade(nItemCode) != -1) {
            ui.ShowSystemMessage(kMsgItemWornOut);
            ui.AutoUseConsumable();
        }
        return;
    }
    const int index = FindPresent(nId);
    if (index >= 0 && m_PcCharacter[index].m_bActive == 1)
        m_PcCharacter[index].UnequipItem(nItemCode, nSerial);
}

// Replies with CM_424, passing both values back unchanged, but only if the player is present and
// active here; otherwise no reply is sent.
void CPcManager::OnSM_423(int nId, int nA, int nB) {
    const int index = FindPresent(nId);
    if (index < 0 || m_PcCharacter[index].m_bActive != 1)
        return;
    Cm424Msg msg = {};
    msg.header.wType = CM_424;
    msg.nUnique = nId;
    msg.nA = nA;
    msg.nB = nB;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

void CPcManager::OnSM_424(int nId, int nCodeOrKind, int nSerialOrAmount, uint8_t byGained, uint8_t byPosition,
                          int nAttributes) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Codes 0 to 3 are plain notices, not items: code 3 shows message 9 and ends the call without
    // any change to items or money.
    if (nCodeOrKind >= 0 && nCodeOrKind < static_cast<int>(std::size(kNoticeKindMessage))) {
        ui.ShowSystemMessage(kNoticeKindMessage[nCodeOrKind]);
        return;
    }
    // The id only chooses the name; the change is always the own one.
    std::string name;
    if (IsMe(nId)) {
        name = NoticeName(m_MyEntry.szName);
    } else if (const int index = FindPresent(nId); index >= 0) {
        name = NoticeName(m_PcTable[index].szName);
    }
    const bool bAmount = nCodeOrKind == kAmountKind;
    std::string line = "[" + name + "]" + ui.GetInterfaceText(1, kTextNoticeHead) + " [";
    if (bAmount) {
        line += std::to_string(static_cast<uint32_t>(nSerialOrAmount)) + "]" +
                ui.GetInterfaceText(1, kTextAmountUnit) + " ";
    } else {
        const char* item = ui.GetItemIndexName(nCodeOrKind);
        line += std::string(item != nullptr ? item : "") + "] ";
    }
    // The amount is read as unsigned and widened before the sign is applied. An amount of
    // 3000000000 arrives as a negative int, yet still adds or takes 3000000000.
    if (bAmount)
        ui.ChangeOwnMoney(byGained == 0 ? -int64_t{static_cast<uint32_t>(nSerialOrAmount)}
                                        : int64_t{static_cast<uint32_t>(nSerialOrAmount)});
    if (byGained == 0) {
        if (!bAmount) {
            // The member handler updates the character and plays the sound; the interface's copy
            // of the item is removed separately by the next call.
            OnSM_285(nCodeOrKind, nSerialOrAmount);
            LoseOwnItem(nCodeOrKind, nSerialOrAmount);
        }
        line += ui.GetInterfaceText(1, kTextLost);
    } else {
        const uint8_t attr0 = static_cast<uint8_t>(nAttributes);
        if (!bAmount && ApplyMyItemChange(nCodeOrKind, nSerialOrAmount, attr0)) {
            // Attributes 0x00250A64 give durability 100, upgrade level 10, high nibble 2 and low
            // nibble 5.
            const uint8_t nibbles = static_cast<uint8_t>(nAttributes >> 16);
            ItemRecord item = {};
            item.nItemCode = nCodeOrKind;
            item.nSerial = nSerialOrAmount;
            item.nPosition = byPosition;
            item.nDurability = attr0;
            item.nNibbleHigh = nibbles >> 4;
            item.nUpgradeLevel = static_cast<uint8_t>(nAttributes >> 8);
            item.nNibbleLow = nibbles & 0x0F;
            ui.PutInventoryItem(item);
        }
        line += ui.GetInterfaceText(1, kTextGained);
    }
    ui.PostNotice(line.c_str(), 0);
}

// Reads fields at fixed offsets up to byte 25, so the caller must pass at least 26 bytes. The
// copies avoid unaligned reads from the buffer.
void CPcManager::OnSM_283(const uint8_t* pMsg) {
    int32_t id, code, serial, position;
    std::memcpy(&id, pMsg + 8, 4);
    std::memcpy(&code, pMsg + 12, 4);
    std::memcpy(&serial, pMsg + 16, 4);
    std::memcpy(&position, pMsg + 20, 4);
    const uint8_t slot = pMsg[24];
    const uint8_t level = pMsg[25];
    CInterfaceManager& ui = g_InterfaceManager;
    if (IsMe(id)) {
        // A slot or a return position outside the containers changes nothing:
        // the held item stays held and the worn item keeps its place.
        const int group = CInterfaceManager::EquipGroupOf(ui.m_HeldItem.m_Item.nItemCode);
        // The group comes from the item now held, so this check has to run before EquipHeldItem.
        // Group 0 has its own slot count and other groups have 8; kNoSlot is accepted as a return
        // position.
        const int slots = group == 0 ? CEquipGroup::kSlotCount : 8;
        if (slot >= slots ||
            (position != CItemSlot::kNoSlot && (position < 0 || position >= InventoryPositions()))) {
            ErrorLogPrintf("SM_283: equipment slot %u or return position %d outside the containers", slot,
                           position);
            return;
        }
        // With state byte 5 at 1, an item of tier 0 also requests mode 4, before the model
        // changes. Code 0 means no item and is left out.
        if (ItemStateByte(m_MyCharacter, 5) == 1 && code != 0 && CItemSlot::GetCodeTier(code) == 0)
            RequestModeChange(kModeFour);
        m_MyCharacter.EquipItemModel(code, serial, level);
        ui.EquipHeldItem(code, serial, position, slot);
        PlayItemSound(kSoundItemWorn);
        return;
    }
    const int index = FindPresent(id);
    if (index < 0) {
        g_Session.SendPlayerInfoRequest(id);
        return;
    }
    // Other players have no containers here, so only the model changes, with serial -1.
    if (m_PcCharacter[index].m_bActive == 1)
        m_PcCharacter[index].EquipItemModel(code, -1, level);
}

void CPcManager::OnSM_281(int nId, int nItemCode, int /*nValue*/) {
    if (IsMe(nId)) {
        if (ItemStateByte(m_MyCharacter, 5) == 1 && nItemCode != 0 && CItemSlot::GetCodeTier(nItemCode) == 0)
            RequestModeChange(kModeFour);
        m_MyCharacter.RemoveItemModel(nItemCode);
        // The argument tells the interface whether an item code came with the message: 1 for a
        // real code, 0 for code 0.
        g_InterfaceManager.DropHeldItem(nItemCode != 0 ? 1 : 0);
        PlayItemSound(kSoundItemTakenOff);
        return;
    }
    const int index = FindPresent(nId);
    if (index < 0) {
        g_Session.SendPlayerInfoRequest(nId);
        return;
    }
    if (m_PcCharacter[index].m_bActive == 1)
        m_PcCharacter[index].RemoveItemModel(nItemCode);
}

// Also called by OnSM_424 when an item is lost. It affects the character and the sound but not the
// inventory.
void CPcManager::OnSM_285(int nItemCode, int /*nSerial*/) {
    m_MyCharacter.CheckItemCode(nItemCode);
    PlayItemSound(kSoundItemChange);
}

void CPcManager::OnSM_404(int nItemCode, int nSerial) {
    m_MyCharacter.UnequipItem(nItemCode, nSerial);
    PlayItemSound(kSoundItemChange);
}

bool CPcManager::ApplyMyItemChange(int nItemCode, int /*nSerial*/, uint8_t /*byAttribute*/) {
    // False tells the caller to put nothing into the inventory. OnSM_424 never gets here with code
    // 1, since it treats that code as a notice.
    if (nItemCode == kMoneyCode)
        return false;
    m_MyCharacter.CheckItemCode(nItemCode);
    PlayItemSound(kSoundItemChange);
    const int hovered = g_Map.m_nHoveredDroppedItem;
    // If the dropped item under the cursor has the gained code, the hover is cleared so that it no
    // longer points at it. The bounds check comes first because -1 means no item.
    if (hovered >= 0 && hovered < static_cast<int>(std::size(g_Map.m_DroppedItems)) &&
        g_Map.m_DroppedItems[hovered].nItemCode == nItemCode)
        g_Map.m_nHoveredDroppedItem = -1;
    return true;
}

// Sends a request to use a consumable; the inventory is not changed here. Actions 0, 5 and 5000
// allow it, while 312, 351, 355 and 407 forbid it even when forced. Any other action needs nForce
// 1.
void CPcManager::UseItemByKind(int nKind, int nValue, int nForce) {
    if (m_MyEntry.nIndex == 2)
        return;
    switch (m_MyCharacter.m_Action.code) {
    case 0:
    case 5:
    case 5000:
        break;
    case 312:
    case 351:
    case 355:
    case 407:
        return;
    default:
        if (nForce != 1)
            return;
        break;
    }
    CInterfaceManager& ui = g_InterfaceManager;
    if (ItemStateByte(m_MyCharacter, 5) != 0 || ItemStateByte(m_MyCharacter, 6) != 0) {
        ui.ShowSystemMessage(kMsgCannotUseNow);
        return;
    }
    for (const ConsumableKind& c : kConsumables) {
        if (c.nKind != nKind)
            continue;
        if (ui.CountInventoryItems(c.nItemCode, true) >= 1) {
            // With the item in stock and a value of 0, nothing is sent and no message is shown.
            if (nValue != 0) {
                UseByKindMsg msg = {};
                msg.header.wType = CM_USE_BY_KIND;
                msg.nKind = nKind;
                msg.nValue = nValue;
                g_Session.m_NetClient.Send(&msg, sizeof(msg));
            }
        } else if (c.nMissingMessage >= 0) {
            ui.ShowSystemMessage(c.nMissingMessage);
        }
        return;
    }
}

// Byte 8 selects what the 32-bit value at offset 12 sets, so at least 16 bytes are needed. Outside
// the world mode the message is ignored.
void CPcManager::OnSM_406(const uint8_t* pMsg) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    int32_t value;
    std::memcpy(&value, pMsg + 12, 4);
    CInterfaceManager& ui = g_InterfaceManager;
    switch (pMsg[8]) {
    case 0:
        ui.m_Status.nGauge1 = value;
        break;
    case 1:
        ui.m_Status.wGauge2 = static_cast<uint16_t>(value);
        // The flag is 1 only at exactly 100. It tests the full value, not the 16-bit gauge: 65636
        // would store 100 in the gauge but leave the flag at 0.
        if (m_MyCharacter.m_pPcState != nullptr)
            m_MyCharacter.m_pPcState->flags[3] = value == 100 ? 1 : 0;
        break;
    case 2:
        // There may be no current horse, and the pace is then dropped; otherwise its low byte is
        // stored.
        if (HorseInfo* horse = g_HorseList.Current(); horse != nullptr)
            horse->pace = static_cast<uint8_t>(value);
        break;
    default:
        break;
    }
}

void CPcManager::OnSM_418(uint8_t byResult) {
    int message = -1;
    // Two result ranges map onto one run of messages: 1..12 become 85..96 and 201..204 become
    // 97..100. Any other result, 0 included, keeps -1 and shows nothing.
    if (byResult >= 1 && byResult <= 12)
        message = byResult + 84;
    else if (byResult >= 201 && byResult <= 204)
        message = byResult - 104;
    if (message >= 0)
        g_InterfaceManager.ShowSystemMessage(message);
}
