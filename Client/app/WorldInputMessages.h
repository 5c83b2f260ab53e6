#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests that the world's keys and clicks send.
constexpr uint16_t CM_PICKUP_ITEM = 287;
constexpr uint16_t CM_USE_BY_KIND = 319;
constexpr uint16_t CM_SKILL_REQUEST = 376;
constexpr uint16_t CM_WAREHOUSE_413 = 413;
constexpr uint16_t CM_PRIVATESHOP_437 = 437;

#pragma pack(push, 1)
struct PickUpItemMsg { // 287
    MsgHeader header;
    int32_t nItemCode;
    int32_t nUnique;
    int32_t nCell; // row * map width + column
    int32_t nZero;
};
struct UseByKindMsg { // CM_319: a consumable of a kind
    MsgHeader header;
    int32_t nKind;
    int32_t nValue; // the item's serial
};
struct SkillRequestMsg { // 376
    MsgHeader header;
    uint8_t byZero;
    uint8_t byActive; // the skill is an active skill
    uint8_t reserved[2];
    int32_t nSkill;
    int32_t nKind;   // NPC kind or landing cell, -1 none
    int32_t nUnique; // target, -1 none
};
struct WarehouseMoneyMsg { // 413: money into or out of the warehouse
    MsgHeader header;
    int32_t nDirection; // 0 deposit, 1 withdrawal
    int32_t nAmount;
    uint8_t reserved[3];
    uint8_t byKind; // 3 money
};
struct ServiceAmountMsg { // CM_449 kind 1: the item service's amount
    MsgHeader header;
    uint8_t byKind;
    uint8_t byService;
    uint8_t reserved[2];
    int32_t nAmount;
    uint8_t reserved2[4];
};
struct PrivateShopMsg { // 437
    MsgHeader header;
    uint8_t byKind;
    uint8_t reserved[3];
    int32_t nValue;
    uint8_t reserved2[4];
};
#pragma pack(pop)
static_assert(sizeof(PickUpItemMsg) == 24);
static_assert(sizeof(UseByKindMsg) == 16);
static_assert(sizeof(SkillRequestMsg) == 24 && offsetof(SkillRequestMsg, nSkill) == 12);
static_assert(sizeof(WarehouseMoneyMsg) == 20 && offsetof(WarehouseMoneyMsg, byKind) == 19);
static_assert(sizeof(ServiceAmountMsg) == 20 && offsetof(ServiceAmountMsg, nAmount) == 12);
static_assert(sizeof(PrivateShopMsg) == 20);
