#pragma once

#include "platform/GfxTexture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A texture from an image file held in memory: the file's own size, one
// level; with bColourKey opaque black becomes transparent. Made on the
// game's device; without one (tools, tests) a device-less texture of the
// decoded pixels. Null when the image cannot be read.
std::unique_ptr<plat::GfxTexture> CreateCharacterTextureFromMemory(const uint8_t* pData, size_t nSize,
                                                                   bool bColourKey);
