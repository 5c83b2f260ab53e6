/*
 * Computes vertex colours in two steps: the constructor copies the ambient state and enabled
 * lights out of the device, and Colour sums them for a position. Directional lights fold into one
 * constant, while the others are kept with their attenuation. Later changes to the device do not
 * reach an object already built, so it must be made after the lights are set.
 */
#include "platform/GfxLighting.h"

#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"

#include <cmath>

namespace plat {
namespace {

// Clips to 0..1 and rounds to a byte, so 0.5 gives 128.
uint32_t Channel(float v) {
    if (!(v > 0.0f)) // NaN too
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

} // namespace

NormalFreeLighting::NormalFreeLighting(const GfxDevice& device)
    : NormalFreeLighting(device, device.GetRenderState(rs::kLighting) != 0) {}

NormalFreeLighting::NormalFreeLighting(const GfxDevice& device, bool bLit) {
    m_bLit = bLit;
    if (!m_bLit)
        return;
    const uint32_t scene = device.GetRenderState(rs::kAmbient);
    m_ambient[0] = static_cast<float>((scene >> 16) & 0xFF) / 255.0f;
    m_ambient[1] = static_cast<float>((scene >> 8) & 0xFF) / 255.0f;
    m_ambient[2] = static_cast<float>(scene & 0xFF) / 255.0f;
    for (uint32_t i = 0; i < GfxDevice::kLightCount; ++i) {
        if (!device.IsLightEnabled(i))
            continue;
        GfxLight l;
        device.GetLight(i, l);
        const float ambient[3] = {l.ambient.r, l.ambient.g, l.ambient.b};
        if (l.type == 3) { // directional: no attenuation
            for (int c = 0; c < 3; ++c)
                m_ambient[c] += ambient[c];
            continue;
        }
        // A point light (a spot light is lit as one).
        PointLight& p = m_points[m_nPoints++];
        p.position = {l.position[0], l.position[1], l.position[2]};
        for (int c = 0; c < 3; ++c)
            p.ambient[c] = ambient[c];
        // With all three factors zero, Colour would divide by zero; a constant factor of 1 gives
        // full strength at any distance instead.
        const bool bNone = l.attenuation[0] == 0.0f && l.attenuation[1] == 0.0f && l.attenuation[2] == 0.0f;
        p.attenuation[0] = bNone ? 1.0f : l.attenuation[0];
        p.attenuation[1] = l.attenuation[1];
        p.attenuation[2] = l.attenuation[2];
    }
}

uint32_t NormalFreeLighting::Colour(const GfxMaterial& material, const Vec3& at) const {
    if (!m_bLit)
        return 0xFFFFFFFFu;
    float light[3] = {m_ambient[0], m_ambient[1], m_ambient[2]};
    for (int i = 0; i < m_nPoints; ++i) {
        const PointLight& p = m_points[i];
        const float dx = p.position.x - at.x, dy = p.position.y - at.y, dz = p.position.z - at.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Factors 1, 0 and 0.25 at distance 2 give 1 / (1 + 0 + 1) = 0.5.
        const float k = 1.0f / (p.attenuation[0] + p.attenuation[1] * std::sqrt(d2) + p.attenuation[2] * d2);
        for (int c = 0; c < 3; ++c)
            light[c] += k * p.ambient[c];
    }
    // The light sum may pass 1 and is not clipped before the material scales it; Channel clips the
    // result.
    const float r = material.emissive.r + material.ambient.r * light[0];
    const float g = material.emissive.g + material.ambient.g * light[1];
    const float b = material.emissive.b + material.ambient.b * light[2];
    return Channel(material.diffuse.a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

} // namespace plat
