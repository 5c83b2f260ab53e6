/*
 * Computes the vertices, texture coordinates and indices of the billboard shapes in plain memory,
 * without touching the device. BuildBillboardMesh picks a shape by number: the flat and folded
 * ones are written out through MakeQuad, the round ones are swept with sines and cosines by
 * MakeRing and MakeHalfSphere. The indices depend on the exact order in which the vertices are
 * pushed, so the two must be changed together. The separate triangle list of a mesh stays empty
 * here.
 */
#include "effect/BillboardMeshes.h"

#include <cmath>

namespace {

constexpr float kBillboardPi = 3.14159265358979f;

// Indices are narrowed to 16 bits; the largest used here is 96, the tip of the half sphere.
void AddTris(BillboardMesh& mesh, std::initializer_list<int> indices) {
    for (int i : indices)
        mesh.indices.push_back(static_cast<uint16_t>(i));
}

// The 25 vertex pairs of a ring mesh: pair k at angle k * 2 pi / 24, the
// first vertex at the bottom (v 1), the second at the top (v 0).
template <typename Bottom, typename Top> BillboardMesh MakeRing(Bottom bottom, Top top) {
    BillboardMesh mesh;
    // Runs to 24 inclusive: the last pair stands a full turn on, at the place of pair 0, but with
    // u 1 instead of 0. Without it the last segment would run the texture backwards.
    for (int k = 0; k <= 24; ++k) {
        const float a = static_cast<float>(k) * 2.0f * kBillboardPi / 24.0f;
        const float s = std::sin(a), c = std::cos(a), u = static_cast<float>(k) / 24.0f;
        EffectTexVertex b = bottom(s, c), t = top(s, c);
        // Overwrites the coordinates from the callbacks, which is why those pass 0 for both.
        b.u = t.u = u;
        b.v = 1.0f;
        t.v = 0.0f;
        mesh.vertices.push_back(b);
        mesh.vertices.push_back(t);
    }
    // Two triangles per segment, m being the bottom vertex of the segment's far pair. For m 2 they
    // are 2, 1, 0 and 1, 2, 3; m 48 ends at vertex 49, the last one.
    for (int m = 2; m <= 48; m += 2)
        AddTris(mesh, {m, m - 1, m - 2, m - 1, m, m + 1});
    return mesh;
}

// Texture coordinate of border vertex j of the half sphere's rings.
void HalfSphereUv(int j, float& u, float& v) {
    constexpr float kSixth = 0.166667f;
    if (j <= 2) {
        u = 0.5f + static_cast<float>(j) * kSixth;
        v = 0.0f;
    } else if (j <= 8) {
        u = 1.0f;
        v = static_cast<float>(j - 3) * kSixth;
    } else if (j <= 14) {
        u = 1.0f - static_cast<float>(j - 9) * kSixth;
        v = 1.0f;
    } else if (j <= 20) {
        u = 0.0f;
        v = 1.0f - static_cast<float>(j - 15) * kSixth;
    } else {
        u = static_cast<float>(j - 21) * kSixth;
        v = 0.0f;
    }
}

BillboardMesh MakeHalfSphere() {
    BillboardMesh mesh;
    // Four rings of 24 vertices at 0, 22.5, 45 and 67.5 degrees towards -z, ring e starting at
    // index 24 * e. All rings get the same border coordinates; the picture runs inward to its
    // centre only between the last ring and the tip.
    for (int e = 0; e < 4; ++e) {
        const float t = static_cast<float>(e) * kBillboardPi / 8.0f;
        for (int j = 0; j < 24; ++j) {
            const float a = static_cast<float>(j) * 2.0f * kBillboardPi / 24.0f;
            EffectTexVertex vertex{std::sin(a) * std::cos(t), std::cos(a) * std::cos(t), -std::sin(t), 0.0f,
                                   0.0f};
            HalfSphereUv(j, vertex.u, vertex.v);
            mesh.vertices.push_back(vertex);
        }
    }
    mesh.vertices.push_back({0.0f, 0.0f, -1.0f, 0.5f, 0.5f});
    // Joins each ring to the next, n being the first vertex of the outer one. For n 0 and j 0 the
    // triangles are 1, 24, 0 and 24, 1, 25.
    for (int n = 0; n <= 48; n += 24) {
        for (int j = 0; j < 23; ++j)
            AddTris(mesh, {n + j + 1, n + j + 24, n + j, n + j + 24, n + j + 1, n + j + 25});
        // Closes the band from vertex 23 back to 0, as these rings do not repeat their first
        // vertex.
        AddTris(mesh, {n, n + 47, n + 23, n + 47, n, n + 24});
    }
    // A fan from the tip over the last ring, vertices 72 to 95; the call after the loop closes it
    // from 95 to 72.
    for (int j = 0; j < 23; ++j)
        AddTris(mesh, {96, 72 + j, 73 + j});
    AddTris(mesh, {96, 95, 72});
    return mesh;
}

BillboardMesh MakeQuad(std::initializer_list<EffectTexVertex> vertices, std::initializer_list<int> indices) {
    BillboardMesh mesh;
    mesh.vertices.assign(vertices);
    AddTris(mesh, indices);
    return mesh;
}

} // namespace

BillboardMesh BuildBillboardMesh(int nType) {
    switch (nType) {
    case 0:
        // Two panels creased down the middle, the centre edge 0.2 towards -z.
        return MakeQuad({{-0.5f, -0.5f, 0.0f, 0.0f, 1.0f},
                         {-0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
                         {0.0f, -0.5f, -0.2f, 0.5f, 1.0f},
                         {0.0f, 0.5f, -0.2f, 0.5f, 0.0f},
                         {0.5f, -0.5f, 0.0f, 1.0f, 1.0f},
                         {0.5f, 0.5f, 0.0f, 1.0f, 0.0f}},
                        {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5});
    case 1:
        return MakeQuad({{-0.5f, -0.5f, 0.0f, 0.0f, 1.0f},
                         {-0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
                         {0.5f, 0.5f, 0.0f, 1.0f, 0.0f},
                         {0.5f, -0.5f, 0.0f, 1.0f, 1.0f}},
                        {0, 1, 3, 3, 1, 2});
    case 2:
        return MakeQuad({{-0.5f, 0.0f, 0.5f, 0.0f, 1.0f},
                         {-0.5f, 0.0f, -0.5f, 0.0f, 0.0f},
                         {0.5f, 0.0f, -0.5f, 1.0f, 0.0f},
                         {0.5f, 0.0f, 0.5f, 1.0f, 1.0f}},
                        {1, 2, 3, 3, 0, 1});
    case 3:
        return MakeQuad({{-0.5f, 0.0f, 0.0f, 0.0f, 1.0f},
                         {-0.5f, 8.0f, 0.0f, 0.0f, 0.0f},
                         {0.5f, 8.0f, 0.0f, 1.0f, 0.0f},
                         {0.5f, 0.0f, 0.0f, 1.0f, 1.0f}},
                        {0, 1, 3, 3, 1, 2});
    case 4:
        return MakeQuad({{-0.5f, 0.0f, 0.0f, 0.0f, 1.0f},
                         {-0.5f, 0.0f, -8.0f, 0.0f, 0.0f},
                         {0.5f, 0.0f, -8.0f, 1.0f, 0.0f},
                         {0.5f, 0.0f, 0.0f, 1.0f, 1.0f}},
                        {1, 2, 3, 3, 0, 1});
    case 5:
        return MakeRing(
            [](float s, float c) {
                return EffectTexVertex{s, 0.0f, c, 0, 0};
            },
            [](float s, float c) {
                return EffectTexVertex{s, 2.0f, c, 0, 0};
            });
    case 6:
        return MakeRing(
            [](float s, float c) {
                return EffectTexVertex{s, 0.0f, c, 0, 0};
            },
            [](float s, float c) {
                return EffectTexVertex{1.5f * s, 2.0f, 1.5f * c, 0, 0};
            });
    case 7:
        return MakeHalfSphere();
    case 8:
        // A funnel along z: radius 0.5 at z 0, widening to 1.5 at z 2.
        return MakeRing(
            [](float s, float c) {
                return EffectTexVertex{0.5f * s, 0.5f * c, 0.0f, 0, 0};
            },
            [](float s, float c) {
                return EffectTexVertex{1.5f * s, 1.5f * c, 2.0f, 0, 0};
            });
    case 9:
        return MakeRing(
            [](float s, float c) {
                return EffectTexVertex{s, -1.0f, c, 0, 0};
            },
            [](float s, float c) {
                return EffectTexVertex{s, 1.0f, c, 0, 0};
            });
    default:
        return {};
    }
}
