#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests of the item changes and the item-serial check.
constexpr uint16_t CM_424 = 424;
constexpr uint16_t CM_ITEM_SERIALS = 132;

#pragma pack(push, 1)
struct Cm424Msg { // the answer to the server's value check (SM_423)
    MsgHeader header;
    int32_t nUnique;
    int32_t nA;
    int32_t nB;
};
struct ItemSerialReportMsg { // CM_132 of the item-serial check
    MsgHeader header;
    int32_t nTotal;    // the sum of the repeat counts
    uint8_t byEntries; // repeated pairs + 1
    uint8_t reserved13[7];
    uint8_t byKind; // kItemSerialKind
    uint8_t reserved21[3];

    static constexpr uint8_t kItemSerialKind = 11;
};
#pragma pack(pop)
static_assert(sizeof(Cm424Msg) == 20);
static_assert(sizeof(ItemSerialReportMsg) == 24);
static_assert(offsetof(ItemSerialReportMsg, byEntries) == 12);
static_assert(offsetof(ItemSerialReportMsg, byKind) == 20);
