#pragma once

#include <cstdint>

// The extra record of a player character: the item models of the two held
// items and the sixteen state bytes (byState[0] is state byte 1).
struct CharPcState {
    int32_t nItemModel[2] = {-1, -1}; // -1 none; the first is the first attached model
    int32_t nHoldBone[4] = {};        // bones of attachment slots 0..3
    uint8_t byHeadTurn = 0;           // 1: the head is turned (no cached skinning)
    uint8_t byState[16] = {};
};
