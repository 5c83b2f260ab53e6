#pragma once

#include <cstdint>

// One slot of the map's NPC table beside its character object. A slot is
// free when idx and uniq are both -1.
struct NpcInfo {
    int32_t race = -1; // -1 NPC, -2 live item, -3 horse, -4/-5 summoned creatures
    int32_t idx = -1;  // NPC kind (row of the NPC attribute table)
    int32_t uniq = -1; // unique id from the server
    int32_t masterUniq = -1;
    int32_t fromCell = -1;
    int32_t cell = -1;
    int32_t equipItem0 = 0;
    int32_t equipItem1 = 0;
    uint8_t equipLook = 0;
    uint8_t equipState = 0;
    uint8_t state = 0; // display state from the server
    uint8_t effectFlag = 0;
    uint8_t questMark = 0; // 0 none, 1 a quest on offer, 2 one in progress, 3 one ready
    char name[13] = {};
    float hitDelay = 0.0f;
};
