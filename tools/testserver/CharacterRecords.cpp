#include "CharacterRecords.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kMap = 1;
constexpr int32_t kSwordModelCode = 0x01010001;
constexpr int32_t kShieldModelCode = 0x01011001;
// A bow held in the second hand (type 1, sub-type 2): it shoots only with ammunition.
constexpr int32_t kBowModelCode = 0x01011201;
constexpr int32_t kAmmunitionCode = 0x10003401;
constexpr int32_t kFamily1Consumable = 0x10009D00;
constexpr int32_t kFamily2Consumable = 0x10009D04;
// An open cell of sample map 1 (32 blocks, 64 cells a row): x 20, z 24.
constexpr int32_t kCell = 24 * 64 + 20;

// Consumable kind 2 of the use-by-kind request.
constexpr int32_t kRecoveryBooster = 0x10009D09;
constexpr int32_t kUsableScroll = 0x100D9F19;  // category 13: its uses are its durability
constexpr int32_t kQuestLetter = 0x10003E03;   // the letter to NPC kind 1
constexpr int32_t kCharmMaterial = 0x10009E0F; // what the charm maker (NPC kind 137) takes
constexpr int32_t kShopLicence = 0x10009F24;   // its use sets up the own private shop
constexpr int32_t kUpgradeItem = 0x10006200;   // steel gloves: the upgrade window's item
constexpr int32_t kShiningStone = 0x10009F1B;  // the upgrade material of its first recipe
constexpr int32_t kWornHelmet = 0x10014101;    // repair: cost level 20
constexpr int32_t kWornAxe = 0x10011101;       // repair: cost level 100

PackedItem Item(int32_t serial, int32_t code, uint8_t attr0, uint8_t attr1, uint8_t nibbles,
                uint8_t position) {
    return {serial, code, attr0, attr1, nibbles, position};
}

void Empty(PackedItem* list, int n) {
    for (int i = 0; i < n; ++i)
        list[i] = Item(0, 0, 0, 0, 0, PackedItem::kEmptyPosition);
}

} // namespace

uint32_t StartMoney(int nLevel) {
    return static_cast<uint32_t>(1000 * nLevel);
}

int64_t StartProgress(int nLevel) {
    return 100LL * nLevel;
}

uint16_t Sm318StatusValue(int k, int nLevel) {
    return static_cast<uint16_t>(10 + k + nLevel);
}

uint16_t StartStatusValue(int i, int nLevel) {
    static constexpr int kMessageIndex[7] = {0, 1, 3, 2, 4, 5, 6};
    return Sm318StatusValue(kMessageIndex[i < 0 || i > 6 ? 0 : i], nLevel);
}

CharacterRecord BuildCharacterRecord(const TestCharacter& c) {
    CharacterRecord r;
    std::memset(&r, 0, sizeof(r));
    r.nUnique = c.nId;
    std::memcpy(r.szName, c.strName.data(), std::min<size_t>(c.strName.size(), sizeof(r.szName)));
    r.wLevel = static_cast<uint16_t>(c.nLevel);
    r.byLevel = static_cast<uint8_t>(c.nLevel);
    r.byJob = static_cast<uint8_t>(c.nJob);
    r.byGender = static_cast<uint8_t>(c.nBody);
    r.byClassStep = c.nLevel >= 20 ? 1 : 0;
    r.nGuild = c.nGuild;
    r.dwAppearance = c.dwStyle & 0x7FFF;
    r.nPosition = kMap * 10000000 + kCell;
    const uint64_t progress = static_cast<uint64_t>(StartProgress(c.nLevel));
    r.dwCounterLow = static_cast<uint32_t>(progress);
    r.dwCounterHigh = static_cast<uint32_t>(progress >> 32);
    r.nStatus1 = static_cast<int32_t>(StartMoney(c.nLevel));
    for (int i = 0; i < 7; ++i)
        r.wStatus[i] = StartStatusValue(i, c.nLevel);

    // Serials are the character's id * 100 + a running number.
    int32_t serial = c.nId * 100;
    Empty(r.equipment, CharacterRecord::kEquipment);
    for (int part = 0; part < 6; ++part)
        r.equipment[part] = Item(++serial, 1000 + 100 * part + c.nJob, 100, static_cast<uint8_t>(part % 4),
                                 0x10, static_cast<uint8_t>(part));
    // The sword and the shield in the hand slots, by the codes that find the
    // sample's item models 3000 and 3010 (kind 1, class 1, number 1; type 0
    // a weapon, type 1 an off-hand item).
    r.equipment[6] = Item(++serial, kSwordModelCode, 90, 2, 0x21, 6);
    r.equipment[7] = Item(++serial, kShieldModelCode, 80, 0, 0, 7);
    // An archer's bow (the sample's item model 3021: kind 1, class 1, type 1,
    // sub-type 2) in the second hand with the first hand empty, and its
    // ammunition (model 3040: type 3, sub-type 4, grade 1).
    if (c.bArcher) {
        r.equipment[6] = Item(0, 0, 0, 0, 0, PackedItem::kEmptyPosition);
        r.equipment[7] = Item(++serial, kBowModelCode, 90, 0, 0, 7);
        r.equipment[8] = Item(++serial, kAmmunitionCode, 10, 0, 0, 8);
    }
    if (c.nHeldSwordSerial != 0)
        r.equipment[2] = Item(c.nHeldSwordSerial, kSwordModelCode, 90, 0, 0, 2);

    Empty(r.inventory, CharacterRecord::kInventory);
    r.inventory[0] = Item(++serial, 3010, 80, 0, 0, 1);
    r.inventory[3] = Item(++serial, 3020, 70, 1, 0x30, 3);
    // A value item: the int at bytes 8..11 is its value.
    PackedItem value = Item(++serial, kValueItemA, 0, 0, 0, 0);
    const int32_t amount = 1500;
    std::memcpy(reinterpret_cast<uint8_t*>(&value) + 8, &amount, sizeof(amount));
    r.inventory[10] = value;
    for (int i = 0; i < c.nPotions && i < 5; ++i)
        r.inventory[20 + i] = Item(++serial, kRecoveryBooster, 100, 0, 0, static_cast<uint8_t>(20 + i));

    // A character with a booster line also carries a consumable of each
    // family: kind 0 (booster slot 0) at position 20, kind 4 (slot 1) at 21.
    if (c.bBoosterLine) {
        r.inventory[20] = Item(++serial, kFamily1Consumable, 0, 0, 0, 20);
        r.inventory[21] = Item(++serial, kFamily2Consumable, 0, 0, 0, 21);
    }

    Empty(r.secondList, CharacterRecord::kSecondList);
    r.secondList[2] = Item(++serial, 1200 + c.nJob, 100, 0, 0, 2);
    Empty(r.thirdList, CharacterRecord::kThirdList);
    r.thirdList[0] = Item(++serial, 1000 + c.nJob, 100, 0, 0, 0);

    // Numbered after the lists so that the other serials stay.
    if (c.bScroll)
        r.inventory[30] = Item(++serial, kUsableScroll, 10, 0, 0, 30);
    if (c.bLetter)
        r.inventory[31] = Item(++serial, kQuestLetter, 0, 0, 0, 31);
    if (c.bCharmMaterials)
        for (uint8_t position : {32, 33, 34})
            r.inventory[position] = Item(++serial, kCharmMaterial, 0, 0, 0, position);
    if (c.bShopLicence) {
        r.inventory[7] = Item(++serial, kShopLicence, 0, 0, 0, 7);
        r.inventory[5] = Item(++serial, 3010, 60, 0, 0, 5);
    }
    if (c.bUpgradeItems) {
        r.inventory[35] = Item(++serial, kUpgradeItem, 100, 0, 0, 35);
        r.inventory[36] = Item(++serial, kShiningStone, 0, 0, 0, 36);
    }
    if (c.bRepairItems) {
        r.inventory[37] = Item(++serial, kWornHelmet, 5, 0, 0, 37);
        r.inventory[38] = Item(++serial, kWornAxe, 10, 0, 0, 38);
    }
    std::memcpy(r.byBooster, c.byBooster, sizeof(r.byBooster));
    for (StoredSkill& s : r.learnedSkills)
        s.nCode = -1;
    for (size_t i = 0; i < c.skills.size() && i < CharacterRecord::kLearnedSkills; ++i)
        r.learnedSkills[i] = {c.skills[i].first, c.skills[i].second, {}};
    return r;
}
