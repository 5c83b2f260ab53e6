// The trade, warehouse and upgrade replies of the zone server.
#include "ui/InterfaceManager.h"

#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/windows/ChatManager.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int kTrTradeWindow = 10;
constexpr int kTrTradePopup = 16;
constexpr int kTrWarehouseWindow = 21;
constexpr int kTrUpgradeWindow = 24;
constexpr int kTrItemMovedSound = 48;
constexpr uint32_t kTrMoneyWarningMs = 6000;
// Inventory positions run on through three pages, so this is the first position past the end.
constexpr int kTradeInventoryCells = 3 * CInventoryPage::kSlotCount;

// Copies the bytes because a message field need not be aligned for an int. The caller must make
// sure that four bytes follow the offset.
int32_t TradeIntAt(const uint8_t* p, int nOffset) {
    int32_t v;
    std::memcpy(&v, p + nOffset, sizeof(v));
    return v;
}

bool IsTradeHorseCode(int nItemCode) {
    for (int32_t code : kHorseItemCodes)
        if (code == nItemCode)
            return true;
    return false;
}

// Empties the slot holding the key and frees its cell; false when none holds it.
template <int N> bool TrRemoveKey(ItemGrid<N>& grid, int nCode, int nSerial) {
    // Code and serial must both match, and the search ends at the first hit. Slot and cell are
    // cleared together so that the grid does not keep a cell occupied by an item that is gone.
    for (int i = 0; i < N; ++i) {
        ItemRecord& r = grid.slots[i].m_Item;
        if (r.nItemCode != nCode || r.nSerial != nSerial)
            continue;
        r = ItemRecord{};
        grid.cells[i] = {};
        return true;
    }
    return false;
}

void TrSetPressed(CInterfaceManager& ui, int nWindow, int nControl, int nPressed) {
    // A window or control that does not exist is passed over silently, so callers need no checks
    // of their own.
    if (CInterfaceMenu* menu = ui.Menu(nWindow))
        if (MenuControl* control = menu->Control(nControl))
            control->m_nPressed = nPressed;
}

void TrSetHidden(CInterfaceManager& ui, int nWindow, int nControl, uint8_t bHidden) {
    if (CInterfaceMenu* menu = ui.Menu(nWindow))
        if (MenuControl* control = menu->Control(nControl))
            control->m_bHidden = bHidden;
}

// A system message shown and written to the chat log with its text.
void TrShowAndLog(CInterfaceManager& ui, int nEntry) {
    ui.ShowSystemMessage(nEntry);
    // The log line indexes the table directly, so the entry number is checked here first.
    if (nEntry >= 0 && nEntry < CInterfaceTextTables::kSysMsgCount)
        g_ChatManager.AddChatLine(ui.m_SysMsgTable[nEntry].szText, CChatManager::kSystem);
}

// The notice of a level change: the amount, then a long text; posted on
// channel 0 and written to the chat log.
void TrPostLevelNotice(CInterfaceManager& ui, int nAmount, int nText) {
    char line[160];
    // The text follows the number with no space added. At most 11 characters of number and 127 of
    // text fit the buffer.
    std::snprintf(line, sizeof(line), "%d%s", nAmount, ui.GetInterfaceText(1, nText));
    ui.PostNotice(line, 0);
    g_ChatManager.AddChatLine(line, CChatManager::kSystem);
}

} // namespace

// Applies one trade step chosen by byOp. In most steps nValue is the unique number of the player
// concerned, and bOwn picks the own or the partner's side. The item is copied before the switch,
// so pItem must point to a whole PackedItem even for steps that do not use it.
void CInterfaceManager::OnSM_271(uint8_t byOp, int nValue, const uint8_t* pItem, uint8_t byValue) {
    const bool bOwn = nValue == g_Pc.m_MyEntry.nUnique;
    PackedItem packed;
    std::memcpy(&packed, pItem, sizeof(packed));
    switch (byOp) {
    case 0:
        // kMaxPcs means that the player was not found; an invitation from someone unknown here is
        // dropped.
        if (g_Pc.FindPcIndex(nValue) == CPcManager::kMaxPcs)
            return;
        OpenWindow(kTrTradePopup);
        for (int c : {0, 1, 7, 8})
            TrSetHidden(*this, kTrTradePopup, c, 1);
        TrSetHidden(*this, kTrTradePopup, 2, 0);
        // Only element 2 is used by this invitation; it holds the inviting player until the trade
        // ends and sets it back to -1.
        m_nInviteValues[0] = m_nInviteValues[1] = m_nInviteValues[3] = -1;
        m_nInviteValues[2] = nValue;
        break;
    case 1: {
        if (byValue >= CTradeGrid::kSlotCount) {
            ErrorLogPrintf("SM_271: trade cell %u outside the grid", byValue);
            return;
        }
        ItemRecord item = {};
        item.nItemCode = packed.nItemCode;
        item.nSerial = packed.nSerial;
        item.nPosition = byValue;
        // For horse codes the four bytes at offset 8 form a single number. For other items they
        // are separate attributes, with two values packed in one byte: 0x53 gives 5 high and 3
        // low.
        if (IsTradeHorseCode(packed.nItemCode)) {
            item.nNibbleHigh = TradeIntAt(pItem, 8);
        } else {
            item.nDurability = packed.byAttr0;
            item.nUpgradeLevel = packed.byAttr1;
            item.nNibbleHigh = packed.byNibbles >> 4;
            item.nNibbleLow = packed.byNibbles & 0x0F;
        }
        if (bOwn)
            PutTradeItem(item);
        else
            PutPartnerTradeItem(item);
        break;
    }
    case 2:
        TrRemoveKey(bOwn ? m_TradeOwn : m_TradePartner, packed.nItemCode, packed.nSerial);
        break;
    case 3: {
        // In this step the serial field carries the amount of money offered.
        const int nAmount = packed.nSerial;
        int& offer = m_nTradeValues[bOwn ? 0 : 1];
        // Only a change to an offer already made starts the warning: 0 to 500 does not, 500 to 300
        // does, and a repeated 300 does not extend it.
        if (offer != 0 && offer != nAmount)
            m_dwChangedNoticeEnd = g_dwFrameTime + kTrMoneyWarningMs;
        offer = nAmount;
        break;
    }
    case 4:
        if (byValue == 0)
            return;
        // Control 3 marks the own side and control 5 the partner's.
        TrSetPressed(*this, kTrTradeWindow, bOwn ? 3 : 5, 1);
        ShowSystemMessage(bOwn ? 51 : 47);
        break;
    case 5:
        CloseWindow(kTrTradeWindow);
        m_nInviteValues[2] = -1;
        m_nTradePartner = -1;
        break;
    case 7:
        OpenWindow(kTrTradeWindow);
        m_nTradePartner = nValue;
        break;
    case 8:
        // The own reply sets the state of control 1; the partner's only shows a message.
        if (bOwn)
            TrSetPressed(*this, kTrTradeWindow, 1, byValue != 0 ? 1 : 0);
        else
            ShowSystemMessage(byValue != 0 ? 49 : 50);
        break;
    // Both offers are read as unsigned and subtracted in 64 bits, so the result can be negative:
    // giving 1000 for 300 changes the purse by -700.
    case 9:
        // The finished trade hands over both money offers.
        ChangeOwnMoney(static_cast<int64_t>(static_cast<uint32_t>(m_nTradeValues[1])) -
                       static_cast<uint32_t>(m_nTradeValues[0]));
        CloseWindow(kTrTradeWindow);
        ShowSystemMessage(52);
        m_nInviteValues[2] = -1;
        m_nTradePartner = -1;
        break;
    case 10:
        // The serial has to match the item on the cursor, so a refusal for some other item does
        // not move the one now held.
        if (!bOwn || m_bItemHeld == 0 || m_HeldItem.m_Item.nSerial != packed.nSerial)
            return;
        // The refused item is back in the inventory, so no longer on the cursor.
        PutInventoryItem(m_HeldItem.m_Item);
        // Comes after the put, which still reads the record from m_HeldItem.
        ClearHeldItem();
        g_Session.ResetCursor();
        break;
    default:
        break;
    }
}

// Handles a warehouse reply; byte 23 is the result and decides what the other fields mean. Bytes
// up to offset 23 are read, so the message must have at least 24. The waiting flag is cleared
// first, so replies that are refused below release it too.
void CInterfaceManager::OnSM_413(const uint8_t* pMsg) {
    m_bWaitingReply = 0;
    const int nCode = TradeIntAt(pMsg, 8);
    const int nSerial = TradeIntAt(pMsg, 16);
    const int nPage = pMsg[21];
    const int nCell = pMsg[22];
    const uint8_t byResult = pMsg[23];
    // Page and cell come from unsigned bytes, so only their upper limits need a test. The position
    // on the next line is meaningful only when this holds.
    const bool bWarehouseCell = nPage < 4 && nCell < CWarehousePage::kSlotCount;
    const int nWarehousePos = nPage * CWarehousePage::kSlotCount + nCell;
    switch (byResult) {
    case 0:
    case 2:
        if (!bWarehouseCell) {
            ErrorLogPrintf("SM_413: warehouse page %d cell %d outside the warehouse", nPage, nCell);
            return;
        }
        PlaceHeldInWarehouse(m_HeldItem.m_Item, nWarehousePos);
        g_SoundSystem.PlaySoundAt(kTrItemMovedSound, nullptr);
        break;
    case 1: {
        // For this result byte 22 is a position across all three inventory pages, not a cell
        // within one, and the page byte is not used.
        if (nCell >= kTradeInventoryCells) {
            ErrorLogPrintf("SM_413: inventory position %d outside the inventory", nCell);
            return;
        }
        // Works on a copy, so the new position is set without changing the held record.
        ItemRecord record = m_HeldItem.m_Item;
        record.nPosition = nCell;
        ReturnHeldItem(record);
        g_SoundSystem.PlaySoundAt(kTrItemMovedSound, nullptr);
        break;
    }
    case 3:
        // Here the serial field is the new warehouse total. A change from 1000 to 1500 takes 500
        // out of the purse.
        if (nCode == 1 || nCode == 3) {
            // What the warehouse gained came from the purse, what it lost went there.
            ChangeOwnMoney(static_cast<int64_t>(static_cast<uint32_t>(m_nStorageMoney)) -
                           static_cast<uint32_t>(nSerial));
            // Stored only after the difference above has been taken from the old total.
            m_nStorageMoney = nSerial;
        }
        // Both buttons are released for any code, even when no money has moved.
        TrSetPressed(*this, kTrWarehouseWindow, 6, 0);
        TrSetPressed(*this, kTrWarehouseWindow, 7, 0);
        break;
    case 4:
        if (nCode == 1)
            OpenWindow(kTrWarehouseWindow);
        break;
    case 5:
        if (CItemSlot::GetSpecialCategory(nCode) != 15)
            return;
        // The reply names no usable cell here, so the pages are searched by key until one gives up
        // the item.
        for (CWarehousePage& page : m_Warehouse)
            if (TrRemoveKey(page, nCode, nSerial))
                break;
        break;
    case 255: {
        if (!bWarehouseCell) {
            ErrorLogPrintf("SM_413: warehouse page %d cell %d outside the warehouse", nPage, nCell);
            return;
        }
        // Unlike results 0 and 2, this one builds the record from the message and not from the
        // held item. Byte 14 packs two values: 0xA4 gives 10 high and 4 low.
        ItemRecord record = {};
        record.nItemCode = nCode;
        record.nSerial = nSerial;
        record.nPosition = nWarehousePos;
        record.nDurability = pMsg[12];
        record.nNibbleHigh = pMsg[14] >> 4;
        record.nUpgradeLevel = pMsg[13];
        record.nNibbleLow = pMsg[14] & 0x0F;
        PlaceHeldInWarehouse(record, nWarehousePos);
        g_SoundSystem.PlaySoundAt(kTrItemMovedSound, nullptr);
        break;
    }
    default:
        break;
    }
}

// Handles an upgrade reply in one of two forms. With serial and code both 0 it reports the outcome
// for the item in the upgrade window; otherwise it sets the level of the item with that key. The
// serial comes before the code here, the reverse of OnSM_413.
void CInterfaceManager::OnSM_426(const uint8_t* pBody) {
    const int nSerial = TradeIntAt(pBody, 0);
    const int nCode = TradeIntAt(pBody, 4);
    const uint8_t byResult = pBody[8];
    const uint8_t bySub = pBody[9];
    const uint8_t byAmount = pBody[10];
    // Every inventory slot holding the key.
    const auto forEachInventorySlot = [this](int code, int serial, auto&& fn) {
        // Does not stop at the first match, so the callback can run several times; it gets a
        // reference and changes the slot in place.
        for (CInventoryPage& page : m_Inventory)
            for (CItemSlot& slot : page.slots)
                if (slot.m_Item.nItemCode == code && slot.m_Item.nSerial == serial)
                    fn(slot.m_Item);
    };

    if (nSerial == 0 && nCode == 0) {
        const ItemRecord& target = m_UpgradeWindow.Target().m_Item;
        switch (byResult) {
        case 1:
            switch (bySub) {
            case 1:
                TrShowAndLog(*this, 54);
                break;
            case 2:
                forEachInventorySlot(target.nItemCode, target.nSerial,
                                     [](ItemRecord& r) { r.nUpgradeLevel = 0; });
                TrShowAndLog(*this, 55);
                break;
            case 3:
                forEachInventorySlot(target.nItemCode, target.nSerial, [byAmount](ItemRecord& r) {
                    // The level stops at 0: 5 less 3 gives 2, but 2 less 3 gives 0. The notice
                    // below still names the full amount.
                    r.nUpgradeLevel = r.nUpgradeLevel > byAmount ? r.nUpgradeLevel - byAmount : 0;
                });
                TrPostLevelNotice(*this, byAmount, 32);
                break;
            case 4:
                TrShowAndLog(*this, 56);
                break;
            default:
                break;
            }
            break;
        default: {
            // Indexed by the result byte, with -1 for no message: result 2 shows 57, 9 shows 171
            // and 19 shows 303. Results from 20 on are silent.
            static constexpr int kResultMessages[] = {-1,  -1,  57,  58,  59,  60,  282, 283, 284, 171,
                                                      285, 286, 173, 287, 290, 296, 297, 298, 299, 303};
            if (byResult < std::size(kResultMessages) && kResultMessages[byResult] >= 0)
                TrShowAndLog(*this, kResultMessages[byResult]);
            break;
        }
        }
    } else {
        // Reads four bytes starting at the result byte, so this form needs a body of at least 12
        // bytes.
        const uint32_t dwValue = static_cast<uint32_t>(TradeIntAt(pBody, 8));
        if (dwValue == 10000 || dwValue == 20000) {
            // Two whole values stand for fixed levels: 10000 sets level 0 and 20000 sets level 8.
            // For any other value bySub is the new level.
            const int nLevel = dwValue == 10000 ? 0 : 8;
            forEachInventorySlot(nCode, nSerial, [nLevel](ItemRecord& r) { r.nUpgradeLevel = nLevel; });
            // Worn items are updated too, but only the first six slots of equipment set 0.
            for (int i = 0; i < 6; ++i) {
                ItemRecord& r = m_Equipment[0].slots[i].m_Item;
                if (r.nItemCode == nCode && r.nSerial == nSerial)
                    r.nUpgradeLevel = nLevel;
            }
        } else {
            forEachInventorySlot(nCode, nSerial, [this, bySub](ItemRecord& r) {
                // Posted before the assignment because it needs the old level: going from 3 to 5
                // announces 2.
                TrPostLevelNotice(*this, bySub - r.nUpgradeLevel, 33);
                r.nUpgradeLevel = bySub;
            });
        }
    }
    // No path above returns early, so the pending state ends and the window closes for unknown
    // results as well.
    m_bUpgradePending = 0;
    CloseWindow(kTrUpgradeWindow);
}
