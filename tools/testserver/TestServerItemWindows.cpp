// The item windows' requests: equip, unequip, moves inside the inventory,
// selling, the storage and the trade between two zone characters.
#include "TestServer.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// CompleteTrade hands this to CZoneItems::Put when a traded item is placed with its new owner; the
// other handlers here do not use it.
constexpr int kWindowInventoryCells = 144;

// Server messages (SM_415) that tell a refused request; their texts are in
// the sample's "Interface\\svrmsg.dat".
constexpr int32_t kSvrMsgStoreRefused = 22;
// AnswerWarehouse sends this for every refused direction but 0, so a failed move inside the
// storage is told with it too.
constexpr int32_t kSvrMsgTakeOutRefused = 23;
constexpr int32_t kSvrMsgMoneyInRefused = 24;
constexpr int32_t kSvrMsgMoneyOutRefused = 25;
constexpr int32_t kSvrMsgOfferRefused = 26;
constexpr int32_t kSvrMsgSaleRefused = 27;

// Copies the bytes instead of casting the pointer, because a message field need not be aligned for
// an int32_t. The caller must make sure that nAt + 4 bytes can be read.
int32_t WindowInt(const uint8_t* p, size_t nAt) {
    int32_t v;
    std::memcpy(&v, p + nAt, sizeof(v));
    return v;
}

// The copy does not grow the vector, so m must already reach nAt + sizeof(item) bytes.
void PutPacked(std::vector<uint8_t>& m, size_t nAt, const PackedItem& item) {
    std::memcpy(m.data() + nAt, &item, sizeof(item));
}

} // namespace

// A refused request is not an error here: the handlers return false only when a Send returned
// false. An unlisted type is ignored with true.
bool CTestServer::HandleItemWindow(Connection& c, int nType, const uint8_t* pMsg) {
    switch (nType) {
    case 282:
        return AnswerEquip(c, pMsg);
    case 280:
        return AnswerUnequip(c, pMsg);
    case 379:
        return AnswerMove(c, pMsg);
    case 299:
        return AnswerSell(c, pMsg);
    case 413:
        return AnswerWarehouse(c, pMsg);
    case 271:
        return AnswerTrade(c, pMsg);
    default:
        return true;
    }
}

// One request serves boosters and worn items. The group counts from 1, so for a worn item group 3
// means slot 2, while for a booster the same group 3 means booster slot 1.
bool CTestServer::AnswerEquip(Connection& c, const uint8_t* pMsg) {
    const int32_t code = WindowInt(pMsg, 8), serial = WindowInt(pMsg, 12);
    const int group = pMsg[16];
    const int kind = code - CZoneItems::kBoosterBase;
    // This test has to come first, because groups 2 and 3 are valid for worn items as well. Only
    // the item code tells them apart: kBoosterBase + 1 with group 3 goes to EquipBooster, a code
    // outside the booster range goes on to slot 2.
    if ((group == 2 || group == 3) && kind >= 0 && kind <= CZoneItems::kLastBoosterKind)
        return EquipBooster(c, code, serial, group);
    const int32_t character = CharacterOf(c);
    CZoneItems::Place place;
    PackedItem item = {};
    int back = CZoneItems::kNoPosition;
    std::vector<uint8_t> m = ZoneMessage(283, 28);
    PutZoneInt(m, 8, character);
    // Find must succeed before place.pItem is read, and Equip stands last because it changes the
    // record: a wrong code or group 0 (slot -1) stops before anything has moved.
    if (group < 1 || !m_ZoneItems.Find(character, serial, place) || place.pItem->nItemCode != code ||
        !m_ZoneItems.Equip(character, serial, group - 1, item, back)) {
        // Code 0: nothing was worn, the client puts the held item back.
        Log(c, "CM_282 refused: item %d serial %d group %d", code, serial, group);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_283");
    }
    PutZoneInt(m, 12, item.nItemCode);
    PutZoneInt(m, 16, item.nSerial);
    // The position goes out as Equip left it; back starts as kNoPosition, so 0 is not mistaken for
    // "no position".
    PutZoneInt(m, 20, back);
    m[24] = static_cast<uint8_t>(group - 1);
    m[25] = item.byAttr1;
    Log(c, "CM_282 equips item %d serial %d into slot %d, return position %d", code, serial, group - 1, back);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_283");
}

// The fields lie differently from the equip request: +12 is the target position and the serial
// comes only at +24. A refusal uses the same SM_281 with just the character filled in, so its item
// code stays 0.
bool CTestServer::AnswerUnequip(Connection& c, const uint8_t* pMsg) {
    const int32_t code = WindowInt(pMsg, 8), target = WindowInt(pMsg, 12), serial = WindowInt(pMsg, 24);
    const int32_t character = CharacterOf(c);
    PackedItem item = {};
    std::vector<uint8_t> m = ZoneMessage(281, 20);
    PutZoneInt(m, 8, character);
    if (!m_ZoneItems.Unequip(character, serial, target, item) || item.nItemCode != code) {
        Log(c, "CM_280 refused: item %d serial %d to position %d", code, serial, target);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_281");
    }
    PutZoneInt(m, 12, item.nItemCode);
    PutZoneInt(m, 16, item.nSerial);
    Log(c, "CM_280 takes off item %d serial %d to position %d", code, serial, target);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_281");
}

bool CTestServer::AnswerMove(Connection& c, const uint8_t* pMsg) {
    const int32_t code = WindowInt(pMsg, 8), serial = WindowInt(pMsg, 12), target = WindowInt(pMsg, 16);
    CZoneItems::Place place;
    const int32_t character = CharacterOf(c);
    // The item found is needed only to compare its code. MoveTo is reached last, so a serial that
    // does not fit the code leaves the inventory as it was.
    const bool bMoved = m_ZoneItems.Find(character, serial, place) && place.pItem->nItemCode == code &&
                        m_ZoneItems.MoveTo(character, serial, target);
    Log(c, "CM_379 %s item %d serial %d to position %d", bMoved ? "moves" : "refused:", code, serial, target);
    std::vector<uint8_t> m = ZoneMessage(380, 12);
    // The answer holds a bare yes or no and names no item, so the client has to know which move it
    // is waiting for.
    m[8] = bMoved ? 1 : 0;
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_380");
}

// The serial is read from +16 here, not from +12 as in the equip and move requests.
bool CTestServer::AnswerSell(Connection& c, const uint8_t* pMsg) {
    const int32_t code = WindowInt(pMsg, 8), serial = WindowInt(pMsg, 16);
    const int32_t character = CharacterOf(c);
    CZoneItems::Place place;
    PackedItem item = {};
    // Only an item lying in the inventory can be sold, not one that Find meets in another list.
    // Gone comes last since it removes the item; its copy in item then supplies the attributes for
    // the price.
    if (!m_ZoneItems.Find(character, serial, place) || place.list != CZoneItems::List::Inventory ||
        place.pItem->nItemCode != code || !m_ZoneItems.Gone(character, serial, item)) {
        Log(c, "CM_299 refused: item %d serial %d", code, serial);
        std::vector<uint8_t> m = ZoneMessage(301, 8);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_301") && SayRefusal(c, kSvrMsgSaleRefused);
    }
    // The shop pays what the client's tooltip shows for the item.
    const int64_t value = m_GameData.SellingValue(code, item.byAttr0, item.byAttr1);
    // The money functions take a uint32_t. Without the clamp a value of 5000000000 would wrap to
    // 705032704; with it the value becomes 4294967295, and a negative one becomes 0.
    const uint32_t dwValue = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX));
    m_ZoneItems.Earn(character, dwValue);
    Log(c, "CM_299 sells item %d serial %d for %u", code, serial, dwValue);
    // Nothing is written into the body of the answer, so the sum credited above is not sent to the
    // client.
    std::vector<uint8_t> m = ZoneMessage(300, 16);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_300");
}

// The storage belongs to the account, the inventory and the carried money to the character. Byte
// 19 picks the operation. In the switch a return means the request is dealt with, while a break
// leads to the common refusal at the end.
bool CTestServer::AnswerWarehouse(Connection& c, const uint8_t* pMsg) {
    TestAccount* account = AccountOf(c);
    if (account == nullptr)
        return true;
    const int32_t character = CharacterOf(c);
    CZoneItems::Storage& storage = m_ZoneItems.StorageOf(*account);
    const uint8_t direction = pMsg[19];
    std::vector<uint8_t> m = ZoneMessage(413, 24);
    m[23] = direction;
    // Fills the message shared by the successful item operations. For a take-out the cell is a
    // position in the inventory and the page is sent as 0; for the other two both name a place in
    // the storage.
    const auto reply = [&](const PackedItem& item, int nPage, int nCell) {
        PutZoneInt(m, 8, item.nItemCode);
        m[12] = item.byAttr0;
        m[13] = item.byAttr1;
        m[14] = item.byNibbles;
        PutZoneInt(m, 16, item.nSerial);
        m[21] = static_cast<uint8_t>(nPage);
        m[22] = static_cast<uint8_t>(nCell);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_413");
    };
    // These two fields change their meaning with the direction: code and serial for items, in/out
    // flag and amount for money (3), npc kind and id for opening the storage (4).
    const int32_t code = WindowInt(pMsg, 8), serial = WindowInt(pMsg, 12);
    const int page = pMsg[17], cell = pMsg[18];
    PackedItem item = {};
    switch (direction) {
    case 0:
        if (!m_ZoneItems.Deposit(character, storage, serial, page, cell, item) || item.nItemCode != code)
            break;
        Log(c, "CM_413 stores item %d serial %d at page %d cell %d", code, serial, page, cell);
        return reply(item, page, cell);
    case 1:
        // Here the cell is the wanted inventory position, and the page of the request plays no
        // part.
        if (!m_ZoneItems.Withdraw(character, storage, serial, cell, item))
            break;
        Log(c, "CM_413 takes out item %d serial %d to position %d", item.nItemCode, serial, cell);
        return reply(item, 0, cell);
    case 2:
        if (!m_ZoneItems.MoveStored(storage, serial, page, cell, item))
            break;
        Log(c, "CM_413 moves stored item %d serial %d to page %d cell %d", item.nItemCode, serial, page,
            cell);
        return reply(item, page, cell);
    case 3: {
        // The amount travels in a signed field, and the cast restores it: 4000000000 arrives as
        // -294967296 and becomes 4000000000 again.
        const uint32_t amount = static_cast<uint32_t>(WindowInt(pMsg, 12));
        const bool bDeposit = WindowInt(pMsg, 8) == 0;
        const bool bDone = bDeposit ? m_ZoneItems.DepositMoney(character, storage, amount)
                                    : m_ZoneItems.WithdrawMoney(character, storage, amount);
        Log(c, "CM_413 money %s %u: %s, stored %u, own %u", bDeposit ? "in" : "out", amount,
            bDone ? "done" : "refused", storage.dwMoney, m_ZoneItems.MoneyOf(character));
        PutZoneInt(m, 8, 1);
        PutZoneInt(m, 16, static_cast<int32_t>(storage.dwMoney));
        // The stored sum is sent after a refusal as well, so the client is given the server's
        // figure in both cases. The refusal text follows only if this message went out.
        if (!Send(c, m.data(), static_cast<int>(m.size()), "SM_413"))
            return false;
        return bDone || SayRefusal(c, bDeposit ? kSvrMsgMoneyInRefused : kSvrMsgMoneyOutRefused);
    }
    case 5:
        // The client's notice of its first world frame: nothing to answer.
        Log(c, "CM_413 world entry");
        return true;
    case 4:
        Log(c, "CM_413 opens the storage for npc kind %d id %d", code, serial);
        PutZoneInt(m, 8, 1);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_413");
    default:
        Log(c, "CM_413 refused: direction %u", direction);
        return true;
    }
    // Refused: the item the client holds goes back where the server keeps
    // it (result 1 into the inventory, 255 into the storage); an item the
    // server does not know is answered by result 3 with code 0, which only
    // ends the client's wait. The player is told in either case.
    Log(c, "CM_413 refused: direction %u item %d serial %d page %d cell %d", direction, code, serial, page,
        cell);
    // A new message is built so that nothing already written into m can get into the refusal.
    // Result 3 is the starting value and also serves the search below as the mark for "not found
    // yet".
    std::vector<uint8_t> refusal = ZoneMessage(413, 24);
    refusal[23] = 3;
    CZoneItems::Place place;
    if (direction == 0 && m_ZoneItems.Find(character, serial, place) &&
        place.list == CZoneItems::List::Inventory) {
        refusal[23] = 1;
        PutZoneInt(refusal, 8, place.pItem->nItemCode);
        PutZoneInt(refusal, 16, serial);
        // The position comes from the server's record and not from the request, since the item has
        // to return to where the server has it.
        refusal[22] = place.pItem->byPosition;
    } else if (direction != 0) {
        // The break below leaves only the loop over one page; the test for result 3 is what ends
        // the search over the pages after a hit.
        for (int p = 0; p < CZoneItems::kStoragePages && refusal[23] == 3; ++p)
            for (const PackedItem& stored : storage.pages[p])
                if (stored.nSerial == serial && stored.nItemCode != 0 &&
                    stored.byPosition != PackedItem::kEmptyPosition) {
                    refusal[23] = 255;
                    PutZoneInt(refusal, 8, stored.nItemCode);
                    refusal[12] = stored.byAttr0;
                    refusal[13] = stored.byAttr1;
                    refusal[14] = stored.byNibbles;
                    PutZoneInt(refusal, 16, serial);
                    refusal[21] = static_cast<uint8_t>(p);
                    refusal[22] = stored.byPosition;
                    break;
                }
    }
    if (!Send(c, refusal.data(), static_cast<int>(refusal.size()), "SM_413"))
        return false;
    return SayRefusal(c, direction == 0 ? kSvrMsgStoreRefused : kSvrMsgTakeOutRefused);
}

// The callers send this after the proper answer to the request, which settles the client's state;
// this message only adds the text for the player.
bool CTestServer::SayRefusal(Connection& c, int32_t nServerMessage) {
    std::vector<uint8_t> m = ZoneMessage(415, 12);
    PutZoneInt(m, 8, nServerMessage);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_415");
}

// The trade.

void CTestServer::SendTradeReply(int32_t nTo, uint8_t byOp, int32_t nAbout, const PackedItem* pItem,
                                 int32_t nAmount, uint8_t byValue) {
    // Offset 16 holds either a packed item or a plain amount. When pItem is given, nAmount is not
    // sent.
    std::vector<uint8_t> m = ZoneMessage(271, 32);
    m[8] = byOp;
    PutZoneInt(m, 12, nAbout);
    if (pItem != nullptr)
        PutPacked(m, 16, *pItem);
    else
        PutZoneInt(m, 16, nAmount);
    m[28] = byValue;
    // A character who is no longer in the zone is skipped. The result of Send is dropped, because
    // the receiver is often not the one whose request is being handled.
    if (Connection* to = ZoneConnectionOf(nTo)) {
        Log(*to, "SM_271 op %u about %d", byOp, nAbout);
        Send(*to, m.data(), static_cast<int>(m.size()), "SM_271");
    }
}

// False means only that the line has another form and may belong to another command; a refused
// trade still returns true. The trailing %c catches surplus text: "tradestart 5 6" gives 2,
// "tradestart 5 6 x" gives 3.
bool CTestServer::TradeStartLine(const std::string& line) {
    int first = 0, second = 0;
    char rest = 0;
    if (std::sscanf(line.c_str(), "tradestart %d %d %c", &first, &second, &rest) != 2)
        return false;
    if (ZoneConnectionOf(first) == nullptr || ZoneConnectionOf(second) == nullptr ||
        !m_ZoneTrade.Start(first, second)) {
        std::printf("testserver: refused: trade line \"%s\"\n", line.c_str());
        std::fflush(stdout);
        return true;
    }
    // Each side is told the id of the other one, so the two calls are mirrored.
    SendTradeReply(first, 7, second, nullptr, 0, 0);
    SendTradeReply(second, 7, first, nullptr, 0, 0);
    std::printf("testserver: trade %d with %d opened\n", first, second);
    std::fflush(stdout);
    return true;
}

// Works in two stages. Sub-codes 0 (ask) and 6 (answer) come before a trade exists and are settled
// in the first switch; all others need the offers of both sides and go to the second.
bool CTestServer::AnswerTrade(Connection& c, const uint8_t* pMsg) {
    const int32_t me = CharacterOf(c);
    const uint8_t sub = pMsg[8];
    const int32_t value = WindowInt(pMsg, 12);
    const uint8_t byValue = pMsg[16];
    CZoneTrade::Offer* own = m_ZoneTrade.OwnOffer(me);
    CZoneTrade::Offer* partner = m_ZoneTrade.PartnerOffer(me);
    // Both sides get the same message about the acting character, so a client tells its own change
    // from its partner's by the id.
    const auto both = [&](uint8_t op, const PackedItem* item, int32_t amount, uint8_t b) {
        SendTradeReply(me, op, me, item, amount, b);
        if (partner != nullptr)
            SendTradeReply(partner->nCharacter, op, me, item, amount, b);
    };
    Log(c, "CM_271 sub %u value %d byte %u", sub, value, byValue);
    switch (sub) {
    case 0:
        if (ZoneConnectionOf(value) == nullptr || own != nullptr) {
            Log(c, "CM_271 refused: character %d cannot trade", value);
            return true;
        }
        m_ZoneTrade.Ask(me, value);
        SendTradeReply(value, 0, me, nullptr, 0, 0);
        return true;
    case 6: {
        // The ask on record must come from the character the client names, so an answer without a
        // matching ask opens nothing. Start is tried only after consent.
        const int32_t asker = m_ZoneTrade.TakeAsk(me);
        if (asker != value || byValue == 0 || !m_ZoneTrade.Start(asker, me)) {
            SendTradeReply(value, 5, me, nullptr, 0, 0);
            return true;
        }
        SendTradeReply(asker, 7, me, nullptr, 0, 0);
        SendTradeReply(me, 7, asker, nullptr, 0, 0);
        return true;
    }
    default:
        break;
    }
    // A refused offer is answered too: the client waits for an answer to
    // each offer before it lifts another item.
    const auto refuseOffer = [&] {
        // Only the serial is set, which names the refused item; its code stays 0.
        PackedItem refused = {};
        refused.nSerial = value;
        SendTradeReply(me, 10, me, &refused, 0, 0);
        return SayRefusal(c, kSvrMsgOfferRefused);
    };
    if (own == nullptr || partner == nullptr) {
        Log(c, "CM_271 refused: no trade");
        return sub == 1 ? refuseOffer() : true;
    }
    CZoneItems::Place place;
    switch (sub) {
    // An offer is just a note of serial and trade cell (0 to 35); the item stays in the inventory
    // until CompleteTrade. A locked side can add nothing.
    case 1:
        // The client takes its item back.
        if (own->bLocked || byValue >= 36 || !m_ZoneItems.Find(me, value, place) ||
            place.list != CZoneItems::List::Inventory)
            return refuseOffer();
        // With serial 501 in cell 3 on offer, 501 in cell 4 fails by its serial, 502 in cell 3 by
        // its cell, and 502 in cell 4 passes.
        for (const auto& [serial, cell] : own->items)
            if (serial == value || cell == byValue) {
                Log(c, "CM_271 refused: item %d or cell %u already offered", value, byValue);
                return refuseOffer();
            }
        own->items.emplace_back(value, byValue);
        both(1, place.pItem, 0, byValue);
        return true;
    case 2:
        for (auto it = own->items.begin(); it != own->items.end(); ++it)
            if (it->first == value && !own->bLocked && m_ZoneItems.Find(me, value, place)) {
                // Erasing invalidates the iterator, so the loop must be left right after it.
                own->items.erase(it);
                both(2, place.pItem, 0, 0);
                return true;
            }
        return true;
    case 3:
        // The sign is tested before the cast, which would turn -1 into 4294967295. The sum
        // replaces the earlier one and is not taken from the character yet.
        if (own->bLocked || value < 0 || static_cast<uint32_t>(value) > m_ZoneItems.MoneyOf(me))
            return true;
        own->dwMoney = static_cast<uint32_t>(value);
        both(3, nullptr, value, 0);
        return true;
    case 4:
        // Nothing in this switch takes the lock back; from here on the side can only confirm or
        // cancel.
        own->bLocked = true;
        both(4, nullptr, 0, 1);
        return true;
    case 5:
        // Must run before End, because it still reads the partner's id through the offer that End
        // closes.
        both(5, nullptr, 0, 0);
        m_ZoneTrade.End(me);
        return true;
    case 7:
        // Both locks are required, so neither offer can change once someone has confirmed. The
        // first confirmation is only announced; the second finds the partner's flag set and
        // completes the trade.
        if (!own->bLocked || !partner->bLocked)
            return true;
        own->bConfirmed = true;
        both(8, nullptr, 0, 1);
        return !partner->bConfirmed || CompleteTrade(me);
    default:
        return true;
    }
}

// Both offers must exist, as the pointers are not tested here; AnswerTrade has checked them. They
// are copied because End closes the trade while their contents are still needed below.
bool CTestServer::CompleteTrade(int32_t nCharacter) {
    CZoneTrade::Offer own = *m_ZoneTrade.OwnOffer(nCharacter);
    CZoneTrade::Offer partner = *m_ZoneTrade.PartnerOffer(nCharacter);
    m_ZoneTrade.End(nCharacter);
    const CZoneTrade::Offer* sides[2] = {&own, &partner};
    // Pass 0 carries the things of own to partner, pass 1 the reverse. What the second side gives
    // is thus still in its inventory while it receives.
    for (int s = 0; s < 2; ++s) {
        const CZoneTrade::Offer& from = *sides[s];
        const int32_t to = sides[1 - s]->nCharacter;
        for (const auto& [serial, cell] : from.items) {
            CZoneItems::Place place;
            PackedItem item = {}, placed = {};
            // Put comes before Gone so that an item which finds no place stays with its giver. In
            // the other order it would be lost. A failure skips this one item, and the rest of the
            // trade goes on.
            if (!m_ZoneItems.Find(from.nCharacter, serial, place) ||
                !m_ZoneItems.Put(to, *place.pItem, kWindowInventoryCells, placed) ||
                !m_ZoneItems.Gone(from.nCharacter, serial, item))
                continue;
            if (Connection* giver = ZoneConnectionOf(from.nCharacter)) {
                std::vector<uint8_t> gone = ZoneMessage(285, 16);
                PutZoneInt(gone, 8, item.nItemCode);
                PutZoneInt(gone, 12, item.nSerial);
                Send(*giver, gone.data(), static_cast<int>(gone.size()), "SM_285");
                std::vector<uint8_t> lost = ZoneMessage(404, 20);
                PutZoneInt(lost, 8, item.nItemCode);
                PutZoneInt(lost, 12, item.nSerial);
                Send(*giver, lost.data(), static_cast<int>(lost.size()), "SM_404");
            }
            if (Connection* receiver = ZoneConnectionOf(to)) {
                // Built from placed, the copy Put filled in for the receiver, and not from the
                // item as the giver had it.
                std::vector<uint8_t> got = ReceivedItemMessage(placed);
                Send(*receiver, got.data(), static_cast<int>(got.size()), "SM_288");
            }
            std::printf("testserver: trade moves item %d serial %d from %d to %d\n", item.nItemCode,
                        item.nSerial, from.nCharacter, to);
        }
        // The money was checked when it was offered but may have been spent since. The receiver is
        // credited only if Spend succeeds, so no money is created.
        if (from.dwMoney != 0 && m_ZoneItems.Spend(from.nCharacter, from.dwMoney))
            m_ZoneItems.Earn(to, from.dwMoney);
        std::printf("testserver: trade moves money %u from %d to %d\n", from.dwMoney, from.nCharacter, to);
    }
    for (const CZoneTrade::Offer* side : sides)
        std::printf("testserver: trade done: character %d has money %u\n", side->nCharacter,
                    m_ZoneItems.MoneyOf(side->nCharacter));
    std::fflush(stdout);
    SendTradeReply(own.nCharacter, 9, own.nCharacter, nullptr, 0, 0);
    SendTradeReply(partner.nCharacter, 9, partner.nCharacter, nullptr, 0, 0);
    return true;
}
