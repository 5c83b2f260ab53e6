#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "wire records are read in place");

// The first 8 bytes of every message in both directions (little-endian).
#pragma pack(push, 1)
struct MsgHeader {
    uint16_t wType;     // login messages 128-141, zone messages 257-479
    uint16_t wReserved; // always 0 from the client
    uint32_t dwSeq;     // running count of the sender
};
#pragma pack(pop)
static_assert(sizeof(MsgHeader) == 8);
static_assert(offsetof(MsgHeader, wReserved) == 2);
static_assert(offsetof(MsgHeader, dwSeq) == 4);
