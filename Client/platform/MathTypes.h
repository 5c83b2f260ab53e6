#pragma once

// Small vector and matrix types that stand in for the Direct3D helper types:
// the same memory layout, so records from data files map onto them directly.
namespace plat {

struct Vec3 {
    float x;
    float y;
    float z;
};
static_assert(sizeof(Vec3) == 12);

// A 4x4 matrix in row-major order. Points are row vectors multiplied from the
// left (p' = p * M); the fourth row holds the translation.
struct Matrix4 {
    float m[4][4];

    static constexpr Matrix4 Identity() {
        return {{{1.0f, 0.0f, 0.0f, 0.0f},
                 {0.0f, 1.0f, 0.0f, 0.0f},
                 {0.0f, 0.0f, 1.0f, 0.0f},
                 {0.0f, 0.0f, 0.0f, 1.0f}}};
    }
};
static_assert(sizeof(Matrix4) == 64);

} // namespace plat
