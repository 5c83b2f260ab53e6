#include "TestServer.h"

#include "ZoneMessage.h"

#include <cstdio>

bool CTestServer::ItemLine(const std::string& line) {
    char verb[16] = {};
    int character = 0, serial = 0, third = 0;
    char rest = 0;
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
