#pragma once

#include "effect/ParticleManager.h"

#include <cstdint>
#include <vector>

// The ten shared billboard meshes by mesh type 0..9.
constexpr int kBillboardMeshTypes = 10;

struct BillboardTriangle {
    uint16_t a, b, c;
};

// A triangle's corners as drawn.
struct EffectLitTriangle {
    EffectLitTexVertex a, b, c;
};
static_assert(sizeof(EffectLitTriangle) == 3 * sizeof(EffectLitTexVertex));

struct BillboardMesh {
    std::vector<EffectTexVertex> vertices;
    std::vector<uint16_t> indices;
    // The triangles a billboard draws of it, each corner in the mesh (made
    // with the mesh by its manager).
    std::vector<BillboardTriangle> triangles;
};

// The vertices and triangle list of a mesh type (empty outside 0..9).
BillboardMesh BuildBillboardMesh(int nType);
