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

// The shared character texture (CPcManager::GetCharacterTexture) of a mark
// type's picture; nLayer 1 is the picture drawn over it (type 105 only).
// -1 when the type has none.
struct GroundMarkPicture {
    int32_t nType;
    int32_t nLayer;
};
inline constexpr GroundMarkPicture kGroundMarkPictures[] = {
    {-1, 0},  {0, 0},   {1, 0},   {104, 0}, {105, 0}, {105, 1}, {156, 0}, {200, 0},
    {201, 0}, {202, 0}, {203, 0}, {204, 0}, {205, 0}, {206, 0}, {207, 0}, {208, 0},
};
inline constexpr int kFirstGroundMarkTexture = 41;

constexpr int GroundMarkTexture(int nType, int nLayer) {
    int n = 0;
    for (const GroundMarkPicture& picture : kGroundMarkPictures) {
        if (picture.nType == nType && picture.nLayer == nLayer)
            return kFirstGroundMarkTexture + n;
        ++n;
    }
    return -1;
}

constexpr bool IsDungeonMarkType(int nType) {
    return nType >= 200 && nType <= 208;
}
