// The characters' shadow pass over the terrain.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "player/PcManager.h"
#include "world/Map.h"

void CMap::RenderShadows() {
    const int shadow = g_App.m_Settings.sShadow;
    if (m_bLoaded == 0 || shadow <= 0 || g_pDevice == nullptr)
        return;
    plat::GfxDevice& d = *g_pDevice;
    d.CountPass("shadows");
    SetRenderPreset(39);
    d.SetTexture(0, nullptr);
    SetRenderPreset(shadow == 1 ? 40 : 41);
    // Blob shadows go to the device together at the end of the pass.
    if (shadow == 1)
        BeginBlobShadows();
    g_Pc.RenderPcShadows();
    RenderNpcShadows();
    EndBlobShadows();
    d.SetTexture(1, nullptr);
    d.SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
    d.SetRenderState(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha);
    d.SetRenderState(plat::rs::kLighting, 1);
    d.CountPass("world");
}
