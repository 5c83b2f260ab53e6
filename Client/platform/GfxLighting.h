#pragma once

#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"

#include <cstdint>

// The colour the device's lighting gives a vertex that has no normal: only
// the ambient terms reach it (the scene's and each enabled light's, a point
// light's by its attenuation at the vertex), on the material's ambient and
// emissive; the alpha is the material's diffuse alpha. Such vertices can be
// drawn pre-lit, with lighting off, in one stream. With lighting off every
// such vertex is white.
namespace plat {

class GfxDevice;

class NormalFreeLighting {
public:
    // Takes the lighting state of the device as it stands.
    explicit NormalFreeLighting(const GfxDevice& device);
    // The same with lighting on or off as bLit says.
    NormalFreeLighting(const GfxDevice& device, bool bLit);

    // 0xAARRGGBB of a vertex of the material at a world position.
    uint32_t Colour(const GfxMaterial& material, const Vec3& at) const;
    // False: every position has the same colour.
    bool DependsOnPosition() const { return m_nPoints > 0; }

private:
    struct PointLight {
        Vec3 position;
        float ambient[3];
        float attenuation[3];
    };

    bool m_bLit = false;
    float m_ambient[3] = {}; // the scene's and the directional lights'
    PointLight m_points[8] = {};
    int m_nPoints = 0;
};

} // namespace plat
