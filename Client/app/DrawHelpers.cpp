#include "app/DrawHelpers.h"

uint32_t g_nDrawnTriangles = 0;
uint32_t g_nFrameDrawCounts[3] = {};

void TransformPoint(plat::Vec3& out, const plat::Vec3& in, const plat::Matrix4& matrix) {
    float x, y, z;
    TransformPointXYZ(x, y, z, in, matrix);
    out = {x, y, z};
}

void TransformPointXYZ(float& x, float& y, float& z, const plat::Vec3& in, const plat::Matrix4& matrix) {
    const auto& m = matrix.m;
    const plat::Vec3 p = in; // the outputs may alias the input
    x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
}
