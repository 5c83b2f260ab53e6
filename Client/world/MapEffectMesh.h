#pragma once

#include "platform/MathTypes.h"
#include "world/Drawable.h"

#include <cstdint>

namespace plat {
class GfxTexture;
}

// A placed map effect: a curved sheet of 4 x 5 vertices over a ground square,
// with a frame counter and a scrolling texture. It has no draw of its own.
class CMapEffectMesh : public CDrawable {
public:
    static constexpr uint32_t kFvf = 0x142; // position, colour, one texture pair
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24);
    static constexpr int kBuiltVertices = 24;
    static constexpr int kBuiltIndices = 78;

    CMapEffectMesh();

    // Keeps the kind and the textures, resets the matrices, builds the mesh;
    // the slot is in use (animating) afterwards. kOk also when the build
    // failed (reported through ReportError, the mesh stays without buffers).
    plat::HResult Create(plat::GfxDevice* pDevice, plat::GfxTexture* pFirst, plat::GfxTexture* pSecond,
                         const int16_t& nKind);
    // The build: 24 vertices and 78 indices in dynamic system-memory
    // buffers, of which 20 and 72 are drawn.
    plat::HResult RestoreDeviceObjects() override;
    // Releases the buffers and the device; the slot is free.
    void Release();
    // The frame advances when more than 50 ms passed; the texture scrolls
    // with the frame clock.
    void Animate();
    // The second per-frame call; nothing to do.
    int Tick() { return 0; }

    // The texture scroll (v translation of the texture matrix).
    float GetScroll() const { return m_matTexture.m[2][1]; }

    uint32_t m_dwFvf = kFvf;
    int32_t m_nUnused[2] = {};
    int32_t m_nVertices = 0;
    int32_t m_nIndices = 0;
    plat::GfxTexture* m_pFirstTexture = nullptr;
    plat::GfxTexture* m_pSecondTexture = nullptr;
    plat::Matrix4 m_matTexture = plat::Matrix4::Identity();
    uint8_t m_bVisible = 0;
    uint8_t m_bAnimating = 0; // the slot is in use
    uint32_t m_dwLastFrame = 0;
    int16_t m_nKind = 0;
    uint8_t m_byFrame = 0;
};
