#pragma once

#include "ui/windows/ItemSlot.h"

#include <cstddef>
#include <cstdint>

// An item as a character record carries it (12 bytes).
#pragma pack(push, 1)
struct PackedItem {
    int32_t nSerial;
    int32_t nItemCode;
    uint8_t byAttr0;    // becomes the durability (r3)
    uint8_t byAttr1;    // second attribute; the upgrade level of a visible part (r5)
    uint8_t byNibbles;  // high nibble r4, low nibble r6
    uint8_t byPosition; // place in its container; kEmptyPosition none

    static constexpr uint8_t kEmptyPosition = 0xFF;
};
#pragma pack(pop)
static_assert(sizeof(PackedItem) == 12);
static_assert(offsetof(PackedItem, nItemCode) == 4);
static_assert(offsetof(PackedItem, byPosition) == 11);

// A learned skill as a character record carries it (8 bytes).
#pragma pack(push, 1)
struct StoredSkill {
    int32_t nCode; // -1 empty
    uint8_t byLevel;
    uint8_t byGap[3];
};
#pragma pack(pop)
static_assert(sizeof(StoredSkill) == 8);

// One character of the account as the login server sends it (2648 bytes,
// little-endian). The gaps are not read by the client.
#pragma pack(push, 1)
struct CharacterRecord {
    static constexpr int kNameSize = 12;
    static constexpr int kEquipment = 10;
    static constexpr int kInventory = 145;
    static constexpr int kSecondList = 8;
    static constexpr int kThirdList = 8;
    static constexpr int kQuests = 3;
    static constexpr int kQuestSize = 12;
    static constexpr int kLearnedSkills = 40;

    int32_t nUnique;
    char szName[kNameSize]; // code page 949, zero-padded; may fill all 12 bytes
    uint16_t wLevel;
    uint16_t wStatus0;
    uint8_t byGap20[4];
    uint32_t dwCounterLow; // a 64-bit value, low word first
    uint32_t dwCounterHigh;
    uint8_t byJob;
    uint8_t byGender; // 0 or 1
    uint8_t byClassStep;
    uint8_t byGap35;
    int32_t nStatus1;
    int32_t nGuild; // -1 none
    uint8_t byGap44[4];
    uint16_t wStatus[7];
    uint8_t byLevel;
    uint8_t byGap63[17];
    int32_t nPosition; // map number * 10,000,000 + cell
    uint8_t byGap84[64];
    PackedItem equipment[kEquipment]; // the first six are the visible parts
    PackedItem inventory[kInventory];
    PackedItem secondList[kSecondList];
    PackedItem thirdList[kThirdList]; // overlay items
    StoredSkill learnedSkills[kLearnedSkills];
    uint8_t byBooster[2][2]; // kind, used amount
    uint32_t dwAppearance;   // face bits 0..4, hair style 5..9, hair colour 10..14
    uint8_t byGap2528[12];
    uint16_t wGauge2; // start value of the second status gauge
    uint8_t byGap2542[58];
    int32_t nValue2600;
    uint8_t byGap2604[2];
    uint8_t byQuest[kQuests][kQuestSize]; // a first byte 0 is an empty state
    uint8_t byQuestTracker;
    uint8_t byGap2643[5];
};
#pragma pack(pop)
static_assert(sizeof(CharacterRecord) == 2648);
static_assert(offsetof(CharacterRecord, szName) == 4);
static_assert(offsetof(CharacterRecord, wLevel) == 16);
static_assert(offsetof(CharacterRecord, dwCounterLow) == 24);
static_assert(offsetof(CharacterRecord, byJob) == 32);
static_assert(offsetof(CharacterRecord, nStatus1) == 36);
static_assert(offsetof(CharacterRecord, nGuild) == 40);
static_assert(offsetof(CharacterRecord, wStatus) == 48);
static_assert(offsetof(CharacterRecord, byLevel) == 62);
static_assert(offsetof(CharacterRecord, nPosition) == 80);
static_assert(offsetof(CharacterRecord, equipment) == 148);
static_assert(offsetof(CharacterRecord, inventory) == 268);
static_assert(offsetof(CharacterRecord, secondList) == 2008);
static_assert(offsetof(CharacterRecord, thirdList) == 2104);
// Where the learned skills sit in the record. An assumption: no record layout
// names them; the test server writes them there.
constexpr size_t kLearnedSkillsAt = 2200;
static_assert(offsetof(CharacterRecord, learnedSkills) == kLearnedSkillsAt);
static_assert(offsetof(CharacterRecord, byBooster) == 2520);
static_assert(offsetof(CharacterRecord, dwAppearance) == 2524);
static_assert(offsetof(CharacterRecord, wGauge2) == 2540);
static_assert(offsetof(CharacterRecord, nValue2600) == 2600);
static_assert(offsetof(CharacterRecord, byQuest) == 2606);
static_assert(offsetof(CharacterRecord, byQuestTracker) == 2642);

// The item of a packed entry. The two inventory codes that keep a 32-bit value
// (kValueItemA, kValueItemB) take the int at bytes 8..11 as r4 instead of the
// attributes when bInventory is set.
ItemRecord UnpackItem(const PackedItem& item, bool bInventory);

// A record from its wire bytes (kCharRecordSize of them).
CharacterRecord ReadCharacterRecord(const uint8_t* pBytes);

// The appearance word's three fields.
struct StyleFields {
    int nFace;
    int nHairStyle;
    int nHairColour;
};
StyleFields SplitStyleWord(uint32_t dwWord);

constexpr int32_t kValueItemA = 0x10009F23;
constexpr int32_t kValueItemB = 0x10009F27;
