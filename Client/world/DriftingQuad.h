#pragma once

#include "platform/MathTypes.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxDevice;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// A horizontal textured square that drifts a little each frame in one of
// eight compass directions, fades in over the first half of its cycle and
// out over the second, then starts again from where it was made.
class CDriftingQuad {
public:
    static constexpr float kSide = 24.0f;
    static constexpr int kVertexCount = 4;

    CDriftingQuad() = default;
    ~CDriftingQuad();
    CDriftingQuad(const CDriftingQuad&) = delete;
    CDriftingQuad& operator=(const CDriftingQuad&) = delete;

    // Makes the quad at vPoint raised by a random 0.0 to 0.9, with a random
    // speed of 0.11 to 0.20 a frame, a random direction code 0..7 (times 45
    // degrees from +x towards +z) and a random cycle of 3000 to 5940 ms
    // that starts at dwNow (the current thread's generator, in that order).
    // False without a device or when the buffer is not made.
    bool Create(plat::GfxDevice* pDevice, plat::GfxTexture* pTexture, const plat::Vec3& vPoint,
                uint32_t dwNow);
    // One frame: the position moves one step; the alpha follows the cycle;
    // once the cycle is over the quad is back at its start, transparent.
    void Update(uint32_t dwNow);
    // Draws it with its texture at its position; render states (blending)
    // are the caller's. Nothing before Create.
    void Render();
    void Release();

    float GetAlpha() const { return m_fAlpha; }
    const plat::Vec3& GetPosition() const { return m_vPosition; }

    plat::GfxDevice* m_pDevice = nullptr;
    plat::GfxTexture* m_pTexture = nullptr;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    plat::Vec3 m_vStart = {};
    plat::Vec3 m_vPosition = {};
    float m_fSpeed = 0.0f;
    int m_nDirection = 0;
    uint32_t m_dwCycle = 3000;   // ms
    uint32_t m_dwCycleStart = 0; // ms
    float m_fAlpha = 0.0f;

private:
    bool WriteVertices();
};
