#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests of the party, friend, invitation and player-action windows.
constexpr uint16_t CM_322 = 322;
constexpr uint16_t CM_324 = 324;
constexpr uint16_t CM_440 = 440;
constexpr uint16_t CM_458 = 458;
constexpr uint16_t CM_478 = 478;

#pragma pack(push, 1)
struct UniteRequestMsg { // CM_322: ask a player to unite
    MsgHeader header;
    int32_t nUnique;
};
struct UniteAnswerMsg { // CM_324: answer a unite request
    MsgHeader header;
    uint8_t byAccept; // 1 accept, 0 refuse
    uint8_t reserved[3];
    int32_t nInviter;
};
struct MemberWhereMsg { // CM_440: where a guild member is
    MsgHeader header;
    int32_t nUnique;
};
struct FriendListMsg { // CM_458: the friend list changed
    MsgHeader header;
    int32_t nOperation; // 0 add, 1 delete
    char szName[12];
};
struct NameRequestMsg { // CM_478: a request about a name
    MsgHeader header;
    int32_t nZero;
    char szName[12];
};
#pragma pack(pop)
static_assert(sizeof(UniteRequestMsg) == 12 && offsetof(UniteRequestMsg, nUnique) == 8);
static_assert(sizeof(UniteAnswerMsg) == 16 && offsetof(UniteAnswerMsg, nInviter) == 12);
static_assert(sizeof(MemberWhereMsg) == 12);
static_assert(sizeof(FriendListMsg) == 24 && offsetof(FriendListMsg, szName) == 12);
static_assert(sizeof(NameRequestMsg) == 24 && offsetof(NameRequestMsg, szName) == 12);
