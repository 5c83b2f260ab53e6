#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests that the interface's utilities and state operations send.
constexpr uint16_t CM_150 = 150;
constexpr uint16_t CM_319 = 319;
constexpr uint16_t CM_326 = 326;
constexpr uint16_t CM_337 = 337;
constexpr uint16_t CM_359 = 359;
constexpr uint16_t CM_439 = 439;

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
#pragma pack(pop)
static_assert(sizeof(Cm150Msg) == 28);
static_assert(sizeof(Cm319Msg) == 16);
static_assert(sizeof(Cm326Msg) == 8);
static_assert(sizeof(Cm337Msg) == 16);
static_assert(offsetof(Cm337Msg, nSerial) == 12);
static_assert(sizeof(Cm359Msg) == 12);
static_assert(sizeof(Cm439Msg) == 28);
static_assert(offsetof(Cm439Msg, bySubCommand) == 20);
static_assert(offsetof(Cm439Msg, nId) == 24);
