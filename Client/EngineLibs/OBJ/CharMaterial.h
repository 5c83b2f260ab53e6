#pragma once

#include "platform/GfxTypes.h"

// The material of a body part; the diffuse alpha is the part's draw alpha.
using CharColour = plat::GfxColourValue;
using CharMaterial = plat::GfxMaterial;
