#pragma once

#include "platform/Result.h"

// The butterflies and birds around the own character.
// TODO: the creatures' meshes, textures and flight; until then Init answers
// success and nothing flies.
class CAmbientCreatures {
public:
    static constexpr int kButterflies = 1;
    static constexpr int kBirds = 2;
    // The kind's meshes and texture, then its creatures.
    plat::HResult Init(const char* pszGameDir, int nKind);
    // Moves and draws the creatures of a kind (fElapsed in seconds).
    plat::HResult Render(int nKind, float fElapsed);
};

extern CAmbientCreatures g_AmbientCreatures;
