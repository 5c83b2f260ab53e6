/*
 * Gives the byte layouts of the requests sent by the conversation's actions, with the message
 * numbers of some of them. The structs are packed without padding and start with a MsgHeader, so
 * their fields lie exactly where they go out on the wire. A sender zero-initialises a struct,
 * which clears the reserved bytes, fills the named fields and passes the whole struct as bytes.
 * The static asserts at the end stop the build when a change moves a checked field or alters a
 * size.
 */
#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// The requests that the NPC conversation's actions send.
constexpr uint16_t CM_272 = 272;
constexpr uint16_t CM_339 = 339;
constexpr uint16_t CM_356 = 356;
constexpr uint16_t CM_413 = 413;
constexpr uint16_t CM_425 = 425;
constexpr uint16_t CM_426 = 426;

#pragma pack(push, 1)
struct NpcServiceMsg { // CM_272: open an NPC service
    MsgHeader header;
    uint8_t bySubCode;
    uint8_t reserved[3];
    int32_t nFirst;
    int32_t nSecond;
};
struct NpcUseMsg { // CM_319: an item or service use
    MsgHeader header;
    uint32_t dwCode;
    uint32_t dwValue;
};
struct ClassChangeMsg { // 356
    MsgHeader header;
    uint8_t byClass;
    uint8_t reserved[7];
};
struct MapServiceMsg { // 425
    MsgHeader header;
    uint8_t byMap; // the low byte of the loaded map
    uint8_t reserved[3];
};
struct NpcTradeMsg { // 413
    MsgHeader header;
    int32_t nNpcKind;
    int32_t nNpcId;
    uint8_t reserved[3];
    // The last of the 20 bytes, at 8 + 4 + 4 + 3 = 19.
    uint8_t byFour;
};
struct DungeonRequestMsg { // CM_448
    MsgHeader header;
    uint8_t byOperation; // 0, 1, 2 or 4
    uint8_t byDungeon;
    uint8_t reserved[2];
};
struct DungeonItemMsg { // CM_449, dungeon form
    MsgHeader header;
    uint8_t byZero;
    uint8_t byDungeon;
    uint8_t reserved[10];
};
struct DungeonScheduleMsg { // 339
    MsgHeader header;
    uint8_t byDungeon;
    uint8_t reserved[3];
};
struct ItemServiceChoiceMsg { // 426
    MsgHeader header;
    uint8_t byService; // 4 or 5
    uint8_t reserved[7];
    int32_t nChoice; // 0 or 1
    uint8_t reserved2[32];
};
#pragma pack(pop)
// The header accounts for 8 bytes, so bySubCode is at 8, the reserved bytes fill 9 to 11 and
// nFirst starts at 12.
static_assert(sizeof(NpcServiceMsg) == 20 && offsetof(NpcServiceMsg, nFirst) == 12 &&
              offsetof(NpcServiceMsg, nSecond) == 16);
static_assert(sizeof(NpcUseMsg) == 16 && offsetof(NpcUseMsg, dwValue) == 12);
static_assert(sizeof(ClassChangeMsg) == 16 && offsetof(ClassChangeMsg, byClass) == 8);
static_assert(sizeof(MapServiceMsg) == 12);
static_assert(sizeof(NpcTradeMsg) == 20 && offsetof(NpcTradeMsg, nNpcId) == 12 &&
              offsetof(NpcTradeMsg, byFour) == 19);
static_assert(sizeof(DungeonRequestMsg) == 12 && offsetof(DungeonRequestMsg, byDungeon) == 9);
static_assert(sizeof(DungeonItemMsg) == 20 && offsetof(DungeonItemMsg, byDungeon) == 9);
static_assert(sizeof(DungeonScheduleMsg) == 12);
static_assert(sizeof(ItemServiceChoiceMsg) == 52 && offsetof(ItemServiceChoiceMsg, nChoice) == 16);
