#pragma once

#include "platform/MathTypes.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxVertexBuffer;
} // namespace plat

// A free-standing quad with four given corners whose texture slides across
// it in one of nine scroll modes. Corner 1 takes texture (0, 1), corner 2
// (0, 0), corner 3 (1, 0), corner 4 (1, 1).
class ScrollQuad {
public:
    // The scroll moves once more than this many milliseconds have passed.
    static constexpr uint32_t kStepMs = 40;

    ScrollQuad() = default;
    ~ScrollQuad();
    ScrollQuad(const ScrollQuad&) = delete;
    ScrollQuad& operator=(const ScrollQuad&) = delete;

    // Keeps the corners, makes the buffers and writes the quad; false
    // without a device or when a buffer is not made.
    bool Create(const plat::Vec3& c1, const plat::Vec3& c2, const plat::Vec3& c3, const plat::Vec3& c4);
    // Rewrites the vertices and indices; false before Create.
    bool SetCorners(const plat::Vec3& c1, const plat::Vec3& c2, const plat::Vec3& c3, const plat::Vec3& c4);
    // The world matrix's translation.
    void SetPosition(float fX, float fY, float fZ);
    // False for a null device.
    bool SetDevice(plat::GfxDevice* pDevice);
    // Releases the buffers; back to the constructed state.
    void Release();
    // Scroll step, then the quad between render presets 37 and 38 with the
    // texture matrix on stage 0.
    void Render();

    // The scroll step: nothing unless more than kStepMs have passed since
    // the last step.
    void Step(uint32_t dwNow);
    float OffsetU() const { return m_matTexture.m[2][0]; }
    float OffsetV() const { return m_matTexture.m[2][1]; }

    plat::GfxDevice* m_pDevice = nullptr;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
    // Its third row carries the scroll offsets u and v.
    plat::Matrix4 m_matTexture = plat::Matrix4::Identity();
    plat::Vec3 m_Corners[4] = {};
    int32_t m_nLastStep = 0;
    int16_t m_nMode = 0; // 0..8

private:
    bool WriteQuad();
};
