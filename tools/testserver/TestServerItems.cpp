/*
 * Changes the items and boosters of characters in the zone and tells their clients. Work arrives
 * in two ways: as text lines, which name the character, and as client requests, which act for the
 * character of the connection. Both go through m_ZoneItems first, and a zone message is sent only
 * after the record has accepted the change. The booster paths end in one shared state message; a
 * booster text line sends that message alone and leaves the record as it is.
 */
#include "TestServer.h"

#include "ZoneMessage.h"

#include <cstdio>
#include <cstring>

// False means the line starts with another word and is left to others; a refused or malformed item
// line still counts as handled.
bool CTestServer::ItemLine(const std::string& line) {
    char verb[16] = {};
    int character = 0, serial = 0, third = 0;
    char rest = 0;
    // The last %c makes surplus text count: "itemgone 5 77" gives 3 and "equip 5 77 2" gives 4,
    // but "equip 5 77 2 x" gives 5 and is refused. The width 15 leaves room for the terminator in
    // verb.
    const int n = std::sscanf(line.c_str(), "%15s %d %d %d %c", verb, &character, &serial, &third, &rest);
    const std::string word = verb;
    if (word != "itemgone" && word != "itemworn" && word != "equip")
        return false;
    const auto say = [](const std::string& text) {
        std::printf("testserver: %s\n", text.c_str());
        std::fflush(stdout);
    };
    if (n != (word == "itemgone" ? 3 : 4)) {
        say("refused: item line \"" + line + "\" is not of its form");
        return true;
    }
    Connection* c = ZoneConnectionOf(character);
    if (c == nullptr) {
        say("refused: " + word + ": character " + std::to_string(character) + " is not in the zone");
        return true;
    }
    PackedItem item = {};
    std::vector<uint8_t> m;
    const char* name = "";
    // The conditions of this chain carry out the change themselves. If the one for the given word
    // fails, the others do not match the word, so control reaches the final refusal with m still
    // empty.
    if (word == "itemgone" && m_ZoneItems.Gone(character, serial, item)) {
        m = ZoneMessage(285, 16);
        name = "SM_285";
    } else if (word == "itemworn" && m_ZoneItems.Worn(character, serial, third, item)) {
        m = ZoneMessage(404, 20);
        PutZoneInt(m, 16, third);
        name = "SM_404";
    } else if (int back = 0; word == "equip" && m_ZoneItems.Equip(character, serial, third, item, back)) {
        m = ZoneMessage(283, 28);
        PutZoneInt(m, 8, character);
        PutZoneInt(m, 20, back);
        m[24] = static_cast<uint8_t>(third);
        m[25] = item.byAttr1;
        name = "SM_283";
    } else {
        Log(*c, "refused: %s: character %d owns no item %d%s", word.c_str(), character, serial,
            word == "equip" ? " in the inventory, or the slot is not 0..9" : "");
        return true;
    }
    // SM_283 carries the id first; the other two begin with the item.
    const size_t at = word == "equip" ? 12 : 8;
    PutZoneInt(m, at, item.nItemCode);
    PutZoneInt(m, at + 4, item.nSerial);
    Log(*c, "%s: item %d (code %d) of character %d", word.c_str(), item.nSerial, item.nItemCode, character);
    // A connection that cannot take it is closed by its next receive.
    Send(*c, m.data(), static_cast<int>(m.size()), name);
    return true;
}

bool CTestServer::OwnsItem(Connection& c, int32_t nSerial) {
    CZoneItems::Place place;
    if (m_ZoneItems.Find(CharacterOf(c), nSerial, place))
        return true;
    Log(c, "refused: character %d owns no item %d", CharacterOf(c), nSerial);
    return false;
}

// Code and serial are read before the type is known, so pMsg must be readable up to byte 15 for
// any type passed in.
bool CTestServer::HandleItemRequest(Connection& c, int nType, const uint8_t* pMsg) {
    int32_t code = 0, serial = 0;
    std::memcpy(&code, pMsg + 8, sizeof(code));
    std::memcpy(&serial, pMsg + 12, sizeof(serial));
    switch (nType) {
    case 284: {
        // +8 the code, +12 the serial: an owned item of that code is
        // destroyed (SM_285).
        const int32_t character = CharacterOf(c);
        CZoneItems::Place place;
        PackedItem item = {};
        // The code is compared before Gone removes the item, so a serial with the wrong code
        // destroys nothing.
        if (!m_ZoneItems.Find(character, serial, place) || place.pItem->nItemCode != code ||
            !m_ZoneItems.Gone(character, serial, item)) {
            Log(c, "CM_284 refused: item %d serial %d is not owned", code, serial);
            return true;
        }
        Log(c, "CM_284 destroys item %d serial %d", code, serial);
        std::vector<uint8_t> m = ZoneMessage(285, 16);
        PutZoneInt(m, 8, item.nItemCode);
        PutZoneInt(m, 12, item.nSerial);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_285");
    }
    case 282:
        return EquipBooster(c, code, serial, pMsg[16]);
    case 448:
        Log(c, "CM_448 operation %u kind %u amount %u", pMsg[8], pMsg[9], pMsg[10]);
        return true;
    default:
        return true;
    }
}

// The bytes are two pairs, one for each slot: kind at 2 * slot, spent count at 2 * slot + 1. The
// array reference fixes the size at four, which the copy relies on.
bool CTestServer::SendBoosterState(Connection& c, const uint8_t (&bytes)[4]) {
    std::vector<uint8_t> m = ZoneMessage(385, 12);
    std::memcpy(m.data() + 8, bytes, 4);
    Log(c, "SM_385 kinds %u %u spent %u %u", bytes[0], bytes[2], bytes[1], bytes[3]);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_385");
}

// Groups 2 and 3 stand for booster slots 0 and 1. A refusal is only logged; the client gets no
// message.
bool CTestServer::EquipBooster(Connection& c, int32_t nCode, int32_t nSerial, int nGroup) {
    const int32_t character = CharacterOf(c);
    const int slot = nGroup - 2;
    CZoneItems::Place place;
    PackedItem item = {};
    const int kind = nCode - CZoneItems::kBoosterBase;
    // The ranges are tested here even though AnswerEquip tests them too, because HandleItemRequest
    // passes group and code on unchecked. Gone is last, as it uses the item up.
    if (slot < 0 || slot > 1 || kind < 0 || kind > CZoneItems::kLastBoosterKind ||
        !m_ZoneItems.Find(character, nSerial, place) || place.list != CZoneItems::List::Inventory ||
        place.pItem->nItemCode != nCode || !m_ZoneItems.Gone(character, nSerial, item)) {
        Log(c, "CM_282 refused: item %d serial %d group %d", nCode, nSerial, nGroup);
        return true;
    }
    m_ZoneItems.SetBooster(character, slot, static_cast<uint8_t>(kind), 0);
    Log(c, "CM_282 puts item %d serial %d into booster slot %d", nCode, nSerial, slot);
    std::vector<uint8_t> m = ZoneMessage(283, 28);
    PutZoneInt(m, 8, character);
    PutZoneInt(m, 12, nCode);
    PutZoneInt(m, 16, nSerial);
    // The item has been used up, so there is nothing to put back into the inventory.
    PutZoneInt(m, 20, CZoneItems::kNoPosition);
    if (!Send(c, m.data(), static_cast<int>(m.size()), "SM_283"))
        return false;
    // Kind 3 in slot 1 gives 200, 0, 3, 0; the spent count stays 0, matching what SetBooster was
    // given.
    uint8_t bytes[4] = {200, 0, 200, 0};
    bytes[2 * slot] = static_cast<uint8_t>(kind);
    return SendBoosterState(c, bytes);
}

// The slot indexes the four bytes below, so only 0 and 1 fit.
bool CTestServer::UseBooster(Connection& c, int nSlot) {
    uint8_t kind = 0, spent = 0;
    if (!m_ZoneItems.SpendBooster(CharacterOf(c), nSlot, kind, spent)) {
        Log(c, "CM_319 refused: booster slot %d is empty", nSlot);
        return true;
    }
    uint8_t bytes[4] = {200, 0, 200, 0};
    bytes[2 * nSlot] = kind;
    bytes[2 * nSlot + 1] = spent;
    return SendBoosterState(c, bytes);
}

bool CTestServer::BoosterLine(const std::string& line) {
    int character = 0;
    unsigned v[4] = {};
    char rest = 0;
    if (std::sscanf(line.c_str(), "booster %d %u %u %u %u %c", &character, &v[0], &v[1], &v[2], &v[3],
                    &rest) != 5)
        return false;
    Connection* c = ZoneConnectionOf(character);
    // The values are sent as single bytes; without this test 256 would be cut to 0.
    if (c == nullptr || v[0] > 255 || v[1] > 255 || v[2] > 255 || v[3] > 255) {
        std::printf("testserver: refused: booster line \"%s\"\n", line.c_str());
        std::fflush(stdout);
        return true;
    }
    const uint8_t bytes[4] = {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                              static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3])};
    SendBoosterState(*c, bytes);
    return true;
}
