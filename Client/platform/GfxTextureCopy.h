#pragma once

#include "platform/GfxTexture.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

namespace plat {

// Copies level 0 of source into the rectangle of level 0 of destination,
// leaving out source texels that are exactly opaque black (0xFF000000). A
// source of another size is first resampled to the rectangle's size (area
// average). kInvalidArg when the rectangle is empty or not inside the
// destination.
HResult CopyTextureRectKeyBlack(const GfxTexture& source, GfxTexture& destination, const GfxRect& rect);

// Makes every level below 0 again from the level above it (2 x 2 box
// average per channel).
void RebuildMipChain(GfxTexture& texture);

} // namespace plat
