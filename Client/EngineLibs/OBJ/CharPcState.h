#pragma once

#include <cstdint>

// The extra record of a player character: the item models of the two held
// items and the sixteen state bytes (byState[0] is state byte 1).
struct CharPcState {
    int32_t nItemModel[2] = {-1, -1}; // -1 none; the first is the first attached model
    uint8_t byState[16] = {};
};
