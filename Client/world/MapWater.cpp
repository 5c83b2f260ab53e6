// The map's water-wave rings.
#include "world/Map.h"

// Device objects are initialised before they are restored, ring by ring, and ReleaseWaterWaves
// undoes the pair in the opposite order.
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

// Takes the first idle triple in array order. When all are busy nothing starts and the caller gets
// kFail; a running wave is not cut short to make room.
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
            // The position is set on an idle triple only, so a wave still running keeps its place.
            triple.SetPosition(x, y, z);
            triple.Start();
            return plat::kOk;
        }
    return plat::kFail;
}
