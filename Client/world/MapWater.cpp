// The map's water: the water-wave rings and the world render's water pass.
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "world/Map.h"
#include "world/WaterTextures.h"

void CMap::InitWaterWaves(plat::GfxDevice* pDevice) {
    for (CWaterWaveTriple& triple : m_WaterWaves) {
        for (CWaterWave& ring : triple.m_Rings) {
            ring.InitDeviceObjects(pDevice);
            ring.RestoreDeviceObjects();
        }
        triple.m_byStage = 0;
    }
}

void CMap::ReleaseWaterWaves() {
    for (CWaterWaveTriple& triple : m_WaterWaves)
        for (CWaterWave& ring : triple.m_Rings) {
            ring.InvalidateDeviceObjects();
            ring.DeleteDeviceObjects();
        }
}

void CMap::StopWaterWaves() {
    for (CWaterWaveTriple& triple : m_WaterWaves)
        triple.Stop();
}

void CMap::StepWaterWaves() {
    for (CWaterWaveTriple& triple : m_WaterWaves)
        if (triple.IsBusy())
            triple.Step();
}

plat::HResult CMap::StartWaterWave() {
    for (CWaterWaveTriple& triple : m_WaterWaves)
        if (!triple.IsBusy()) {
            triple.Start();
            return plat::kOk;
        }
    return plat::kFail;
}

plat::HResult CMap::StartWaterWaveAt(float x, float y, float z) {
    for (CWaterWaveTriple& triple : m_WaterWaves)
        if (!triple.IsBusy()) {
            triple.SetPosition(x, y, z);
            triple.Start();
            return plat::kOk;
        }
    return plat::kFail;
}

void CMap::RenderWater() {
    if (m_bWaveGrid == 0 || g_pDevice == nullptr)
        return;
    plat::GfxDevice& d = *g_pDevice;
    d.SetMaterial(m_TerrainMaterial);
    SetRenderPreset(11);
    StepWaterWaves();
    d.SetTextureStageState(0, plat::tss::kColorOp, plat::kTopModulate);
    d.SetTexture(0, g_WaterTextures.GetShared());
    if (m_nWaveTexture < g_WaterTextureTable.GetCount()) {
        SetRenderPreset(12);
        d.SetTexture(0, g_WaterTextureTable.Get(m_nWaveTexture));
        m_WaveGrid.Update();
        m_WaveGrid.Render();
    }
}
