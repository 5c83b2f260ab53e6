#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

// An item or money lying on the ground, one of the map's 128 slots.
struct DroppedItem {
    plat::Matrix4 matWorld = plat::Matrix4::Identity(); // translation to (fX, fY, fZ)
    plat::Matrix4 matDraw = plat::Matrix4::Identity();  // made for each draw
    int32_t nReserved = 0;
    int32_t nItemCode = 0; // 0 free, 1 money
    int32_t nUnique = 0;
    uint8_t byVanishState = 0;  // 0 lying or sinking, 1 turning into a live item
    uint32_t dwVanishStart = 0; // frame clock when taken, 0 not taken
    int32_t nValue = 0;         // money: the amount; other items: the cell index
    uint32_t dwAppearTime = 0;  // drawn only after this frame clock
    float fX = 0.0f;            // world position (cell x * 8 + 4, height, cell z * 8 + 4)
    float fY = 0.0f;
    float fZ = 0.0f;
    float fArcX = 0.0f, fArcY = 0.0f, fArcZ = 0.0f;
    float fArcLength = 0.0f;
    float fArcScale = 1.0f;
    float fArcProgress = 0.0f; // seconds since first drawn
    uint8_t bRaised = 0;
};

// The name a dropped item shows: the money unit of the interface texts for
// money (code 1), else the item table's name of the code.
const char* DroppedItemName(int nItemCode);
