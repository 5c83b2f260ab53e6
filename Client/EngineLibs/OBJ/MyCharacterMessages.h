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

constexpr uint16_t CM_ATTACK_NPC = 293;
constexpr uint16_t CM_ATTACK_ITEM = 308;
constexpr uint16_t CM_ATTACK_PC = 344;
constexpr uint16_t CM_RIDE_OWN_HORSE = 354;
constexpr uint16_t CM_MOUNT_REQUEST = 371;
constexpr uint16_t CM_TARGET = 394;

#pragma pack(push, 1)
struct AttackNpcMsg { // 293
    MsgHeader header;
    int32_t nKind;
    int32_t nCell; // target cell index
    int32_t nUnique;
    int32_t nMotion; // the attacker's current motion
};
struct AttackItemMsg { // 308: a live item
    MsgHeader header;
    int32_t nCell;
    int32_t nKind;
    int32_t nUnique;
    int32_t nMotion;
};
struct AttackPcMsg { // 344
    MsgHeader header;
    int32_t nUnique;
    int32_t nCell;
    int32_t nMotion;
};
struct HorseRequestMsg { // 354 and 371
    MsgHeader header;
    int32_t nKind;
    int32_t nUnique;
};
struct TargetMsg { // 394
    MsgHeader header;
    int32_t nKind;
    int32_t nUnique;
};
#pragma pack(pop)
static_assert(sizeof(AttackNpcMsg) == 24 && offsetof(AttackNpcMsg, nMotion) == 20);
static_assert(sizeof(AttackItemMsg) == 24);
static_assert(sizeof(AttackPcMsg) == 20);
static_assert(sizeof(HorseRequestMsg) == 16);
static_assert(sizeof(TargetMsg) == 16);
