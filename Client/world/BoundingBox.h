#pragma once

#include "world/Drawable.h"

#include <cstdint>

// A red line box kept by placed map objects and characters; drawn only once
// built.
class CBoundingBox : public CDrawable {
public:
    static constexpr uint32_t kFvf = 0x42; // position, colour
    static constexpr uint32_t kVertices = 24;
    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    static_assert(sizeof(Vertex) == 16);

    plat::HResult InitDeviceObjects(plat::GfxDevice* pDevice) override;
    // The 384-byte dynamic line buffer.
    plat::HResult RestoreDeviceObjects() override;
    // The 12 edges of the box between the two corners, opaque red.
    plat::HResult Build(float x0, float y0, float z0, float x1, float y1, float z1);
    // kFail unless built; 12 lines with lighting off, lighting on after.
    plat::HResult Render(const plat::Matrix4& matWorld);

    uint32_t m_dwFvf = 0;
    int m_nVertices = 0;
    int m_nBuildCounter = 0;
    uint8_t m_bBuilt = 0;
};
