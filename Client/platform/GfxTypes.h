#pragma once

#include <cstdint>

// Small value types of the drawing device.
namespace plat {

// A rectangle in pixels, right and bottom excluded.
struct GfxRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct GfxVec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct GfxColourValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// A light in the Direct3D 8 layout (104 bytes).
struct GfxLight {
    uint32_t type = 3; // 1 point, 2 spot, 3 directional
    GfxColourValue diffuse;
    GfxColourValue specular;
    GfxColourValue ambient;
    float position[3] = {};
    float direction[3] = {0.0f, 0.0f, 1.0f};
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation[3] = {};
    float theta = 0.0f;
    float phi = 0.0f;
};
static_assert(sizeof(GfxLight) == 104);

// A material in the Direct3D 8 layout (68 bytes).
struct GfxMaterial {
    GfxColourValue diffuse;
    GfxColourValue ambient;
    GfxColourValue specular;
    GfxColourValue emissive;
    float power = 0.0f;
};
static_assert(sizeof(GfxMaterial) == 68);

} // namespace plat
