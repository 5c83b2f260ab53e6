/*
 * Turns the login server's packed character data into values the client works with: whole records,
 * single items and the appearance word. The checks below stop the build when the struct and the
 * session's offsets drift apart.
 */
#include "player/CharacterRecord.h"

#include "net/ClientSession.h"

#include <cstring>

// The connection object reads the same records by offset.
static_assert(sizeof(CharacterRecord) == kCharRecordSize);
static_assert(offsetof(CharacterRecord, szName) == kCharRecordName);
static_assert(CharacterRecord::kNameSize == kCharRecordNameSize);
static_assert(offsetof(CharacterRecord, equipment) == kCharRecordEquipment);
static_assert(offsetof(CharacterRecord, inventory) == kCharRecordInventory);
static_assert(offsetof(CharacterRecord, secondList) == kCharRecordSecondList);
static_assert(offsetof(CharacterRecord, thirdList) == kCharRecordThirdList);
static_assert(offsetof(CharacterRecord, byQuest) == kCharRecordQuests);

ItemRecord UnpackItem(const PackedItem& item, bool bInventory) {
    ItemRecord r = {};
    r.nItemCode = item.nItemCode;
    r.nSerial = item.nSerial;
    r.nPosition = item.byPosition;
    if (bInventory && (item.nItemCode == kValueItemA || item.nItemCode == kValueItemB)) {
        int32_t value;
        // Bytes 8..11 are declared as four separate fields, so they are copied together into one
        // int; durability, upgrade level and low nibble stay 0.
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(&item) + 8, sizeof(value));
        r.nNibbleHigh = value;
        return r;
    }
    r.nDurability = item.byAttr0;
    // 0x5A gives 5 here and 10 for the low nibble.
    r.nNibbleHigh = item.byNibbles >> 4;
    r.nUpgradeLevel = item.byAttr1;
    r.nNibbleLow = item.byNibbles & 0x0F;
    return r;
}

CharacterRecord ReadCharacterRecord(const uint8_t* pBytes) {
    CharacterRecord record;
    // No length is checked: pBytes must hold a full record.
    std::memcpy(&record, pBytes, sizeof(record));
    return record;
}

StyleFields SplitStyleWord(uint32_t dwWord) {
    // 0x0C45 gives face 5, hair style 2 and hair colour 3; bits 15 and up are ignored.
    return {static_cast<int>(dwWord & 0x1F), static_cast<int>(dwWord >> 5 & 0x1F),
            static_cast<int>(dwWord >> 10 & 0x1F)};
}
