/*
 * Scatters plants over the decoration areas of the map, finds the areas in view and draws them
 * with a fade over distance. UpdateDecorationVisibility writes a visible flag and an eye distance
 * for each active area. RenderEnvironment relies on both, so the update has to run first whenever
 * the camera has moved. Flags, distances and areas share one index in the decoration list.
 */
#include "app/GameRules.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <cmath>
#include <ctime>

namespace {

constexpr float kDecorationNear = 250.0f;
constexpr float kDecorationFar = 450.0f;
constexpr float kDecorationAlpha = 0.7f;

} // namespace

// The seed counts whole seconds, so two calls for the same area within one second pass the same
// seed.
void CMap::ScatterPlants(int nArea) {
    ScatterPlants(nArea, static_cast<uint32_t>(std::time(nullptr)));
}

void CMap::ScatterPlants(int nArea, uint32_t dwSeed) {
    if (nArea < 0 || nArea >= m_DecorationList.GetCount())
        return;
    const MapDecorationArea& area = m_DecorationList.m_Areas[static_cast<size_t>(nArea)];
    m_nDecorationKind = area.plantKind;
    // The ground height is read once, at the area's own cell, and handed over for the whole area.
    m_DecorationList.ScatterPlants(area.plantKind, nArea, dwSeed, GetCellHeight(area.cellX, area.cellZ));
}

void CMap::UpdateDecorationVisibility() {
    const plat::Vec3 eye = {g_Camera.m_vTarget.x + g_Camera.m_vEyeOffset.x,
                            g_Camera.m_vTarget.y + g_Camera.m_vEyeOffset.y,
                            g_Camera.m_vTarget.z + g_Camera.m_vEyeOffset.z};
    int nActive = 0;
    CDecorationList& list = m_DecorationList;
    for (int i = 0; i < list.GetCount(); ++i) {
        const MapDecorationArea& area = list.m_Areas[static_cast<size_t>(i)];
        if (area.active == 0)
            continue;
        ++nActive;
        const float h = GetCellHeight(area.cellX, area.cellZ);
        const float fX = 8.0f * area.cellX;
        const float fZ = 8.0f * area.cellZ;
        const float fHalf = area.side / 8.0f;
        const bool bVisible = g_Camera.IsBoxInFrustum(fX, h, fZ, fHalf, h + 30.0f, fHalf);
        list.m_Visible[static_cast<size_t>(i)] = bVisible ? 1 : 0;
        if (bVisible) {
            // Adding 4 moves from the cell's corner to its middle: cell 10 starts at 80 and is
            // measured from 84. Areas out of view keep an old distance, which the draw doesn't
            // read because it tests the flag first.
            const float dx = fX + 4.0f - eye.x;
            const float dy = h - eye.y;
            const float dz = fZ + 4.0f - eye.z;
            list.m_Distances[static_cast<size_t>(i)] = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    // Counts the active areas, whether or not they are in view.
    m_nVisibleDecorations = nActive;
}

plat::HResult CMap::RenderEnvironment() {
    if (m_pDevice == nullptr)
        return plat::kFail;
    plat::GfxDevice& d = *m_pDevice;
    // Without culling, plants show from both sides. The alpha test drops pixels with alpha below
    // 80 of 255.
    d.SetRenderState(plat::rs::kCullMode, plat::kCullNone);
    d.SetRenderState(plat::rs::kAlphaBlendEnable, 1);
    d.SetRenderState(plat::rs::kAlphaTestEnable, 1);
    d.SetRenderState(plat::rs::kAlphaRef, 80);
    d.SetRenderState(plat::rs::kAlphaFunc, plat::kCmpGreaterEqual);

    plat::GfxMaterial material{};
    material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
    // With no light key the material stays plain white. With one, 0.1 is added to each colour
    // channel, so a diffuse value of 0.5 becomes 0.6; nothing is clamped here.
    const LightKey* pKey =
        g_SceneTint.TintsObjects() ? g_GameRules.GetLightKey(g_SceneTint.m_nMood) : nullptr;
    if (pKey != nullptr) {
        material.diffuse = {pKey->fDiffuse[0] + 0.1f, pKey->fDiffuse[1] + 0.1f, pKey->fDiffuse[2] + 0.1f,
                            1.0f};
        material.ambient = {pKey->fAmbient[0] + 0.1f, pKey->fAmbient[1] + 0.1f, pKey->fAmbient[2] + 0.1f,
                            1.0f};
    }

    CDecorationList& list = m_DecorationList;
    for (int i = 0; i < list.GetCount(); ++i) {
        const size_t n = static_cast<size_t>(i);
        const MapDecorationArea& area = list.m_Areas[n];
        if (area.active == 0 || list.m_Visible[n] == 0 || area.plantKind >= g_Environment.GetCount())
            continue;
        const float dist = list.m_Distances[n];
        if (dist >= kDecorationFar) {
            // Clears the flag as well, so the area counts as hidden until the next visibility
            // update.
            list.m_Visible[n] = 0;
            continue;
        }
        // The factor 0.005 is 1 / (450 - 250), so the fade reaches zero just where areas stop
        // being drawn. At distance 350 the alpha is 0.7 - 100 * 0.005 * 0.7 = 0.35.
        material.diffuse.a = dist < kDecorationNear
                                 ? kDecorationAlpha
                                 : kDecorationAlpha - (dist - kDecorationNear) * 0.005f * kDecorationAlpha;
        d.SetMaterial(material);
        list.DrawPlants(i);
    }

    // Leaves alpha test and blending off, culling on and linear filtering on stage 0 for whatever
    // is drawn next.
    d.SetRenderState(plat::rs::kAlphaTestEnable, 0);
    d.SetRenderState(plat::rs::kAlphaBlendEnable, 0);
    d.SetRenderState(plat::rs::kCullMode, plat::kCullCcw);
    d.SetTextureStageState(0, plat::tss::kMipFilter, plat::kFilterLinear);
    d.SetTextureStageState(0, plat::tss::kMagFilter, plat::kFilterLinear);
    d.SetTextureStageState(0, plat::tss::kMinFilter, plat::kFilterLinear);
    return plat::kOk;
}
