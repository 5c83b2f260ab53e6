#include "effect/WeaponTrailSet.h"

#include "app/Placeholder.h"

plat::HResult CWeaponTrailSet::LoadTexture() {
    // TODO: the trail texture.
    PlaceholderCall("CWeaponTrailSet::LoadTexture()");
    return plat::kOk;
}
