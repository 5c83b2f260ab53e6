#pragma once

#include "platform/MathTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxIndexBuffer;
class GfxVertexBuffer;
} // namespace plat

// The water wave grid over the whole map: N x N cells of 256 world units
// whose corner heights rise and fall between the water level and the level
// plus the wave amplitude, under a scrolling water texture.
class CWaveGrid {
public:
    static constexpr uint32_t kFvf = 0x142; // position, colour, one texture pair
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24);
    // Cells per side whose vertices 16-bit indices still reach.
    static constexpr int kMaxCells = 128;

    CWaveGrid();
    ~CWaveGrid();
    CWaveGrid(const CWaveGrid&) = delete;
    CWaveGrid& operator=(const CWaveGrid&) = delete;

    // N = map size / 16; heights level + rand() % amplitude, all rising;
    // the dynamic buffers. False when a buffer cannot be made or the grid
    // would need more vertices than 16-bit indices reach. A map under 16
    // blocks gives no grid (true, nothing drawn).
    bool Build(int nMapSize, float fWaterLevel, uint8_t byAmplitude);
    // One frame of the waves; rewrites both buffers.
    void Update();
    // Scrolls the texture by the scroll mode and draws, then preset 36.
    void Render();
    // Releases the buffers and the arrays.
    void Release();
    // New random heights, all rising.
    void Reset();
    // One frame's texture scroll of the mode (0 to 8; others none).
    void ScrollTexture();

    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
    plat::Matrix4 m_matTexture = plat::Matrix4::Identity();
    int16_t m_nCells = 0;
    std::vector<float> m_Heights;      // (N + 1)^2
    std::vector<uint8_t> m_Directions; // 1 rising, 0 falling
    uint8_t m_byScrollMode = 4;        // from the map file
    int32_t m_nVertices = 0;           // 4N^2 (up to 65536: wider than a short)
    int32_t m_nIndices = 0;            // 6N^2
    float m_fTextureBase = 0.0f;
    float m_fWaterLevel = 0.0f; // L
    uint8_t m_byAmplitude = 0;  // A

private:
    void RandomHeights();
};
