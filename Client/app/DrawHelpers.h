#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstddef>
#include <cstdint>

// Triangles drawn in the current frame, and the three further per-frame draw
// counters after it ([0]: characters stepped by the motion step); the scene
// render clears them at the end of every frame.
extern uint32_t g_nDrawnTriangles;
extern uint32_t g_nFrameDrawCounts[3];

// Point transforms shared by the drawing code: the point as a row vector times
// the matrix, translation row included, without the division by w.
// The output may be the input.
void TransformPoint(plat::Vec3& out, const plat::Vec3& in, const plat::Matrix4& matrix);
void TransformPointXYZ(float& x, float& y, float& z, const plat::Vec3& in, const plat::Matrix4& matrix);

// Draws nTriangleCount triangles of the set index buffer (a triangle list from
// index 0) over vertices 0 .. nVertexCount - 1 of the set vertex stream, and
// counts them in g_nDrawnTriangles when the device draws them. E_FAIL, and
// nothing counted, when either count is below 1 or there is no device.
plat::HResult DrawIndexedTriangles(int nVertexCount, int nTriangleCount);
// The same with the minimum index and the start index given.
plat::HResult DrawIndexedRange(int nMinIndex, int nVertexCount, int nStartIndex, int nTriangleCount);

// Turns the depth test on for render state 7 (z-enable); any other state is
// left alone.
void EnableDepthBuffer(uint32_t nState);
// A texture-stage state of stage 0.
void SetStage0TextureState(uint32_t nState, uint32_t nValue);

// Formats into the text that starts 13 bytes into a record of nRecordSize
// bytes, cut to fit with its terminating zero. Returns the bytes written
// (without the zero), -1 when the record has no room for the text.
int FormatRecordText(char* pRecord, size_t nRecordSize, const char* pszFormat, ...)
    __attribute__((format(printf, 3, 4)));
