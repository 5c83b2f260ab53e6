// The character window's stat points, the skill window's raises and the
// cash shop of a zone connection.
#include "TestServer.h"

#include "CharacterRecords.h"
#include "ZoneMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The goods on sale: four in each of the four categories, each with a
// label number (the client shows short text 300 + the number).
struct Goods {
    int32_t nId;
    int32_t nCategory;
    int32_t nItemCode;
    // Compared with and taken from the connection's balance, and part of the list's stamp.
    int32_t nPrice;
    int32_t nLabel;
};
constexpr Goods kGoods[] = {
    {9001, 1, 0x10024101, 300, 0}, {9002, 1, 0x10024102, 1200, 1}, {9003, 1, 0x10026101, 800, 4},
    {9004, 1, 0x10025101, 450, 2}, {9005, 2, 0x10021101, 400, 1},  {9006, 2, 0x10022101, 900, 3},
    {9007, 2, 0x10021102, 950, 0}, {9008, 2, 0x10023501, 600, 5},  {9009, 3, 0x10029C21, 100, 1},
    {9010, 3, 0x10029D21, 150, 2}, {9011, 3, 0x10029D22, 150, 2},  {9012, 3, 0x10029C22, 120, 4},
    {9013, 4, 0x10029E21, 50, 0},  {9014, 4, 0x10029E22, 2500, 3}, {9015, 4, 0x10029E23, 700, 5},
    {9016, 4, 0x10029E24, 80, 1},
};

// The stamp of the goods list: the sum of the prices, as the client keeps it.
int32_t GoodsStamp() {
    // Adds up to 9450 for the table above. Only prices count, so a change to a label or item code
    // alone leaves the stamp as it was. The sum is unsigned because signed overflow would be
    // undefined.
    uint32_t sum = 0;
    for (const Goods& g : kGoods)
        sum += static_cast<uint32_t>(g.nPrice);
    return static_cast<int32_t>(sum);
}

// The status values' places in SM_318: pow, dex, the fourth and the third
// stat, the free points.
constexpr int kFreePoints = 4;

// Reads the low byte first, whatever the host's byte order: bytes 0x2C 0x01 give 300.
uint16_t ZoneU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

// Builds the state at the first use for a connection and returns the stored one afterwards. The
// reference points into m_BarStates, so it must not be used after SendBarStatus has erased the
// entry.
CTestServer::BarState& CTestServer::BarStateOf(Connection& c) {
    BarState& state = m_BarStates[IdOf(c)];
    if (!state.bMade) {
        const TestCharacter* character = nullptr;
        m_Accounts.FindByCharacter(CharacterOf(c), &character);
        // An unknown character is treated as level 1 and gets no skills.
        const int level = character != nullptr ? character->nLevel : 1;
        for (int i = 0; i < 7; ++i)
            state.wStatus[i] = Sm318StatusValue(i, level);
        if (character != nullptr)
            for (const auto& [code, skillLevel] : character->skills)
                state.skillLevels[code] = skillLevel;
        state.nSkillPoints = kStartSkillPoints;
        state.nBalance = kStartBalance;
        state.bMade = true;
    }
    return state;
}

bool CTestServer::SendBarStatus(Connection& c) {
    // Erasing first forces BarStateOf to build the state anew, so earlier stat raises, skill
    // raises and purchases of this connection are dropped and the points sent are the starting
    // ones.
    m_BarStates.erase(IdOf(c));
    const BarState& state = BarStateOf(c);
    std::vector<uint8_t> points = ZoneMessage(258, 16);
    points[8] = 0;
    PutZoneInt(points, 12, state.nSkillPoints);
    return Send(c, points.data(), static_cast<int>(points.size()), "SM_258");
}

// Types 314 and 421 have their own blocks; whatever else arrives is read as CM_462. A refused
// request is logged and returns true without a reply, while false means that a send failed.
bool CTestServer::HandleBarRequest(Connection& c, int nType, const uint8_t* pMsg) {
    BarState& state = BarStateOf(c);
    if (nType == 314) {
        // The four amounts go to pow, dex, the third and the fourth stat.
        static constexpr int kStatusIndex[4] = {0, 1, 2, 3};
        // An int holds four 16-bit amounts (at most 262140) without wrapping, so large amounts
        // cannot add up to a small total and pass the test below.
        int total = 0;
        uint16_t amounts[4];
        for (int i = 0; i < 4; ++i) {
            amounts[i] = ZoneU16(pMsg + 8 + 2 * i);
            total += amounts[i];
        }
        Log(c, "CM_314 %u %u %u %u", amounts[0], amounts[1], amounts[2], amounts[3]);
        // All or nothing: with 5 free points, 2 0 1 0 is accepted and leaves 2, while 4 0 2 0
        // changes nothing.
        if (total == 0 || total > state.wStatus[kFreePoints]) {
            Log(c, "stat points refused: %d asked, %u free", total, state.wStatus[kFreePoints]);
            return true;
        }
        for (int i = 0; i < 4; ++i)
            state.wStatus[kStatusIndex[i]] =
                static_cast<uint16_t>(state.wStatus[kStatusIndex[i]] + amounts[i]);
        // Cannot go below zero, as the total was checked against the free points above.
        state.wStatus[kFreePoints] = static_cast<uint16_t>(state.wStatus[kFreePoints] - total);
        const TestCharacter* character = nullptr;
        m_Accounts.FindByCharacter(CharacterOf(c), &character);
        const int level = character != nullptr ? character->nLevel : 1;
        std::vector<uint8_t> status = ZoneMessage(318, 64);
        // Seven 16-bit values, low byte first, fill bytes 8 to 21; the free points at index 4 land
        // at 16 and 17.
        for (int i = 0; i < 7; ++i) {
            status[8 + 2 * i] = static_cast<uint8_t>(state.wStatus[i] & 0xFF);
            status[9 + 2 * i] = static_cast<uint8_t>(state.wStatus[i] >> 8);
        }
        // Both values follow from the level alone, not from the points just spent: level 10 gives
        // 100 here and 200 at +44.
        PutZoneInt(status, 36, 50 + 5 * level);
        PutZoneInt(status, 44, 100 + 10 * level);
        return Send(c, status.data(), static_cast<int>(status.size()), "SM_318");
    }

    if (nType == 421) {
        int32_t skill = 0;
        std::memcpy(&skill, pMsg + 8, sizeof(skill));
        Log(c, "CM_421 skill %d", skill);
        if (state.nSkillPoints <= 0) {
            Log(c, "skill raise refused: no points");
            return true;
        }
        // A skill not yet in the map starts at 0, so its first raise gives 1. The limit of 255
        // applies to the value sent in one byte; the stored level goes on counting.
        const int level = std::min(++state.skillLevels[skill], 255);
        --state.nSkillPoints;
        std::vector<uint8_t> raised = ZoneMessage(421, 16);
        PutZoneInt(raised, 8, skill);
        raised[12] = static_cast<uint8_t>(level);
        std::vector<uint8_t> points = ZoneMessage(258, 16);
        points[8] = 0;
        PutZoneInt(points, 12, state.nSkillPoints);
        // The state has already changed at this point, and a failed send does not undo it. The
        // remaining points are sent only after the raise went out.
        return Send(c, raised.data(), static_cast<int>(raised.size()), "SM_421") &&
               Send(c, points.data(), static_cast<int>(points.size()), "SM_258");
    }

    // CM_462.
    int32_t sub = 0, value = 0;
    std::memcpy(&sub, pMsg + 8, sizeof(sub));
    std::memcpy(&value, pMsg + 12, sizeof(value));
    // The name field is 12 bytes and may fill them without a terminator, so the length is bounded.
    // The message must therefore reach 28 bytes.
    const std::string name(reinterpret_cast<const char*>(pMsg + 16),
                           strnlen(reinterpret_cast<const char*>(pMsg + 16), 12));
    Log(c, "CM_462 %d value %d%s%s", sub, value, name.empty() ? "" : " for ", name.c_str());
    std::vector<uint8_t> balance = ZoneMessage(463, 12);
    // Sub-command 1 carries the stamp of the list the client holds: the
    // same list is not sent again.
    if ((sub == 0 || sub == 1) && !(sub == 1 && value == GoodsStamp())) {
        // An entry with id -1 goes ahead of the goods, so a full list is 17 messages. Sub-command
        // 0 gets it whatever the value; sub-command 1 with the value 9450 skips it.
        std::vector<uint8_t> first = ZoneMessage(464, 32);
        PutZoneInt(first, 8, -1);
        if (!Send(c, first.data(), static_cast<int>(first.size()), "SM_464"))
            return false;
        for (const Goods& g : kGoods) {
            std::vector<uint8_t> m = ZoneMessage(464, 32);
            PutZoneInt(m, 8, g.nId);
            PutZoneInt(m, 12, g.nCategory);
            PutZoneInt(m, 16, g.nItemCode);
            PutZoneInt(m, 20, g.nPrice);
            PutZoneInt(m, 24, g.nLabel);
            if (!Send(c, m.data(), static_cast<int>(m.size()), "SM_464"))
                return false;
        }
    }
    // The balance follows in both cases, even when the list was left out.
    if (sub == 0 || sub == 1) {
        PutZoneInt(balance, 8, state.nBalance);
        return Send(c, balance.data(), static_cast<int>(balance.size()), "SM_463");
    }
    if (sub != 2 && sub != 3)
        return true;
    const Goods* goods = nullptr;
    // Leaves goods null when the id is not on sale, which the next test refuses.
    for (const Goods& g : kGoods)
        if (g.nId == value)
            goods = &g;
    // A price equal to the balance is still accepted. Giving (3) needs a name, buying (2) does
    // not.
    if (goods == nullptr || goods->nPrice > state.nBalance || (sub == 3 && name.empty())) {
        Log(c, "purchase of %d refused", value);
        return true;
    }
    // Paid before the replies are built, so SM_463 carries the new balance: goods 9001 at 300
    // lower it by 300.
    state.nBalance -= goods->nPrice;
    Log(c, "goods %d %s, balance %d", value, sub == 2 ? "bought" : "given", state.nBalance);
    std::vector<uint8_t> done = ZoneMessage(462, 16);
    PutZoneInt(done, 8, sub);
    PutZoneInt(done, 12, value);
    PutZoneInt(balance, 8, state.nBalance);
    return Send(c, done.data(), static_cast<int>(done.size()), "SM_462") &&
           Send(c, balance.data(), static_cast<int>(balance.size()), "SM_463");
}
