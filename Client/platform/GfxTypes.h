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

} // namespace plat
