#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests that the interface's utilities and state operations send.
constexpr uint16_t CM_150 = 150;
constexpr uint16_t CM_284 = 284;
constexpr uint16_t CM_290 = 290;
constexpr uint16_t CM_314 = 314;
constexpr uint16_t CM_319 = 319;
constexpr uint16_t CM_326 = 326;
constexpr uint16_t CM_337 = 337;
constexpr uint16_t CM_352 = 352;
constexpr uint16_t CM_359 = 359;
constexpr uint16_t CM_421 = 421;
constexpr uint16_t CM_435 = 435;
constexpr uint16_t CM_439 = 439;
constexpr uint16_t CM_448 = 448;
constexpr uint16_t CM_GIVE_ITEM = 423;

#pragma pack(push, 1)
struct Cm150Msg { // a 16-character text
    MsgHeader header;
    char szText[17];
    uint8_t reserved[3];
};
struct Cm319Msg { // use the book item of a skill
    MsgHeader header;
    int32_t nUseKind;
    int32_t nZero;
};
struct Cm314Msg { // stat points given to the four stats
    MsgHeader header;
    uint16_t wPoints[4];
};
struct Cm421Msg { // learn or raise a skill
    MsgHeader header;
    int32_t nSkillCode;
};
struct Cm326Msg { // the unite ends
    MsgHeader header;
};
struct Cm337Msg { // the choose-an-item service
    MsgHeader header;
    uint8_t byZero;
    uint8_t reserved[3];
    int32_t nSerial; // -1 all
};
struct Cm359Msg { // the NPC request 359
    MsgHeader header;
    uint8_t byChoice;
    uint8_t reserved[3];
};
struct Cm439Msg { // a request by name
    MsgHeader header;
    char szName[12];
    uint8_t bySubCommand; // 10 friend request by name, 20 the purpose-6 request
    uint8_t reserved[3];
    int32_t nId;
};
struct Cm284Msg { // destroy an item
    MsgHeader header;
    int32_t nItemCode;
    int32_t nSerial;
    uint8_t byZero;
    uint8_t reserved[3];
};
struct Cm352Msg { // a guild request
    MsgHeader header;
    uint8_t bySubCommand; // 2 expel, 5 leave
    uint8_t reserved[3];
    int32_t nId;
    char szName[12];
    char szNotice[128];
};
struct Cm435Msg { // make a charm from a material list
    MsgHeader header;
    int32_t nProduct;
    int32_t nItemCodes[10];
    int32_t nSerials[10];
};
struct Cm448Msg { // buy points
    MsgHeader header;
    uint8_t byOperation; // 3
    uint8_t byKind;
    uint8_t byAmount; // 1..100
    uint8_t reserved;
};
// The own private shop opened: the sale list in three columns.
struct PrivateShopOpenMsg { // SM_PRIVATESHOP as sent
    MsgHeader header;
    uint8_t byOpen; // 0 on the first opening
    uint8_t reserved[3];
    int32_t nValueWord;
    int32_t nItemCodes[30];
    char szTitle[35];
    char szMessage[21];
    int32_t nSerials[30];
    int32_t nPrices[30];
};
struct Cm290Msg { // buy from the NPC shop
    MsgHeader header;
    int32_t nItemCode;
    int32_t nCount;  // 1
    int32_t nShopId; // the NPC shop that is open
    int32_t nTarget; // the target inventory cell, 0 for a right-click purchase
    int32_t nFit[2];
};
struct GiveItemMsg { // CM_423: an item handed to another character
    MsgHeader header;
    int32_t nUnique; // the receiver
    int32_t nItemCode;
    int32_t nSerial;
};
#pragma pack(pop)
static_assert(sizeof(Cm290Msg) == 32 && offsetof(Cm290Msg, nShopId) == 16);
static_assert(sizeof(GiveItemMsg) == 20 && offsetof(GiveItemMsg, nSerial) == 16);
static_assert(sizeof(Cm150Msg) == 28);
static_assert(sizeof(Cm314Msg) == 16 && offsetof(Cm314Msg, wPoints) == 8);
static_assert(sizeof(Cm421Msg) == 12);
static_assert(sizeof(Cm284Msg) == 20 && offsetof(Cm284Msg, byZero) == 16);
static_assert(sizeof(Cm352Msg) == 156 && offsetof(Cm352Msg, nId) == 12 && offsetof(Cm352Msg, szNotice) == 28);
static_assert(sizeof(Cm435Msg) == 92 && offsetof(Cm435Msg, nSerials) == 52);
static_assert(sizeof(Cm448Msg) == 12 && offsetof(Cm448Msg, byAmount) == 10);
static_assert(sizeof(PrivateShopOpenMsg) == 432);
static_assert(offsetof(PrivateShopOpenMsg, nItemCodes) == 16 && offsetof(PrivateShopOpenMsg, szTitle) == 136);
static_assert(offsetof(PrivateShopOpenMsg, szMessage) == 171 &&
              offsetof(PrivateShopOpenMsg, nSerials) == 192);
static_assert(offsetof(PrivateShopOpenMsg, nPrices) == 312);
static_assert(sizeof(Cm319Msg) == 16);
static_assert(sizeof(Cm326Msg) == 8);
static_assert(sizeof(Cm337Msg) == 16);
static_assert(offsetof(Cm337Msg, nSerial) == 12);
static_assert(sizeof(Cm359Msg) == 12);
static_assert(sizeof(Cm439Msg) == 28);
static_assert(offsetof(Cm439Msg, bySubCommand) == 20);
static_assert(offsetof(Cm439Msg, nId) == 24);
