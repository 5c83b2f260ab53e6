#pragma once

#include "platform/MathTypes.h"
#include "world/Drawable.h"

#include <cstdint>

namespace plat {
class GfxTexture;
}

// A textured box of 2000 units around the camera, its sides from successive
// eighths of a texture strip, tinted by a colour.
class CWorldCube : public CDrawable {
public:
    static constexpr uint32_t kFvf = 0x142;
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24);
    static constexpr int kVertices = 24;
    static constexpr int kIndices = 36;

    // 24 vertices and 36 indices (kFail through ReportError).
    plat::HResult RestoreDeviceObjects() override;
    // Around the eye lowered by 100 units.
    plat::HResult Render(const plat::Vec3& eye, plat::GfxTexture* pTexture);

    int16_t m_nBottom = -500;
    int16_t m_nTop = 1500;
    uint32_t m_dwColour = 0xFFFFFFFFu; // a setting may override the tint
};

// A band of segments around a vertical axis: radius 16 x size, from 30
// units below the axis' foot up a quarter of the radius.
class CHorizonBand : public CDrawable {
public:
    static constexpr uint32_t kFvf = 0x142;
    using Vertex = CWorldCube::Vertex;
    static constexpr int kMaxSegments = 4096;

    // The band's shape, made by the next RestoreDeviceObjects; segments are
    // kept within 1 .. kMaxSegments.
    void SetShape(float fSize, int nSegments = 16);
    plat::HResult RestoreDeviceObjects() override;
    plat::HResult Render(const plat::Matrix4& matWorld, plat::GfxTexture* pTexture);

    float m_fRadius = 16.0f;
    int m_nSegments = 16;
    uint32_t m_dwColour = 0xFFFFFFFFu;
};
