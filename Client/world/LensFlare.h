#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <vector>

namespace plat {
class GfxDevice;
class GfxTexture;
} // namespace plat

// A sun lens flare: elements along the line from the sun's point on the
// screen through the screen centre, drawn as screen-space quads. Nothing in
// the game makes one.
class CLensFlare {
public:
    static constexpr uint32_t kFvf = 0x144; // transformed position, colour, one texture pair
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 28);
    // The sun, far along -z from the camera.
    static constexpr float kSunDistance = -5000.0f;

    struct Element {
        plat::GfxTexture* pTexture = nullptr;
        float fPosition = 0.0f; // 0 at the sun, 1 at the screen centre, 2 mirrored
        float fSize = 0.0f;     // side in pixels
        uint32_t colour = 0xFFFFFFFFu;
    };

    void AddElement(const Element& element) { m_Elements.push_back(element); }
    void Clear() { m_Elements.clear(); }
    const std::vector<Element>& Elements() const { return m_Elements; }

    // Where the sun (camera + (0, 0, -5000)) lands on a screen of the size
    // through view x projection; false when it is behind the camera or off
    // the screen.
    static bool SunOnScreen(const plat::Vec3& vCamera, const plat::Matrix4& matViewProj, float fWidth,
                            float fHeight, float& fX, float& fY);
    // The centre of an element for a sun at (fSunX, fSunY).
    static void ElementCentre(float fSunX, float fSunY, float fWidth, float fHeight, float fPosition,
                              float& fX, float& fY);
    // Draws every element (two triangles of 6 vertices each); nothing when
    // the sun is not on the screen. The number of elements drawn.
    int Render(plat::GfxDevice& device, const plat::Vec3& vCamera, const plat::Matrix4& matViewProj);

private:
    std::vector<Element> m_Elements;
};
