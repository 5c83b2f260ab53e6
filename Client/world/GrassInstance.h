#pragma once

#include "platform/MathTypes.h"
#include "world/Environment.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxVertexBuffer;
} // namespace plat

// A plant of its own: the swaying shape of the plant definitions in its own
// buffers, its own two oscillators swinging between ±20..29 degrees, its own
// matrix and an alpha that fades with the distance from the eye.
class CGrassInstance {
public:
    static constexpr float kDefaultHeight = 10.0f;
    static constexpr int16_t kDefaultTexture = 1;
    // Full alpha up to kFadeNear, none from kFadeFar.
    static constexpr float kFadeNear = 192.0f;
    static constexpr float kFadeFar = 384.0f;

    CGrassInstance() = default;
    CGrassInstance(const CGrassInstance&) = delete;
    CGrassInstance& operator=(const CGrassInstance&) = delete;

    // Builds the buffers with the rest shape and starts both oscillators at
    // angle 0, rising, with a bound of 20 + rand() mod 10 degrees (the
    // current thread's generator) and dwNow as their last step; false for a
    // null device or a buffer not made.
    bool Create(plat::GfxDevice* pDevice, uint32_t dwNow);
    // Steps the sway and rewrites the tops; nothing without buffers.
    void Update(uint32_t dwNow);
    void SetPosition(float fX, float fY, float fZ);
    // The alpha for a distance from the eye (1 near, 0 far); kept for the draw.
    float SetDistance(float fDistance);
    // Draws with its texture, matrix and alpha; false when nothing was drawn
    // (no buffers, faded out, no grass picture). Other states are the caller's.
    bool Draw();
    void Release();
    bool IsCreated() const { return m_pVB != nullptr && m_pIB != nullptr; }

    plat::GfxDevice* m_pDevice = nullptr;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    SwayOscillator m_Sway[2];
    float m_fHeight = kDefaultHeight;
    int16_t m_nTexture = kDefaultTexture;
    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
    float m_fAlpha = 1.0f;
};
