#pragma once

#include "platform/MathTypes.h"
#include "world/Drawable.h"

#include <cstdint>

namespace plat {
class GfxTexture;
}

// A five-sided sky box (four walls and the top) of half-size 2000 around a
// point 1000 above the camera; each face shows one fifth of the texture's
// width. Nothing in the game makes one.
class CSkyBox : public CDrawable {
public:
    static constexpr uint32_t kFvf = 0x142; // position, colour, one texture pair
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24);
    static constexpr int kVertices = 20;
    static constexpr int kTriangles = 10;
    static constexpr float kHalfSize = 2000.0f;
    static constexpr float kRaise = 1000.0f;

    // The 20 vertices and 30 indices in managed buffers.
    plat::HResult RestoreDeviceObjects() override;
    // Draws around the camera position with the texture; kFail without buffers.
    plat::HResult Render(const plat::Vec3& vCamera, plat::GfxTexture* pTexture);

    uint32_t m_dwLastDraw = 0;
};
