// The interface's handlers of small server replies: the held item, the
// inventory, the status values, the progress counters and the name change
// of the login server.
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ErrorLog.h"
#include "net/ClientSession.h"
#include "player/PcManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/ItemPrices.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/SkillManager.h"

#include <cstdio>
#include <cstring>

namespace {

// The three inventory pages share one running position: the page is position / kSlotCount and the
// cell in it is position % kSlotCount. Valid positions run from 0 to kInventoryCells - 1, and
// OnSM_291 and OnSM_363 log and drop a message that names one beyond the end.
constexpr int kInventoryCells = 3 * CInventoryPage::kSlotCount;

// memcpy lets the value sit at an unaligned offset of the message. There is no length check here,
// so the caller must know that nOffset + 4 bytes were received.
int32_t IntAt(const uint8_t* p, int nOffset) {
    int32_t v;
    std::memcpy(&v, p + nOffset, sizeof(v));
    return v;
}

uint16_t U16At(const uint8_t* p, int nOffset) {
    uint16_t v;
    std::memcpy(&v, p + nOffset, sizeof(v));
    return v;
}

bool IsOwnId(int nId) {
    return nId == g_Pc.m_MyEntry.nUnique;
}

// The own character's unite kind: 100 for body model 2, 101 for a uniting
// class, 0 when it cannot unite.
int OwnUniteKind() {
    // Body model 2 is tested first, so it gives 100 whatever the job is.
    if (g_Pc.m_MyEntry.nIndex == 2)
        return 100;
    const int job = g_Pc.m_MyEntry.nJob;
    return job == 35 || job == 36 || job == 50 || job == 51 ? 101 : 0;
}

uint8_t OwnUniteByte() {
    return g_Pc.m_MyCharacter.m_LinkInfo.unite;
}

} // namespace

// Only the code, the serial, the position, the held flag and the cursor picture are reset.
// m_bHeldFromShop and the session's cursor are left to the caller, and a handler that still needs
// the held record must read it before this call.
void CInterfaceManager::ClearHeldItem() {
    m_HeldItem.m_Item.nItemCode = 0;
    m_HeldItem.m_Item.nSerial = 0;
    m_HeldItem.m_Item.nPosition = CItemSlot::kNoSlot;
    m_bItemHeld = 0;
    m_pHeldItemCursor = nullptr;
}

// Byte 8 is the result, and only 0 changes the name. The name goes into the record of the selected
// character, so the slot is checked against kMaxCharacters before it is used as an index.
void CInterfaceManager::OnLSM_139(const uint8_t* pMsg) {
    if (pMsg[8] != 0)
        return;
    const int slot = m_nSelectedSlot;
    if (slot < 0 || slot >= CClientSession::kMaxCharacters)
        return;
    // The name field of the record is zero-padded behind the new name.
    uint8_t* name = g_Session.m_CharInfo[slot] + kCharRecordName;
    // strnlen stops at the field size, because a name that fills the whole field has no zero
    // behind it. Clearing the field first removes the tail of a longer old name.
    const size_t n = strnlen(reinterpret_cast<const char*>(pMsg + 16), kCharRecordNameSize);
    std::memset(name, 0, kCharRecordNameSize);
    std::memcpy(name, pMsg + 16, n);
}

// The subtype chooses which value the message replaces; an unlisted subtype changes nothing.
// Subtype 1 writes the same field as OnSM_315, and subtype 10 the same entry that OnSM_318 fills
// from offset 18.
void CInterfaceManager::OnSM_258(uint8_t bySubType, int nValue) {
    switch (bySubType) {
    case 0:
        m_nServerValueA = nValue;
        break;
    case 1:
        m_nServerValueB = nValue;
        break;
    case 2:
        g_Pc.m_MyEntry.byPkValue = static_cast<uint8_t>(nValue);
        // The comparison uses the full nValue, not the byte stored above. At 30 or more, with a
        // unite partner set (-1 means none), a CM_326 goes out with nothing but its type filled
        // in.
        if (nValue >= 30 && g_Pc.m_nUnitePartner != -1) {
            Cm326Msg msg = {};
            msg.header.wType = CM_326;
            g_Session.m_NetClient.Send(&msg, sizeof(msg));
        }
        break;
    case 10:
        m_StatusValues[5] = nValue;
        break;
    default:
        break;
    }
}

// Puts the held potion back where it was picked up. The code, durability and other fields come
// from the held record; the message supplies the serial, and its item code serves only to check
// that this is a potion.
void CInterfaceManager::OnSM_281(int nId, int nItemCode, int nSerial) {
    if (GetPotionKind(nItemCode) == 0 || !IsOwnId(nId))
        return;
    ItemRecord record = m_HeldItem.m_Item;
    record.nSerial = nSerial;
    record.nPosition = m_nHeldFromPosition;
    ReturnHeldItem(record);
}

void CInterfaceManager::OnSM_283(int nId, int nItemCode, int /*nValue1*/, int nValue2) {
    const int kind = GetPotionKind(nItemCode);
    if (kind == 0 || !IsOwnId(nId))
        return;
    // Potion kind 1 uses booster slot 0, every other nonzero kind slot 1.
    CItemSlot& booster = m_BoosterSlots.slots[kind == 1 ? 0 : 1];
    // An item already in the booster slot goes to the inventory at position nValue2, under the
    // serial of the held item. That serial must therefore be read before ClearHeldItem zeroes it.
    if (booster.m_Item.nItemCode != 0) {
        booster.m_Item.nSerial = m_HeldItem.m_Item.nSerial;
        booster.m_Item.nPosition = nValue2;
        PutInventoryItem(booster.m_Item);
    }
    RemoveInventoryItem(m_HeldItem.m_Item.nItemCode, m_HeldItem.m_Item.nSerial);
    ClearHeldItem();
}

void CInterfaceManager::OnSM_291(int nItemCode, int nSerial, int /*nZero*/, int nPosition,
                                 uint8_t byDurability, uint8_t byUpgrade, uint8_t byNibbles) {
    // The confirmed purchase costs the shop's price.
    ChangeOwnMoney(-itemprice::ShopPrice(nItemCode));
    // The shop flag, the cursor and the waiting flag are reset before the position is checked, so
    // a position out of range cannot leave the interface waiting for a reply.
    m_bHeldFromShop = 0;
    g_Session.ResetCursor();
    m_bWaitingReply = 0;
    if (nPosition < 0 || nPosition >= kInventoryCells) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("SM_291: inventory position %d out of range", nPosition);
        return;
    }
    ItemRecord item = {};
    item.nItemCode = nItemCode;
    item.nSerial = nSerial;
    item.nPosition = nPosition;
    item.nDurability = byDurability;
    // One byte carries two fields: 0x5A gives 5 for the high nibble and 10 for the low one.
    item.nNibbleHigh = byNibbles >> 4;
    item.nUpgradeLevel = byUpgrade;
    item.nNibbleLow = byNibbles & 0x0F;
    PutInventoryItem(item);
    // Turns to the page that received the item, so the player sees the purchase.
    SelectInventoryPage(nPosition / CInventoryPage::kSlotCount);
    char line[160];
    std::snprintf(line, sizeof(line), "%s %s", CItemSlot::GetName(nItemCode), GetInterfaceText(1, 47));
    g_ChatManager.AddChatLine(line, CChatManager::kSystem);
}

void CInterfaceManager::OnSM_292(uint8_t byResult) {
    ClearHeldItem();
    m_bHeldFromShop = 0;
    g_Session.ResetCursor();
    // Results 0, 1 and 3 have a chat text; any other gives -1 and no line, but the held item and
    // the waiting flag are still cleared.
    const int entry = byResult == 0 ? 35 : byResult == 1 ? 36 : byResult == 3 ? 90 : -1;
    if (entry >= 0)
        g_ChatManager.AddChatLine(GetInterfaceText(1, entry), CChatManager::kSystem);
    m_bWaitingReply = 0;
}

void CInterfaceManager::OnSM_300() {
    // The sale and the removal both read the held record, so they must run before ClearHeldItem.
    OnSaleConfirmed(m_HeldItem.m_Item);
    RemoveInventoryItem(m_HeldItem.m_Item.nItemCode, m_HeldItem.m_Item.nSerial);
    ClearHeldItem();
    g_Session.ResetCursor();
    g_ChatManager.AddChatLine(GetInterfaceText(1, 37), CChatManager::kSystem);
    m_bWaitingReply = 0;
}

// Unlike OnSM_300, this ends only the wait: the held item and the cursor stay as they are.
void CInterfaceManager::OnSM_301() {
    m_bWaitingReply = 0;
}

// A message about the partner, while united, updates gauge 1: nValueA is its current value and
// nValueB its maximum. Otherwise nValueB is the current value of gauge 2. In both cases a zero
// nValueA leaves gauge 1 alone.
void CInterfaceManager::OnSM_311(int nId, int nValueA, int nValueB) {
    const CharLinkInfo& link = g_Pc.m_MyCharacter.m_LinkInfo;
    if (OwnUniteKind() != 0 && nId == link.uniteUniq && link.unite == 1) {
        // The partner's values while united.
        if (nValueA != 0)
            m_nGauge1Cur = nValueA;
        if (nValueB != 0)
            m_nGauge1Max = nValueB;
        return;
    }
    // For body model 2 in any unite state, gauge 1 is not overwritten here. Gauge 2 takes its
    // value even when it is 0.
    if (nValueA != 0 && !(g_Pc.m_MyEntry.nIndex == 2 && link.unite != 0))
        m_nGauge1Cur = nValueA;
    m_nGauge2Cur = nValueB;
}

void CInterfaceManager::OnSM_315(int nValue) {
    m_nServerValueB = nValue;
}

void CInterfaceManager::OnSM_316(const uint8_t* pMsg) {
    std::memcpy(&m_nProgress, pMsg + 16, sizeof(m_nProgress));
    ShowProgressCounters();
}

void CInterfaceManager::OnSM_317(uint32_t dwTotal) {
    // The session writes the chat line of a rise before this.
    m_nPoints = dwTotal;
}

void CInterfaceManager::OnSM_318(const uint8_t* pMsg) {
    std::memcpy(m_StatusBlock, pMsg + 8, sizeof(m_StatusBlock));
    // The message's third and fourth values go to the fourth and third entries.
    static constexpr int kOffsets[7] = {8, 10, 14, 12, 16, 18, 20};
    for (int i = 0; i < 7; ++i)
        m_StatusValues[i] = U16At(pMsg, kOffsets[i]);
    // The bonuses are cleared so that RecalcBonusStats starts from zero.
    for (int32_t& v : m_nBonusStat)
        v = 0;
    RecalcBonusStats();
    m_nGauge2Max = IntAt(pMsg, 36);
    // While a unite state is set, the maximum of gauge 1 is kept, since OnSM_311 may have filled
    // it with the partner's.
    if (OwnUniteByte() == 0)
        m_nGauge1Max = IntAt(pMsg, 44);
}

// Looks for the serial in the inventory pages, then in the first equipment set, and stops at the
// first match. If neither has it, UpdateHeldItem gets the values.
void CInterfaceManager::OnSM_336(int nSerial, uint8_t byDurability, uint8_t byValue) {
    for (CInventoryPage& page : m_Inventory) {
        for (int i = 0; i < CInventoryPage::kSlotCount; ++i) {
            ItemRecord& item = page.slots[i].m_Item;
            // The serial counts only in a cell marked occupied; what a free cell's record still
            // holds is ignored.
            if (page.cells[i].occupied == 1 && item.nSerial == nSerial) {
                item.nDurability = byDurability;
                item.nNibbleHigh = byValue;
                return;
            }
        }
    }
    for (CItemSlot& slot : m_Equipment[0].slots) {
        if (slot.m_Item.nItemCode != 0 && slot.m_Item.nSerial == nSerial) {
            slot.m_Item.nDurability = byDurability;
            slot.m_Item.nNibbleHigh = byValue;
            return;
        }
    }
    UpdateHeldItem(nSerial, byDurability, byValue);
}

void CInterfaceManager::OnSM_337(uint8_t /*byValue*/) {}

void CInterfaceManager::OnSM_359(uint8_t byResult) {
    if (byResult == 0)
        ShowSystemMessage(124);
}

// Completes a swap with the horse's gear: the held item goes to the horse, and the item named by
// the message goes to an inventory cell.
void CInterfaceManager::OnSM_363(int nItemCode, int nSerial, int nBytes) {
    if (nItemCode == 0 || nSerial == 0)
        return;
    // The top byte is the cell: 0x25000000 gives 37. The shift is done unsigned because a signed
    // value with its top bit set would give a negative cell, which the check below would let
    // through.
    const uint32_t bytes = static_cast<uint32_t>(nBytes);
    const int cell = static_cast<int>(bytes >> 24);
    if (cell >= kInventoryCells) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("SM_363: inventory cell %d out of range", cell);
        return;
    }
    const int tier = CItemSlot::GetCodeTier(nItemCode);
    if (tier < 1 || tier > 8)
        return;
    // Tiers 1 and 3 go to the horse's first slot, 2 and 4 to the second,
    // 5 and 7 to the third, 6 and 8 to the fourth.
    static constexpr int kHorseSlot[9] = {0, 0, 1, 0, 1, 2, 3, 2, 3};
    // The whole held slot is copied to the gear, so this must come before ClearHeldItem.
    if (HorseInfo* horse = g_HorseList.Current())
        horse->gear[kHorseSlot[tier]] = m_HeldItem;
    CInventoryPage& page = m_Inventory[cell / CInventoryPage::kSlotCount];
    const int slot = cell % CInventoryPage::kSlotCount;
    ItemRecord& item = page.slots[slot].m_Item;
    item.nItemCode = nItemCode;
    item.nSerial = nSerial;
    item.nPosition = cell;
    UnpackItemBytes(bytes, item);
    page.cells[slot].occupied = 1;
    page.cells[slot].ownerSlot = slot;
    ClearHeldItem();
    g_Session.ResetCursor();
}

void CInterfaceManager::OnSM_378(const uint8_t* pMsg) {
    const int code = IntAt(pMsg, 8);
    g_SkillManager.LearnSkill(code);
    if (g_SkillManager.FindSkill(code) >= 0) {
        const char* name = g_SkillManager.GetSkillName(code);
        // Skills 200 to 203 and 208 are learned without a notice; 204, for example, is announced.
        const bool bQuiet = (code >= 200 && code <= 203) || code == 208;
        if (!bQuiet) {
            char text[160];
            std::snprintf(text, sizeof(text), "%s%s", name, GetInterfaceText(1, 38));
            PostNotice(text, 0);
        }
    }
    g_SkillManager.AddToQuickBar(code);
    CloseWindow(27);
}
