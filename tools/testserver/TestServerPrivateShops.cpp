// Private shops between the zone's clients: opening, visiting, buying and
// the owner's set-up and closing.
#include "TestServer.h"

#include "ZoneMessage.h"
#include "platform/TextEncoding.h"

#include <cstdio>
#include <cstring>

namespace {

// The message offsets rest on this count: in the request the codes run from +16 to +136 (16 + 4 *
// 30), and in the 616-byte reply the items run from +252 to +612 (252 + 12 * 30), where the
// owner's id follows.
constexpr int kSaleEntries = 30;

int32_t ShopIntAt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// A text field of the request, up to its terminator or its end.
std::string ShopField(const uint8_t* p, size_t nSize) {
    const char* text = reinterpret_cast<const char*>(p);
    // A text that fills its whole field has no terminator, so the search stops at nSize.
    return std::string(text, strnlen(text, nSize));
}

// SM_PRIVATESHOP: sub-command, title (26 bytes at most), message (27), owner, sign kind.
std::vector<uint8_t> ShopReply(uint8_t bySub, int32_t nOwner, const std::string& title,
                               const std::string& message) {
    std::vector<uint8_t> m = ZoneMessage(436, 72);
    m[8] = bySub;
    // Longer texts are cut to keep the fields apart: the title ends before +35 and the message,
    // from +36, before +63.
    std::memcpy(m.data() + 9, title.data(), title.size() < 26 ? title.size() : 26);
    std::memcpy(m.data() + 36, message.data(), message.size() < 27 ? message.size() : 27);
    PutZoneInt(m, 64, nOwner);
    m[68] = 0;
    return m;
}

} // namespace

// Runs one "privateshop" control line. False means only that the line is not of this form; a line
// that is refused still counts as handled and returns true.
bool CTestServer::PrivateShopLine(const std::string& line) {
    int character = 0, textAt = 0;
    char step[16] = {};
    // %n is not counted in the result, so two conversions are enough. It stores where the title
    // starts: in "privateshop 7 open Shop" that is offset 19.
    if (std::sscanf(line.c_str(), "privateshop %d %15s %n", &character, step, &textAt) < 2)
        return false;
    const std::string what = step;
    Connection* c = ZoneConnectionOf(character);
    // Only the set-up needs the character's client in the zone, since its reply goes to that
    // client alone. The other steps end in a broadcast and also work for a character without a
    // connection.
    const bool bKnown =
        what == "pause" || what == "close" || what == "open" || (what == "setup" && c != nullptr);
    if (!bKnown) {
        std::printf("testserver: refused: privateshop line \"%s\"\n", line.c_str());
        std::fflush(stdout);
        return true;
    }
    if (what == "setup") {
        std::vector<uint8_t> m = ShopReply(0, character, "", "");
        Log(*c, "private shop set-up granted");
        Send(*c, m.data(), static_cast<int>(m.size()), "SM_PRIVATESHOP");
        return true;
    }
    if (what == "open") {
        // Another player's (a bot's) shop without items: its sign for everybody.
        PrivateShop shop;
        shop.strTitle =
            plat::Cp949FromUtf8(textAt > 0 ? line.substr(static_cast<size_t>(textAt)).c_str() : "");
        // An already open shop of this character is replaced.
        m_PrivateShops[character] = shop;
        std::printf("testserver: private shop of %d opened\n", character);
        std::fflush(stdout);
        BroadcastToZone(ShopReply(4, character, shop.strTitle, ""), "SM_PRIVATESHOP");
        return true;
    }
    // Only "pause" and "close" get this far.
    EndPrivateShop(character, what == "pause");
    return true;
}

// Ends a shop for the control line and for the owner's own request alike. It also runs when no
// shop is open: the erase then does nothing, and the broadcast still goes out.
void CTestServer::EndPrivateShop(int32_t nOwner, bool bBackToSetUp) {
    // Back to set-up or closed: the shop and its visits end for everybody;
    // its visitors are told that the visited shop closed.
    m_PrivateShops.erase(nOwner);
    std::vector<uint8_t> closed = ZoneMessage(437, 616);
    closed[8] = 3;
    PutZoneInt(closed, 612, nOwner);
    // The iterator moves on either by ++it or by what erase returns, never both, so that removing
    // a visit skips no neighbour.
    for (auto it = m_ShopVisits.begin(); it != m_ShopVisits.end();) {
        if (it->second != nOwner) {
            ++it;
            continue;
        }
        if (Connection* v = ZoneConnectionOf(it->first)) {
            // Each visitor gets a fresh copy, so nothing done to the buffer while sending can
            // reach the next visitor.
            std::vector<uint8_t> copy = closed;
            Send(*v, copy.data(), static_cast<int>(copy.size()), "SM__PRIVATESHOPCONNECT");
        }
        // The visit goes even when its visitor has no connection any more; otherwise it would
        // point at a shop that has ended.
        it = m_ShopVisits.erase(it);
    }
    std::vector<uint8_t> m = ShopReply(bBackToSetUp ? 2 : 3, nOwner, "", "");
    std::printf("testserver: private shop of %d %s\n", nOwner, bBackToSetUp ? "back to set-up" : "closed");
    std::fflush(stdout);
    BroadcastToZone(m, "SM_PRIVATESHOP");
}

// Puts the owner's chosen items on sale, or hands sub-commands 2 and 3 to EndPrivateShop. The
// prices are kept as the client sent them, while each item is checked against the owner's
// inventory.
bool CTestServer::OpenPrivateShop(Connection& c, const uint8_t* pMsg) {
    // The client's request: +8 first-opening byte (0 first, 1 again), +16 item codes, +136
    // title (35 bytes), +171 message (21), +192 serials, +312 prices.
    const int32_t owner = CharacterOf(c);
    // +8 2 and 3: the owner's window takes the shop back to set-up or closes it.
    if (pMsg[8] == 2 || pMsg[8] == 3) {
        EndPrivateShop(owner, pMsg[8] == 2);
        return true;
    }
    PrivateShop shop;
    shop.strTitle = ShopField(pMsg + 136, 35);
    shop.strMessage = ShopField(pMsg + 171, 21);
    int count = 0;
    // An entry keeps its index even when others are dropped, because SendPrivateShopContents uses
    // the index as the item's cell in the visitor's window.
    for (int i = 0; i < kSaleEntries; ++i) {
        PrivateShopEntry& e = shop.entries[i];
        e.nItemCode = ShopIntAt(pMsg + 16 + 4 * i);
        e.nSerial = ShopIntAt(pMsg + 192 + 4 * i);
        e.dwPrice = static_cast<uint32_t>(ShopIntAt(pMsg + 312 + 4 * i));
        CZoneItems::Place place;
        // Only items the owner holds in his inventory go on sale.
        if (e.nSerial == 0 || !m_ZoneItems.Find(owner, e.nSerial, place) ||
            place.list != CZoneItems::List::Inventory || place.pItem->nItemCode != e.nItemCode) {
            // A rejected entry is emptied, and its serial of 0 marks the cell as free for the
            // later loops. The rest of the shop still opens.
            e = PrivateShopEntry{};
            continue;
        }
        ++count;
    }
    Log(c, "private shop opened with %d items: \"%s\", \"%s\"", count,
        plat::Utf8FromCp949(shop.strTitle).c_str(), plat::Utf8FromCp949(shop.strMessage).c_str());
    m_PrivateShops[owner] = shop;
    // The owner's client gets its confirmation as sub-command 1, the zone gets the shop's sign as
    // sub-command 4.
    std::vector<uint8_t> own = ShopReply(1, owner, shop.strTitle, shop.strMessage);
    if (!Send(c, own.data(), static_cast<int>(own.size()), "SM_PRIVATESHOP"))
        return false;
    BroadcastToZone(ShopReply(4, owner, shop.strTitle, shop.strMessage), "SM_PRIVATESHOP", &c);
    return true;
}

// Answers a visit with the shop's 30 cells and records the visit. BuyFromPrivateShop finds the
// shop through that record, so a purchase needs this call first.
bool CTestServer::SendPrivateShopContents(Connection& c, int32_t nOwner) {
    const auto it = m_PrivateShops.find(nOwner);
    std::vector<uint8_t> m = ZoneMessage(437, 616);
    if (it == m_PrivateShops.end()) {
        // A shop that is not open: it closed.
        m[8] = 3;
        PutZoneInt(m, 612, nOwner);
        Log(c, "visit of %d refused: no open shop", nOwner);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM__PRIVATESHOPCONNECT");
    }
    m[8] = 0;
    for (int i = 0; i < kSaleEntries; ++i) {
        const PrivateShopEntry& e = it->second.entries[i];
        // Index and price are written for empty cells too; only the item block below is left out
        // for them.
        PutZoneInt(m, 12 + 4 * static_cast<size_t>(i), i);
        PutZoneInt(m, 132 + 4 * static_cast<size_t>(i), static_cast<int32_t>(e.dwPrice));
        if (e.nSerial == 0)
            continue;
        CZoneItems::Place place;
        // The shop stores serials, not items, so an item that has left the owner since the opening
        // is passed over here.
        if (!m_ZoneItems.Find(nOwner, e.nSerial, place))
            continue;
        PackedItem item = *place.pItem;
        // The change is made on a copy: the visitor needs the sale cell as position, while the
        // owner's record must keep the inventory position.
        item.byPosition = static_cast<uint8_t>(i);
        std::memcpy(m.data() + 252 + 12 * static_cast<size_t>(i), &item, sizeof(item));
    }
    PutZoneInt(m, 612, nOwner);
    // Keyed by visitor, so a character visits one shop at a time and a new visit replaces the
    // last.
    m_ShopVisits[CharacterOf(c)] = nOwner;
    Log(c, "visits the private shop of %d", nOwner);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM__PRIVATESHOPCONNECT");
}

// Sells one entry of the visited shop in a fixed order: take the buyer's money, place the item
// with him, and only then remove it from the owner and pay him. Each refusal leaves money and
// items as they were and is only logged.
bool CTestServer::BuyFromPrivateShop(Connection& c, int32_t nSerial) {
    const int32_t buyer = CharacterOf(c);
    const auto visit = m_ShopVisits.find(buyer);
    // The shop comes from the recorded visit, not from the message. No visit, or a shop closed
    // since, leads to the end iterator and to the refusal below.
    const auto shop = visit != m_ShopVisits.end() ? m_PrivateShops.find(visit->second) : m_PrivateShops.end();
    PrivateShopEntry* entry = nullptr;
    if (shop != m_PrivateShops.end())
        for (PrivateShopEntry& e : shop->second.entries)
            if (e.nSerial != 0 && e.nSerial == nSerial)
                entry = &e;
    if (entry == nullptr) {
        Log(c, "CM_437 buy of serial %d refused: not on sale", nSerial);
        return true;
    }
    const int32_t owner = shop->first;
    CZoneItems::Place place;
    PackedItem placed = {}, gone = {};
    // Find stands first so that no money is taken for an item the owner no longer has.
    if (!m_ZoneItems.Find(owner, nSerial, place) || !m_ZoneItems.Spend(buyer, entry->dwPrice)) {
        Log(c, "CM_437 buy of serial %d refused: money short or item gone", nSerial);
        return true;
    }
    if (!m_ZoneItems.Put(buyer, *place.pItem, kClientInventoryPositions, placed)) {
        // The price was already spent, so a full inventory pays it back.
        m_ZoneItems.Earn(buyer, entry->dwPrice);
        Log(c, "CM_437 buy of serial %d refused: no free inventory place", nSerial);
        return true;
    }
    // The removal comes after Put, which still reads the item through place.pItem. It also fills
    // gone, from which the messages below take code and serial.
    m_ZoneItems.Gone(owner, nSerial, gone);
    m_ZoneItems.Earn(owner, entry->dwPrice);
    // The price is logged before the entry is cleared, which would wipe it.
    Log(c, "buys item %d serial %d from %d for %u; money %u, the seller's %u", placed.nItemCode, nSerial,
        owner, entry->dwPrice, m_ZoneItems.MoneyOf(buyer), m_ZoneItems.MoneyOf(owner));
    *entry = PrivateShopEntry{};

    std::vector<uint8_t> got = ReceivedItemMessage(placed);
    if (!Send(c, got.data(), static_cast<int>(got.size()), "SM_288"))
        return false;
    // The sold entry leaves every visitor's view and the owner's list.
    std::vector<uint8_t> sold = ZoneMessage(437, 616);
    std::memcpy(sold.data() + 252, &gone, sizeof(gone));
    PutZoneInt(sold, 612, owner);
    sold[8] = 1;
    // The buyer's own visit still stands, so he is told here as well.
    for (const auto& [visitor, visited] : m_ShopVisits)
        if (visited == owner)
            if (Connection* v = ZoneConnectionOf(visitor)) {
                std::vector<uint8_t> copy = sold;
                Send(*v, copy.data(), static_cast<int>(copy.size()), "SM__PRIVATESHOPCONNECT");
            }
    // An owner without a connection has still been paid; only the messages fall away.
    if (Connection* o = ZoneConnectionOf(owner)) {
        std::vector<uint8_t> left = ZoneMessage(285, 16);
        PutZoneInt(left, 8, gone.nItemCode);
        PutZoneInt(left, 12, gone.nSerial);
        Send(*o, left.data(), static_cast<int>(left.size()), "SM_285");
        // As a trade's giver: the item leaves the owner's inventory.
        std::vector<uint8_t> lost = ZoneMessage(404, 20);
        PutZoneInt(lost, 8, gone.nItemCode);
        PutZoneInt(lost, 12, gone.nSerial);
        Send(*o, lost.data(), static_cast<int>(lost.size()), "SM_404");
        // The same message serves the owner with byte 8 changed from 1 to 2; the visitors were
        // sent copies made before this.
        sold[8] = 2;
        Send(*o, sold.data(), static_cast<int>(sold.size()), "SM__PRIVATESHOPCONNECT");
    }
    return true;
}

// The value at +12 depends on the kind: the shop owner's id for a visit, the item's serial for a
// purchase. A departure does not use it.
bool CTestServer::PrivateShopConnect(Connection& c, const uint8_t* pMsg) {
    const uint8_t kind = pMsg[8];
    const int32_t value = ShopIntAt(pMsg + 12);
    Log(c, "CM_437 kind %u value %d", kind, value);
    switch (kind) {
    case 0:
        return SendPrivateShopContents(c, value);
    case 1:
        return BuyFromPrivateShop(c, value);
    case 2:
        m_ShopVisits.erase(CharacterOf(c));
        Log(c, "leaves the private shop");
        return true;
    default:
        return true;
    }
}
