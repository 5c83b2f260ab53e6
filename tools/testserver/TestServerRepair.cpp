// The repair window's request (CM_337): worn-down items mended for money.
#include "TestServer.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Server messages (SM_415) of a refused repair; their texts are in the
// sample's "Interface\\svrmsg.dat".
constexpr int32_t kSvrMsgRepairMoneyShort = 28;
constexpr int32_t kSvrMsgNothingToRepair = 29;
constexpr int32_t kSvrMsgNotRepairable = 30;

constexpr int kRepairedWornSlots = 6; // the request for all mends slots 0..5
constexpr int kSpecialGradeSlot = 3;

bool IsSpecialGrade(int32_t nCode) {
    // Four codes, both ends included; the repair of all worn items leaves them out in slot 3 only.
    return nCode >= 0x10003400 && nCode <= 0x10003403;
}

} // namespace

// Handles one request in three passes: collect the named items, check wear and money for all of
// them, then mend and charge. Nothing is changed before the checks are through, so a refusal
// leaves every item as it was.
bool CTestServer::OnRepairRequest(Connection& c, const uint8_t* pMsg) {
    const int32_t serial = IntAt(pMsg + 12);
    const int32_t character = CharacterOf(c);
    const TestCharacter* pCharacter = nullptr;
    if (m_Accounts.FindByCharacter(character, &pCharacter) == nullptr || pCharacter == nullptr)
        return true;
    // A reference to the live record: the pointers collected below lead into it, so mending writes
    // straight to the character's items.
    CZoneItems::Character& own = m_ZoneItems.Of(*pCharacter);
    // The items the request names. The charge is their summed cost as the
    // window shows it (every worn item counts there); only repairable items
    // below their cost level are mended.
    std::vector<PackedItem*> items;
    // Serial -1 asks for all worn slots; any other value names one item.
    if (serial == -1) {
        for (int slot = 0; slot < kRepairedWornSlots; ++slot) {
            PackedItem& slotItem = own.equipment[slot];
            if (slotItem.nItemCode != 0 && slotItem.byPosition != PackedItem::kEmptyPosition &&
                !(slot == kSpecialGradeSlot && IsSpecialGrade(slotItem.nItemCode)))
                items.push_back(&slotItem);
        }
    } else {
        CZoneItems::Place place;
        // Find must come first, since place.pItem is read only once it has succeeded. An item in a
        // list other than inventory or equipment is refused.
        if (!m_ZoneItems.Find(character, serial, place) ||
            (place.list != CZoneItems::List::Inventory && place.list != CZoneItems::List::Equipment) ||
            !m_GameData.IsRepairable(place.pItem->nItemCode)) {
            Log(c, "CM_337 refused: item serial %d is not a repairable item of the character", serial);
            return SayRefusal(c, kSvrMsgNotRepairable);
        }
        items.push_back(place.pItem);
    }
    const auto worn = [this](const PackedItem& item) {
        return m_GameData.IsRepairable(item.nItemCode) &&
               m_GameData.RepairCost(item.nItemCode, item.byAttr0, item.byAttr1) > 0;
    };
    // Summed in 64 bits so that several large costs cannot overflow.
    int64_t total = 0;
    bool bWorn = false;
    for (const PackedItem* item : items) {
        total += m_GameData.RepairCost(item->nItemCode, item->byAttr0, item->byAttr1);
        bWorn = bWorn || worn(*item);
    }
    total = std::max<int64_t>(total, 0);
    // Wear is checked before money, so a character without money and with unworn items hears that
    // there is nothing to repair.
    if (!bWorn) {
        Log(c, "CM_337 refused: serial %d, nothing is worn down", serial);
        return SayRefusal(c, kSvrMsgNothingToRepair);
    }
    const uint32_t money = m_ZoneItems.MoneyOf(character);
    // All or nothing: costs of 30 and 20 against 40 in money refuse both items.
    if (total > static_cast<int64_t>(money)) {
        Log(c, "CM_337 refused: serial %d costs %lld, the character has %u", serial,
            static_cast<long long>(total), money);
        return SayRefusal(c, kSvrMsgRepairMoneyShort);
    }
    for (PackedItem* item : items) {
        if (!worn(*item))
            continue;
        item->byAttr0 = m_GameData.NewDurability(item->nItemCode);
        Log(c, "CM_337 mends item %d serial %d to durability %u", item->nItemCode, item->nSerial,
            item->byAttr0);
        std::vector<uint8_t> m = ZoneMessage(336, 16);
        PutZoneInt(m, 8, item->nSerial);
        // The upper four bits of the byte: 0x5A gives 5.
        m[12] = static_cast<uint8_t>(item->byNibbles >> 4);
        m[13] = item->byAttr0;
        if (!Send(c, m.data(), static_cast<int>(m.size()), "SM_336"))
            return false;
    }
    Log(c, "CM_337 charges %lld", static_cast<long long>(total));
    // The cast loses nothing, since total lies between 0 and the character's money.
    if (!ChargeMoney(c, static_cast<uint32_t>(total)))
        return false;
    // Closes the request after the mended items and the charge have been told.
    std::vector<uint8_t> done = ZoneMessage(337, 12);
    return Send(c, done.data(), static_cast<int>(done.size()), "SM_337");
}
