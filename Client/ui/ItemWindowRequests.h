#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests that the clicks on the item windows send (inventory, shop,
// warehouse and service grid); unnamed bytes stay zero.
constexpr uint16_t CM_280 = 280;
constexpr uint16_t CM_282 = 282;
constexpr uint16_t CM_299 = 299;
constexpr uint16_t CM_379 = 379;

#pragma pack(push, 1)
struct EquipItemMsg { // CM_282
    MsgHeader header;
    int32_t nItemCode;
    int32_t nSerial;
    uint8_t bySlotGroup;
    uint8_t reserved[3];
};
struct UnequipItemMsg { // CM_280: a worn item into an inventory slot
    MsgHeader header;
    int32_t nItemCode;
    int32_t nTarget;
    int32_t nFit[2];
    int32_t nSerial;
};
struct SellItemMsg { // CM_299
    MsgHeader header;
    int32_t nItemCode;
    uint8_t byZero;
    uint8_t reserved[3];
    int32_t nSerial;
};
struct MoveItemMsg { // CM_379: inside the inventory
    MsgHeader header;
    int32_t nItemCode;
    int32_t nSerial;
    int32_t nTarget;
    int32_t nFit[2];
};
struct WarehouseItemMsg { // CM_413: an item into, out of or inside the warehouse
    MsgHeader header;
    int32_t nItemCode;
    int32_t nSerial;
    uint8_t bySourcePage; // 0 for a deposit
    uint8_t byTargetPage;
    uint8_t byTargetCell; // warehouse cell, or the inventory slot of a withdrawal
    uint8_t byDirection;  // 0 deposit, 1 withdraw, 2 move inside
};
struct ServiceTakeBackMsg { // CM_449 kind 4: an item back from the service grid
    MsgHeader header;
    uint8_t byKind;
    uint8_t byServiceSlot;
    uint8_t byTargetSlot;
    uint8_t reserved;
    int32_t nItemCode;
    int32_t nSerial;
};
#pragma pack(pop)
static_assert(sizeof(EquipItemMsg) == 20 && offsetof(EquipItemMsg, bySlotGroup) == 16);
static_assert(sizeof(UnequipItemMsg) == 28 && offsetof(UnequipItemMsg, nSerial) == 24);
static_assert(sizeof(SellItemMsg) == 20 && offsetof(SellItemMsg, nSerial) == 16);
static_assert(sizeof(MoveItemMsg) == 28 && offsetof(MoveItemMsg, nTarget) == 16);
static_assert(sizeof(WarehouseItemMsg) == 20 && offsetof(WarehouseItemMsg, byDirection) == 19);
static_assert(sizeof(ServiceTakeBackMsg) == 20 && offsetof(ServiceTakeBackMsg, nSerial) == 16);
