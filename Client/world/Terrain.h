#pragma once

#include "platform/GfxStates.h"

#include <cstddef>
#include <cstdint>

// The near terrain: blocks of 16 x 16 world units (2 x 2 cells), drawn from a
// window of up to 36 x 36 blocks around the viewpoint.

// Position, diffuse colour and one texture coordinate pair (the layout the
// vertex buffers take).
struct TerrainVertex {
    float x, y, z;
    uint32_t colour; // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(TerrainVertex) == 24);

struct TerrainBlock {
    uint8_t visible;     // 1 while in the current window
    uint16_t tileCode;   // tile index = code / 10000 + 5 x ((code mod 10000) / 14)
    int16_t firstVertex; // in the window vertex buffer, written by each fill
    uint8_t variant;     // 0 or 1: the tile texture variant
    // (x0, z0), (x0, z1), (x1, z1), (x1, z0)
    TerrainVertex corners[4];
};
static_assert(offsetof(TerrainBlock, corners) % alignof(float) == 0);

// A block laid flat at the height of its first cell: the shadow receiver.
struct FlatTerrainBlock {
    TerrainVertex corners[4];
};
static_assert(sizeof(FlatTerrainBlock) == 96);

constexpr uint32_t kTerrainFvf = plat::kFvfXyz | plat::kFvfDiffuse | (1u << plat::kFvfTexCountShift);
constexpr int kTerrainMaxSize = 256;
// Blocks each side of the viewpoint's block in the window.
constexpr int kTerrainWindowReach = 18;
// The window buffers hold 37 x 37 blocks.
constexpr int kTerrainWindowVertices = 37 * 37 * 4;
constexpr int kTerrainWindowIndices = 37 * 37 * 6;
// The rings of blocks at the window's border whose corners fade.
constexpr int kTerrainFadeRings = 4;

// The two triangles of a block whose four vertices start at v, as the window
// index buffer holds them: (v, v+1, v+2), (v+2, v+3, v).
inline void BlockQuadIndices(uint16_t v, uint16_t out[6]) {
    const uint16_t pattern[6] = {v,
                                 static_cast<uint16_t>(v + 1),
                                 static_cast<uint16_t>(v + 2),
                                 static_cast<uint16_t>(v + 2),
                                 static_cast<uint16_t>(v + 3),
                                 v};
    for (int i = 0; i < 6; ++i)
        out[i] = pattern[i];
}

// The tile texture of a tile code.
constexpr int TerrainTileIndex(uint16_t wCode) {
    return wCode / 10000 + 5 * ((wCode % 10000) / 14);
}

// The block window: first and end (exclusive) block in x and z.
struct TerrainWindow {
    int16_t firstX = 0;
    int16_t firstZ = 0;
    int16_t endX = 0;
    int16_t endZ = 0;
};

// The terrain tint of the window.
struct TerrainTint {
    uint8_t on = 0;
    int16_t cellX = 0;
    int16_t cellZ = 0;
    float startTime = 0.0f; // ms of the frame clock
    float endTime = -1.0f;  // -1: until switched off
    float duration = 0.0f;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    uint32_t packed = 0xFFFFFFFFu; // 0xFFRRGGBB
};
