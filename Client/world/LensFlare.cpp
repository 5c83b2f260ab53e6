/*
 * Projects the sun to a screen point and draws the flare's elements as pre-transformed quads along
 * the line from it through the centre. Render gives up when the sun is off screen; blend and depth
 * states stay as the caller set them.
 */
#include "world/LensFlare.h"

#include "platform/GfxDevice.h"
#include "platform/MathOps.h"

bool CLensFlare::SunOnScreen(const plat::Vec3& vCamera, const plat::Matrix4& matViewProj, float fWidth,
                             float fHeight, float& fX, float& fY) {
    // The sun keeps a fixed offset from the camera, so walking never brings it nearer.
    const plat::Vec3 vSun = {vCamera.x, vCamera.y, vCamera.z + kSunDistance};
    const plat::Vec4 p = plat::Transform(vSun, matViewProj);
    // Tested before the divide: w may be 0, and a negative w would mirror a point behind the
    // camera onto the screen.
    if (p.w <= 0.0f)
        return false;
    const float nx = p.x / p.w, ny = p.y / p.w;
    if (nx < -1.0f || nx > 1.0f || ny < -1.0f || ny > 1.0f)
        return false;
    fX = (nx + 1.0f) * 0.5f * fWidth;
    // Clip space y points up and pixel y down: at 800 x 600, nx = ny = 0.5 gives (600, 150).
    fY = (1.0f - ny) * 0.5f * fHeight;
    return true;
}

void CLensFlare::ElementCentre(float fSunX, float fSunY, float fWidth, float fHeight, float fPosition,
                               float& fX, float& fY) {
    const float cx = 0.5f * fWidth, cy = 0.5f * fHeight;
    // With the sun at (600, 150) on 800 x 600, position 2 gives (200, 450).
    fX = fSunX + (cx - fSunX) * fPosition;
    fY = fSunY + (cy - fSunY) * fPosition;
}

int CLensFlare::Render(plat::GfxDevice& device, const plat::Vec3& vCamera, const plat::Matrix4& matViewProj) {
    const float w = static_cast<float>(device.BackBufferWidth()),
                h = static_cast<float>(device.BackBufferHeight());
    float sx = 0.0f, sy = 0.0f;
    if (!SunOnScreen(vCamera, matViewProj, w, h, sx, sy))
        return 0;
    device.SetVertexShader(kFvf);
    int nDrawn = 0;
    for (const Element& e : m_Elements) {
        float x = 0.0f, y = 0.0f;
        ElementCentre(sx, sy, w, h, e.fPosition, x, y);
        const float r = 0.5f * e.fSize;
        const Vertex quad[6] = {{x - r, y - r, 0.0f, 1.0f, e.colour, 0.0f, 0.0f},
                                {x + r, y - r, 0.0f, 1.0f, e.colour, 1.0f, 0.0f},
                                {x + r, y + r, 0.0f, 1.0f, e.colour, 1.0f, 1.0f},
                                {x - r, y - r, 0.0f, 1.0f, e.colour, 0.0f, 0.0f},
                                {x + r, y + r, 0.0f, 1.0f, e.colour, 1.0f, 1.0f},
                                {x - r, y + r, 0.0f, 1.0f, e.colour, 0.0f, 1.0f}};
        device.SetTexture(0, e.pTexture);
        // A failed draw is left out of the count and the loop goes on.
        if (plat::Succeeded(
                device.DrawPrimitiveUP(plat::GfxPrimitive::TriangleList, 2, quad, sizeof(Vertex))))
            ++nDrawn;
    }
    return nDrawn;
}
