#pragma once

#include "platform/MathTypes.h"

// The unite effect of a character: the model shown above its partner.
// TODO: the unite effect's model and drawing; until then its place only.
struct CharUniteEffect {
    plat::Matrix4 matWorld = plat::Matrix4::Identity();
};
