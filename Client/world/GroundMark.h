#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

// A picture projected onto the ground under a character. Keys: the NPC kind
// (-1 a player) and the character's unique id.
struct GroundMark {
    int32_t nType = -2; // -2 free, -1 the own character's mark, 200..208 guild dungeons
    int32_t nReserved = 0;
    int32_t nKey1 = -1;
    int32_t nKey2 = -1;
    float fAngle = 0.0f;
    plat::Matrix4 matWorld{};
};
