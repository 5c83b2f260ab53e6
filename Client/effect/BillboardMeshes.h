#pragma once

#include "effect/ParticleManager.h"

#include <cstdint>
#include <vector>

// The ten shared billboard meshes by mesh type 0..9.
constexpr int kBillboardMeshTypes = 10;

struct BillboardMesh {
    std::vector<EffectTexVertex> vertices;
    std::vector<uint16_t> indices;
};

// The vertices and triangle list of a mesh type (empty outside 0..9).
BillboardMesh BuildBillboardMesh(int nType);
