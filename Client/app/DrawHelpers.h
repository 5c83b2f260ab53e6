#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

// Triangles drawn in the current frame, and the three further per-frame draw
// counters after it; the scene render clears them at the end of every frame.
extern uint32_t g_nDrawnTriangles;
extern uint32_t g_nFrameDrawCounts[3];

// Point transforms shared by the drawing code: the point as a row vector times
// the matrix, translation row included, without the division by w.
// The output may be the input.
void TransformPoint(plat::Vec3& out, const plat::Vec3& in, const plat::Matrix4& matrix);
void TransformPointXYZ(float& x, float& y, float& z, const plat::Vec3& in, const plat::Matrix4& matrix);
