// The NPC shop and the items a character uses or hands over: the control
// line that opens a shop (SM_272 result 0), the purchase (CM_290), the use
// of an owned item by its serial (CM_319) and an item given to another
// character (CM_423).
#include "TestServer.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kClientPositions = 144;    // the client's three inventory pages
constexpr int32_t kPointsConstant = 100; // CM_423's points form carries 100 at +12
constexpr int32_t kAmountKind = 100;     // SM_424's kind of a money amount

} // namespace

// False means the line is not of this form; a well-formed line with an absent character or a kind
// outside 0..255 is refused but counts as handled.
bool CTestServer::ShopLine(const std::string& line) {
    int character = 0, kind = 0;
    char rest = 0;
    // The last %c catches trailing text: "shop 5 3 x" converts three values, not two, and is not
    // taken as a shop line.
    if (std::sscanf(line.c_str(), "shop %d %d %c", &character, &kind, &rest) != 2)
        return false;
    Connection* c = ZoneConnectionOf(character);
    // The kind travels in a single byte of the message.
    if (c == nullptr || kind < 0 || kind > 255) {
        std::printf("testserver: refused: shop line \"%s\"\n", line.c_str());
        std::fflush(stdout);
        return true;
    }
    std::vector<uint8_t> m = ZoneMessage(272, 12);
    m[8] = 0;
    m[9] = static_cast<uint8_t>(kind);
    Log(*c, "shop %d opened", kind);
    Send(*c, m.data(), static_cast<int>(m.size()), "SM_272");
    return true;
}

// Buys one item: the price is spent first, then the item is placed, and the price is paid back if
// no place is found. Each outcome is answered, with 291 for success and 292 for a refusal.
bool CTestServer::BuyFromShop(Connection& c, const uint8_t* pMsg) {
    const int32_t code = IntAt(pMsg + 8), count = IntAt(pMsg + 12), shop = IntAt(pMsg + 16);
    const int32_t character = CharacterOf(c);
    Log(c, "CM_290 buys item %d count %d from shop %d", code, count, shop);
    std::vector<uint8_t> refusal = ZoneMessage(292, 12);
    PackedItem placed = {};
    const PackedItem bought = {m_ZoneItems.NewSerial(),   code, m_GameData.NewDurability(code), 0, 0,
                               PackedItem::kEmptyPosition};
    const int64_t price = m_GameData.ShopPrice(code, shop, kDungeonRates);
    // Clamped before the cast so that a large price does not wrap: 5000000000 becomes 4294967295
    // instead of 705032704.
    const uint32_t dwPrice = static_cast<uint32_t>(std::clamp<int64_t>(price, 0, UINT32_MAX));
    // Spend stands last, so money is taken only when code and count have passed.
    if (code == 0 || count != 1 || !m_ZoneItems.Spend(character, dwPrice)) {
        refusal[8] = 0;
        Log(c, "CM_290 refused: money short for item %d (price %u)", code, dwPrice);
        return Send(c, refusal.data(), static_cast<int>(refusal.size()), "SM_292");
    }
    // The target cell of a drop on the inventory when it is free, else the first free place.
    const int32_t target = IntAt(pMsg + 20);
    // Put runs only when PutAt has failed, so the item is never placed twice.
    if (!m_ZoneItems.PutAt(character, bought, target, placed) &&
        !m_ZoneItems.Put(character, bought, kClientPositions, placed)) {
        m_ZoneItems.Earn(character, dwPrice);
        refusal[8] = 1;
        Log(c, "CM_290 refused: no free inventory place for item %d", code);
        return Send(c, refusal.data(), static_cast<int>(refusal.size()), "SM_292");
    }
    Log(c, "CM_290 charges %u for item %d", dwPrice, code);
    std::vector<uint8_t> m = ZoneMessage(291, 28);
    // Taken from placed, not bought, because the position is known only after the placing.
    PutZoneInt(m, 8, placed.nItemCode);
    PutZoneInt(m, 12, placed.nSerial);
    PutZoneInt(m, 20, placed.byPosition);
    m[24] = placed.byAttr0;
    m[25] = placed.byAttr1;
    m[26] = placed.byNibbles;
    Log(c, "CM_290 gives item %d serial %d at position %u", placed.nItemCode, placed.nSerial,
        placed.byPosition);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_291");
}

// Spends one use of an inventory item. While uses remain, the new value is stored and told with
// 404; the last use removes the item and sends 285 and then 404.
bool CTestServer::UseOwnedItem(Connection& c, const uint8_t* pMsg) {
    const int32_t kind = IntAt(pMsg + 8), serial = IntAt(pMsg + 12);
    const int32_t character = CharacterOf(c);
    CZoneItems::Place place;
    if (!m_ZoneItems.Find(character, serial, place) || place.list != CZoneItems::List::Inventory) {
        Log(c, "CM_319 kind %d: no inventory item with serial %d", kind, serial);
        std::vector<uint8_t> m = ZoneMessage(301, 8);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_301");
    }
    // A copy, because the record behind place.pItem is changed or removed below while the messages
    // still need its code.
    const PackedItem item = *place.pItem;
    PackedItem changed = {};
    // Each use spends one of the item's uses (its durability byte).
    if (item.byAttr0 > 1) {
        // Both attribute bytes packed into one integer, the uses in the low byte: byAttr0 5 and
        // byAttr1 2 give 4 | 512 = 516.
        const int32_t value = (item.byAttr0 - 1) | item.byAttr1 << 8;
        m_ZoneItems.Worn(character, serial, value, changed);
        Log(c, "CM_319 kind %d uses item %d serial %d: %d uses left", kind, item.nItemCode, serial,
            item.byAttr0 - 1);
        std::vector<uint8_t> m = ZoneMessage(404, 20);
        PutZoneInt(m, 8, item.nItemCode);
        PutZoneInt(m, 12, serial);
        PutZoneInt(m, 16, value);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_404");
    }
    // Reached with a durability byte of 1 or 0; both count as the last use.
    m_ZoneItems.Gone(character, serial, changed);
    Log(c, "CM_319 kind %d uses up item %d serial %d", kind, item.nItemCode, serial);
    std::vector<uint8_t> used = ZoneMessage(285, 16);
    PutZoneInt(used, 8, item.nItemCode);
    PutZoneInt(used, 12, serial);
    if (!Send(c, used.data(), static_cast<int>(used.size()), "SM_285"))
        return false;
    // The inventory item leaves the client's grid by the lost-item answer.
    std::vector<uint8_t> gone = ZoneMessage(404, 20);
    PutZoneInt(gone, 8, item.nItemCode);
    PutZoneInt(gone, 12, serial);
    return Send(c, gone.data(), static_cast<int>(gone.size()), "SM_404");
}

// Tells the two forms of CM_423 apart by +12, which holds the item code in a gift and the constant
// 100 in the points form.
bool CTestServer::IsItemGift(const uint8_t* pMsg) const {
    return IntAt(pMsg + 12) != kPointsConstant;
}

// Moves an inventory item to another character in the zone. The giver must hold the serial under
// the very code he names, and the receiver must be connected on another connection.
bool CTestServer::GiveItem(Connection& c, const uint8_t* pMsg) {
    const int32_t receiver = IntAt(pMsg + 8), code = IntAt(pMsg + 12), serial = IntAt(pMsg + 16);
    const int32_t giver = CharacterOf(c);
    Log(c, "CM_423 gives item %d serial %d to %d", code, serial, receiver);
    Connection* other = ZoneConnectionOf(receiver);
    CZoneItems::Place place;
    PackedItem item = {}, placed = {};
    const bool bOwned = m_ZoneItems.Find(giver, serial, place) && place.list == CZoneItems::List::Inventory &&
                        place.pItem->nItemCode == code;
    // Put is the last condition because it changes the receiver's inventory; it runs only when
    // everything else allows the gift.
    if (other == nullptr || other == &c || !bOwned ||
        !m_ZoneItems.Put(receiver, *place.pItem, kClientPositions, placed)) {
        Log(c, "CM_423 refused: item %d serial %d to %d", code, serial, receiver);
        std::vector<uint8_t> m = ZoneMessage(301, 8);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_301");
    }
    // Removed only after the receiver has it, so a full inventory there costs the giver nothing.
    m_ZoneItems.Gone(giver, serial, item);
    std::vector<uint8_t> gone = ZoneMessage(285, 16);
    PutZoneInt(gone, 8, code);
    PutZoneInt(gone, 12, serial);
    if (!Send(c, gone.data(), static_cast<int>(gone.size()), "SM_285"))
        return false;
    std::vector<uint8_t> got = ReceivedItemMessage(placed);
    Log(*other, "receives item %d serial %d at position %u", placed.nItemCode, placed.nSerial,
        placed.byPosition);
    // The result is not passed on: the return value speaks for the giver's connection, and the
    // gift is already made.
    Send(*other, got.data(), static_cast<int>(got.size()), "SM_288");
    return true;
}

// Takes money and tells the client in one step, for callers that have settled the price. False
// means only that the message could not be sent, not that money was short.
bool CTestServer::ChargeMoney(Connection& c, uint32_t dwAmount) {
    const int32_t character = CharacterOf(c);
    if (dwAmount == 0)
        return true;
    // What the record cannot pay is not taken; the client is told what was.
    const uint32_t dwTaken = std::min(dwAmount, m_ZoneItems.MoneyOf(character));
    // With nothing taken there is no amount to report, so no message goes out.
    if (dwTaken == 0 || !m_ZoneItems.Spend(character, dwTaken))
        return true;
    std::vector<uint8_t> m = ZoneMessage(424, 28);
    PutZoneInt(m, 8, character);
    PutZoneInt(m, 12, kAmountKind);
    PutZoneInt(m, 16, static_cast<int32_t>(dwTaken));
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_424");
}
