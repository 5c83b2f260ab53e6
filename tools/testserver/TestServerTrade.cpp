// Trade, warehouse, upgrade and item-result replies: the control lines that
// send each reply form, and the answers to the upgrade (CM_426) and charm
// (CM_435) requests.
#include "ServerSay.h"
#include "TestServer.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kUpgradeMaterials = 6;
// A made charm costs the fee the sample's charm window names (group 137,
// category 31), told as a lost amount (SM_424 kind 100).
constexpr int32_t kCharmFee = 1000;

// The upgrade stones 0x10009F1B..0x10009F22 as bits of the chosen
// materials, and the cost of such a set (at upgrade level 0).
uint8_t UpgradeStoneBit(int32_t nCode) {
    static constexpr uint8_t kBits[8] = {0x40, 0x20, 0x10, 0x08, 0x80, 0x04, 0x02, 0x01};
    return nCode >= 0x10009F1B && nCode <= 0x10009F22 ? kBits[nCode - 0x10009F1B] : 0;
}

uint32_t UpgradeMaskCost(uint8_t mask) {
    switch (mask) {
    case 0x30:
    case 0x40:
    case 0x48:
        return 1000;
    case 0x31:
    case 0x44:
    case 0x49:
        return 2000;
    case 0x42:
    case 0x58:
    case 0xC8:
        return 4000;
    case 0x46:
    case 0x59:
    case 0xC9:
        return 5000;
    case 0x41:
    case 0x45:
    case 0x68:
    case 0x78:
        return 10000;
    case 0x43:
    case 0x69:
        return 50000;
    case 0x47:
    case 0x79:
        return 100000;
    default:
        return 0;
    }
}

int32_t TradeInt(const uint8_t* p, size_t nAt) {
    int32_t v;
    std::memcpy(&v, p + nAt, sizeof(v));
    return v;
}

// Reads up to nMax integers (decimal or 0x) after the verb; the count read,
// -1 when something that is no integer follows.
int ReadInts(const std::string& line, size_t nFrom, long long* pOut, int nMax) {
    const char* p = line.c_str() + nFrom;
    int n = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0' || *p == '\r')
            return n;
        if (n == nMax)
            return -1;
        char* end = nullptr;
        pOut[n] = std::strtoll(p, &end, 0);
        if (end == p)
            return -1;
        ++n;
        p = end;
    }
}

bool IsEmptyEntry(const PackedItem& item) {
    return item.nItemCode == 0 || item.byPosition == PackedItem::kEmptyPosition;
}

} // namespace

bool CTestServer::TradeLine(const std::string& line) {
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    struct Form {
        const char* verb;
        int nMin, nMax; // integers after the verb, the character first
    };
    static constexpr Form kForms[] = {
        {"trade", 3, 7}, {"warehouse", 6, 9}, {"upgrade", 4, 4}, {"upgraded", 4, 4}, {"itemresult", 6, 6},
    };
    const Form* form = nullptr;
    for (const Form& f : kForms)
        if (verb == f.verb)
            form = &f;
    if (form == nullptr)
        return false;
    long long v[9] = {};
    const int n = space == std::string::npos ? 0 : ReadInts(line, space, v, form->nMax);
    if (n < form->nMin) {
        Say("refused: " + verb + " line \"" + line + "\" is not of its form");
        return true;
    }
    Connection* c = ZoneConnectionOf(static_cast<int32_t>(v[0]));
    if (c == nullptr) {
        Say("refused: " + verb + ": character " + std::to_string(v[0]) + " is not in the zone");
        return true;
    }
    const auto i32 = [&](int k) { return static_cast<int32_t>(v[k]); };
    const auto u8 = [&](int k) { return static_cast<uint8_t>(v[k]); };
    std::vector<uint8_t> m;
    const char* name = "";
    if (verb == "trade") {
        // trade CHARACTER OP ABOUT [SERIAL CODE VALUES BYTE28]
        m = ZoneMessage(271, 32);
        m[8] = u8(1);
        PutZoneInt(m, 12, i32(2));
        PutZoneInt(m, 16, i32(3));
        PutZoneInt(m, 20, i32(4));
        PutZoneInt(m, 24, i32(5));
        m[28] = u8(6);
        name = "SM_271";
    } else if (verb == "warehouse") {
        // warehouse CHARACTER RESULT CODE SERIAL PAGE CELL [DURABILITY UPGRADE NIBBLES]
        m = ZoneMessage(413, 24);
        m[23] = u8(1);
        PutZoneInt(m, 8, i32(2));
        PutZoneInt(m, 16, i32(3));
        m[21] = u8(4);
        m[22] = u8(5);
        m[12] = u8(6);
        m[13] = u8(7);
        m[14] = u8(8);
        name = "SM_413";
    } else if (verb == "upgrade") {
        // upgrade CHARACTER RESULT SUB AMOUNT: a plain result.
        m = ZoneMessage(426, 20);
        m[16] = u8(1);
        m[17] = u8(2);
        m[18] = u8(3);
        name = "SM_426";
    } else if (verb == "upgraded") {
        // upgraded CHARACTER SERIAL CODE VALUE: a named item.
        m = ZoneMessage(426, 20);
        PutZoneInt(m, 8, i32(1));
        PutZoneInt(m, 12, i32(2));
        PutZoneInt(m, 16, i32(3));
        name = "SM_426";
    } else {
        // itemresult CHARACTER SUB CODE SERIAL COUNT PACKED
        m = ZoneMessage(288, 28);
        m[16] = u8(1);
        PutZoneInt(m, 8, i32(2));
        PutZoneInt(m, 12, i32(3));
        PutZoneInt(m, 20, i32(4));
        PutZoneInt(m, 24, i32(5));
        name = "SM_288";
    }
    Log(*c, "%s line sends %s", verb.c_str(), name);
    Send(*c, m.data(), static_cast<int>(m.size()), name);
    return true;
}

bool CTestServer::AnswerUpgrade(Connection& c, const uint8_t* pMsg) {
    const int32_t character = CharacterOf(c);
    const int32_t code = TradeInt(pMsg, 12);
    const int32_t serial = TradeInt(pMsg, 16);
    CZoneItems::Place target;
    if (!m_ZoneItems.Find(character, serial, target) || target.pItem->nItemCode != code) {
        Log(c, "CM_426 refused: character %d owns no item %d of code %d", character, serial, code);
        std::vector<uint8_t> m = ZoneMessage(426, 20);
        m[16] = 2;
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_426");
    }
    // The materials leave their inventory cells, each with the lost-item
    // answer (they are not held); the stones among them give the cost.
    const uint8_t level = target.pItem->byAttr1;
    uint8_t mask = 0;
    for (int i = 0; i < kUpgradeMaterials; ++i) {
        const int32_t material = TradeInt(pMsg, 28 + 4 * static_cast<size_t>(i));
        PackedItem item = {};
        if (material == 0 || material == serial || !m_ZoneItems.Gone(character, material, item))
            continue;
        mask |= UpgradeStoneBit(item.nItemCode);
        std::vector<uint8_t> gone = ZoneMessage(404, 20);
        PutZoneInt(gone, 8, item.nItemCode);
        PutZoneInt(gone, 12, item.nSerial);
        if (!Send(c, gone.data(), static_cast<int>(gone.size()), "SM_404"))
            return false;
    }
    // The upgrade costs what the window shows beside the chosen materials,
    // whatever comes of it.
    const uint32_t cost = UpgradeMaskCost(mask) * (level + 1u);
    Log(c, "CM_426 costs %u", cost);
    if (!ChargeMoney(c, cost))
        return false;
    // The rule, counted per connection from 0: every fourth request
    // succeeds (the new level in byte 17), the others fail with sub-codes
    // 1, 2 and 3 in turn (3: one level lost).
    const int turn = m_UpgradeTurns[IdOf(c)]++ % 4;
    std::vector<uint8_t> m = ZoneMessage(426, 20);
    if (turn == 0) {
        PackedItem& item = *target.pItem;
        item.byAttr1 = static_cast<uint8_t>(std::min(item.byAttr1 + 1, 255));
        PutZoneInt(m, 8, serial);
        PutZoneInt(m, 12, code);
        m[17] = item.byAttr1;
        Log(c, "CM_426 kind %u: item %d rises to level %u", pMsg[8], serial, item.byAttr1);
    } else {
        m[16] = 1;
        m[17] = static_cast<uint8_t>(turn);
        PackedItem& item = *target.pItem;
        if (turn == 2) {
            item.byAttr1 = 0;
        } else if (turn == 3) {
            m[18] = 1;
            item.byAttr1 = item.byAttr1 > 0 ? static_cast<uint8_t>(item.byAttr1 - 1) : 0;
        }
        Log(c, "CM_426 kind %u: item %d fails with sub-code %d", pMsg[8], serial, turn);
    }
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_426");
}

bool CTestServer::AnswerCharm(Connection& c, const uint8_t* pMsg) {
    const int32_t character = CharacterOf(c);
    const int32_t product = TradeInt(pMsg, 8);
    // Alternately made (sub-type 2) and refused (sub-type 3 with the result
    // codes 201..205 in turn).
    const int turn = m_CharmTurns[IdOf(c)]++;
    std::vector<uint8_t> m = ZoneMessage(288, 28);
    if (turn % 2 == 1) {
        m[16] = 3;
        PutZoneInt(m, 8, 201 + (turn / 2) % 5);
        Log(c, "CM_435 product %d refused with %d", product, 201 + (turn / 2) % 5);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_288");
    }
    const TestCharacter* owner = nullptr;
    if (m_Accounts.FindByCharacter(character, &owner) == nullptr || owner == nullptr)
        return true;
    // The materials go (the lost-item answer: they stay in their inventory
    // cells, not held); the product takes the first free inventory position.
    for (int i = 0; i < 10; ++i) {
        const int32_t material = TradeInt(pMsg, 52 + 4 * static_cast<size_t>(i));
        PackedItem item = {};
        if (material != 0 && m_ZoneItems.Gone(character, material, item)) {
            std::vector<uint8_t> gone = ZoneMessage(404, 20);
            PutZoneInt(gone, 8, item.nItemCode);
            PutZoneInt(gone, 12, item.nSerial);
            if (!Send(c, gone.data(), static_cast<int>(gone.size()), "SM_404"))
                return false;
        }
    }
    CZoneItems::Character& items = m_ZoneItems.Of(*owner);
    bool used[CharacterRecord::kInventory] = {};
    PackedItem* entry = nullptr;
    for (PackedItem& item : items.inventory) {
        if (!IsEmptyEntry(item) && item.byPosition < CharacterRecord::kInventory)
            used[item.byPosition] = true;
        else if (IsEmptyEntry(item) && entry == nullptr)
            entry = &item;
    }
    const auto free = std::find(std::begin(used), std::begin(used) + kClientInventoryPositions, false);
    if (entry == nullptr || free == std::begin(used) + kClientInventoryPositions) {
        Log(c, "CM_435 product %d: no free inventory place", product);
        m[16] = 3;
        PutZoneInt(m, 8, 204);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_288");
    }
    const uint8_t position = static_cast<uint8_t>(free - std::begin(used));
    *entry = {m_ZoneItems.NewSerial(), product, 100, 0, 0, position};
    m[16] = 2;
    PutZoneInt(m, 8, product);
    PutZoneInt(m, 12, entry->nSerial);
    PutZoneInt(m, 20, position);
    m[24] = entry->byAttr0;
    // The maker's fee (what the sample's charm window asks) goes first, as a
    // lost amount, then the made charm.
    Log(c, "CM_435 fee %d", kCharmFee);
    if (!ChargeMoney(c, kCharmFee))
        return false;
    Log(c, "CM_435 makes item %d serial %d at position %u", product, entry->nSerial, position);
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_288");
}
