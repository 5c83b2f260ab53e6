#pragma once

#include "platform/Result.h"

// The weapon trails of the effect instances.
// TODO: the 256 trails, their texture slots and drawing; until then the
// texture load answers success and no trail is drawn.
class CWeaponTrailSet {
public:
    // Texture slot 0 from "effect\\tex\\tail-02.tga".
    plat::HResult LoadTexture();
};
