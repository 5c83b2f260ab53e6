/*
 * Small helpers for the drawing code: point transforms, indexed triangle draws, single render
 * states and text inside fixed-size records. The draw and state helpers go through g_pDevice and
 * check it first, so they may be called while no device exists. Successful draws add to
 * g_nDrawnTriangles.
 */
#include "app/DrawHelpers.h"

#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"

#include <cstdarg>
#include <cstdio>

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
    // Row 3 is the translation: with an identity matrix but m[3][0] = 5, a point with x = 2 gets x
    // = 7.
    x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
}

plat::HResult DrawIndexedTriangles(int nVertexCount, int nTriangleCount) {
    return DrawIndexedRange(0, nVertexCount, 0, nTriangleCount);
}

plat::HResult DrawIndexedRange(int nMinIndex, int nVertexCount, int nStartIndex, int nTriangleCount) {
    // Tested while still signed, because the casts below would turn -1 into a huge unsigned value.
    if (nVertexCount < 1 || nTriangleCount < 1 || nMinIndex < 0 || nStartIndex < 0 || g_pDevice == nullptr)
        return plat::kFail;
    const plat::HResult hr = g_pDevice->DrawIndexedPrimitive(
        plat::GfxPrimitive::TriangleList, static_cast<uint32_t>(nMinIndex),
        static_cast<uint32_t>(nVertexCount), static_cast<uint32_t>(nStartIndex),
        static_cast<uint32_t>(nTriangleCount));
    if (plat::Succeeded(hr))
        g_nDrawnTriangles += static_cast<uint32_t>(nTriangleCount);
    return hr;
}

void EnableDepthBuffer(uint32_t nState) {
    if (nState == plat::rs::kZEnable && g_pDevice != nullptr)
        g_pDevice->SetRenderState(plat::rs::kZEnable, plat::kZTrue);
}

void SetStage0TextureState(uint32_t nState, uint32_t nValue) {
    if (g_pDevice != nullptr)
        g_pDevice->SetTextureStageState(0, nState, nValue);
}

int FormatRecordText(char* pRecord, size_t nRecordSize, const char* pszFormat, ...) {
    constexpr size_t kTextOffset = 13;
    if (pRecord == nullptr || pszFormat == nullptr || nRecordSize <= kTextOffset)
        return -1;
    const size_t nRoom = nRecordSize - kTextOffset;
    va_list args;
    va_start(args, pszFormat);
    const int n = std::vsnprintf(pRecord + kTextOffset, nRoom, pszFormat, args);
    va_end(args);
    if (n < 0)
        return -1;
    // vsnprintf returns the uncut length, so it is bounded here. A 20-byte record has room for 7
    // bytes: a 5-byte text returns 5, a 10-byte text is cut and returns 6.
    return static_cast<int>(static_cast<size_t>(n) < nRoom ? static_cast<size_t>(n) : nRoom - 1);
}
