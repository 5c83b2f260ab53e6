#pragma once

#include "platform/GfxTexture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A texture from an image file held in memory: the file's own size, one
// level; with bColourKey opaque black becomes transparent. Null when the
// image cannot be read.
// TODO: a stand-in until the drawing device makes textures from image files
// in memory; it reads TGA pictures only.
std::unique_ptr<plat::GfxTexture> CreateCharacterTextureFromMemory(const uint8_t* pData, size_t nSize,
                                                                   bool bColourKey);
