#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests that typed chat commands send.
#pragma pack(push, 1)
// Every operator command and the friend search, told apart by the
// sub-command; bytes a command does not set stay zero.
struct OperatorCommandMsg { // CM_418
    MsgHeader header;
    uint8_t bySubCommand;
    char szName[15]; // at most 14 bytes and the terminator
    int32_t nFirst;  // item code, NPC kind, job index, on/off
    uint8_t byMap;
    uint8_t pad29[3];
    int32_t nX;
    int32_t nY;
    int32_t nSecond; // amount, count, experience
    char szText[64]; // at most 63 bytes and the terminator
};
struct PartyRequestMsg { // CM_332
    MsgHeader header;
    uint8_t byRequest; // 0 create, 1 invite, 5 leave
    uint8_t pad9[3];
    int32_t nUnique;
};
struct GivePointsMsg { // CM_423
    MsgHeader header;
    int32_t nUnique;
    int32_t nConstant; // always 100
    int32_t nAmount;
};
struct NpcSearchMsg { // CM_455
    MsgHeader header;
    int32_t nConstant; // always 1
    int32_t nZero;
    int32_t nKind;
};
#pragma pack(pop)
static_assert(sizeof(OperatorCommandMsg) == 108);
static_assert(offsetof(OperatorCommandMsg, nFirst) == 24 && offsetof(OperatorCommandMsg, byMap) == 28);
static_assert(offsetof(OperatorCommandMsg, nX) == 32 && offsetof(OperatorCommandMsg, nSecond) == 40);
static_assert(offsetof(OperatorCommandMsg, szText) == 44);
static_assert(sizeof(PartyRequestMsg) == 16 && offsetof(PartyRequestMsg, nUnique) == 12);
static_assert(sizeof(GivePointsMsg) == 20);
static_assert(sizeof(NpcSearchMsg) == 20);

constexpr uint16_t CM_332 = 332;
constexpr uint16_t CM_418 = 418;
constexpr uint16_t CM_423 = 423;
constexpr uint16_t CM_455 = 455;
