#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests the own character sends (bodies after the 8-byte header).
constexpr uint16_t CM_MOVE = 256;
constexpr uint16_t CM_HEAD_TURN = 392;

#pragma pack(push, 1)
struct MoveRequestMsg { // 256
    MsgHeader header;
    int32_t nCell;     // destination cell index (x + z * map width)
    int32_t nWaypoint; // cell index of the next waypoint
};
struct HeadTurnMsg { // 392
    MsgHeader header;
    uint8_t byCode;
    uint8_t reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(MoveRequestMsg) == 16 && offsetof(MoveRequestMsg, nWaypoint) == 12);
static_assert(sizeof(HeadTurnMsg) == 12);
