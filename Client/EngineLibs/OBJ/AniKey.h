#pragma once

#include <cstdint>

// One key of a bone or of a mesh's own motion, as ".ani" and ".msh" files
// hold it: a rotation quaternion (x, y, z, w), then a position.
struct AniKey {
    float qx, qy, qz, qw;
    float px, py, pz;
};
static_assert(sizeof(AniKey) == 28);

// A key with a scale after it (key type 3 of ".msh" files).
struct AniKeyScaled {
    AniKey key;
    float sx, sy, sz;
};
static_assert(sizeof(AniKeyScaled) == 40);
