// Item changes the zone server tells: consumables used by kind (CM_319),
// the gain of a picked-up drop (SM_424), the two status values after a blow
// (SM_406) and the answer to the friend search (SM_418).
#include "TestServer.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kMoneyCode = 1;
constexpr int32_t kAmountKind = 100;
// CharacterRecord::kInventory must not be smaller, because TellPickUpGained searches this many
// entries of an array of that size.
constexpr int kClientPositions = 144; // the client's three inventory pages

struct Consumable {
    int32_t nKind;
    int32_t nCode;
};
constexpr Consumable kConsumables[] = {
    {2, 0x10009D09},
    {3, 0x10009D08},
    {219, 0x10009D35},
    {220, 0x10009D36},
};

// Either mark alone makes an entry empty, so both have to be set for an item to count.
bool IsEmpty(const PackedItem& item) {
    return item.nItemCode == 0 || item.byPosition == PackedItem::kEmptyPosition;
}

} // namespace

// Tests, without taking anything, whether the request's serial names an inventory item whose code
// fits its use kind. Kinds missing from kConsumables give false.
bool CTestServer::HoldsConsumable(Connection& c, const uint8_t* pMsg) {
    const int32_t kind = IntAt(pMsg + 8);
    const auto it = std::find_if(std::begin(kConsumables), std::end(kConsumables),
                                 [&](const Consumable& k) { return k.nKind == kind; });
    CZoneItems::Place place;
    return it != std::end(kConsumables) && m_ZoneItems.Find(CharacterOf(c), IntAt(pMsg + 12), place) &&
           place.list == CZoneItems::List::Inventory && place.pItem->nItemCode == it->nCode;
}

bool CTestServer::UseConsumable(Connection& c, const uint8_t* pMsg) {
    const int32_t kind = IntAt(pMsg + 8);
    const int32_t serial = IntAt(pMsg + 12);
    const auto it = std::find_if(std::begin(kConsumables), std::end(kConsumables),
                                 [&](const Consumable& k) { return k.nKind == kind; });
    // Kinds outside the table are left to UseOwnedItem.
    if (it == std::end(kConsumables))
        return UseOwnedItem(c, pMsg);
    const int32_t character = CharacterOf(c);
    CZoneItems::Place place;
    PackedItem item = {};
    // Gone must come last: it takes the item away and fills in item for the messages below, so the
    // code has to match first. A refusal is logged and the connection goes on.
    if (!m_ZoneItems.Find(character, serial, place) || place.pItem->nItemCode != it->nCode ||
        !m_ZoneItems.Gone(character, serial, item)) {
        Log(c, "CM_319 refused: no item of kind %d with serial %d", kind, serial);
        return true;
    }
    Log(c, "CM_319 uses item %d serial %d", item.nItemCode, item.nSerial);
    std::vector<uint8_t> used = ZoneMessage(285, 16);
    PutZoneInt(used, 8, item.nItemCode);
    PutZoneInt(used, 12, item.nSerial);
    if (!Send(c, used.data(), static_cast<int>(used.size()), "SM_285"))
        return false;
    // The client's used-up answer takes only a held item: the inventory
    // item leaves by the lost-item answer.
    std::vector<uint8_t> gone = ZoneMessage(404, 20);
    PutZoneInt(gone, 8, item.nItemCode);
    PutZoneInt(gone, 12, item.nSerial);
    return Send(c, gone.data(), static_cast<int>(gone.size()), "SM_404");
}

// Books a taken drop to the character and tells the client. Money goes to the purse; anything else
// needs an empty entry and a free position. When there is no room or no such character, nothing is
// sent and true is returned.
bool CTestServer::TellPickUpGained(Connection& c, const CZoneDrops::Drop& drop) {
    std::vector<uint8_t> m = ZoneMessage(424, 28);
    PutZoneInt(m, 8, CharacterOf(c));
    m[20] = 1; // gained
    if (drop.nCode == kMoneyCode) {
        PutZoneInt(m, 12, kAmountKind);
        PutZoneInt(m, 16, drop.nValue);
        Log(c, "pick-up gains %d money", drop.nValue);
        // A negative value is raised to 0 first, as the cast would turn -5 into 4294967291.
        m_ZoneItems.Earn(CharacterOf(c), static_cast<uint32_t>(std::max(drop.nValue, 0)));
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_424");
    }
    const TestCharacter* character = nullptr;
    if (m_Accounts.FindByCharacter(CharacterOf(c), &character) == nullptr || character == nullptr)
        return true;
    CZoneItems::Character& items = m_ZoneItems.Of(*character);
    // The first free inventory position and an empty entry to keep it.
    bool used[CharacterRecord::kInventory] = {};
    PackedItem* entry = nullptr;
    // Position and entry are found separately: with items at positions 0, 1 and 3 the new one gets
    // position 2, whichever entry holds it.
    for (PackedItem& item : items.inventory) {
        if (!IsEmpty(item) && item.byPosition < CharacterRecord::kInventory)
            used[item.byPosition] = true;
        else if (IsEmpty(item) && entry == nullptr)
            entry = &item;
    }
    // Positions past the client's pages are not offered, even if they are free in the record.
    const auto free = std::find(std::begin(used), std::begin(used) + kClientPositions, false);
    if (entry == nullptr || free == std::begin(used) + kClientPositions) {
        Log(c, "pick-up of item %d: no free inventory place", drop.nCode);
        return true;
    }
    const uint8_t position = static_cast<uint8_t>(free - std::begin(used));
    *entry = {m_ZoneItems.NewSerial(), drop.nCode, 100, 0, 0, position};
    PutZoneInt(m, 12, entry->nItemCode);
    PutZoneInt(m, 16, entry->nSerial);
    m[21] = position;
    m[24] = entry->byAttr0;
    Log(c, "pick-up gains item %d serial %d at position %u", entry->nItemCode, entry->nSerial, position);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_424");
}

bool CTestServer::SendFightValues(Connection& c) {
    int& blows = m_FightBlows[IdOf(c)];
    // The count starts at 0 for a new connection and stops at 10, which keeps both values within 0
    // to 100. The first blow sends 10 and 90, the third 30 and 70, and from the tenth on 100 and
    // 0.
    blows = std::min(blows + 1, 10);
    for (uint8_t sub = 0; sub < 2; ++sub) {
        std::vector<uint8_t> m = ZoneMessage(406, 16);
        m[8] = sub;
        PutZoneInt(m, 12, sub == 0 ? blows * 10 : 100 - blows * 10);
        if (!Send(c, m.data(), static_cast<int>(m.size()), "SM_406"))
            return false;
    }
    return true;
}

bool CTestServer::AnswerFriendSearch(Connection& c) {
    std::vector<uint8_t> m = ZoneMessage(418, 12);
    // The result travels in one byte, so just its low eight bits reach the client.
    m[8] = static_cast<uint8_t>(m_ZonePlayers.FriendSearchResult());
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_418");
}
