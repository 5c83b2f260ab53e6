#pragma once

#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"
#include "world/Drawable.h"

#include <cstdint>

// A splash ring on the water: a unit quad that grows and fades. It draws
// nothing; its report goes to the debugger output.
class CWaterWave : public CDrawable {
public:
    static constexpr uint32_t kFvf = 0x102; // position, one texture pair
    struct Vertex {
        float x, y, z;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20);

    // The quad (4 vertices, 6 indices) in dynamic system-memory buffers.
    plat::HResult RestoreDeviceObjects() override;
    // kFail when not active. At scale 10 the ring becomes inactive (the step
    // still runs); more than 20 ms after the last step the ring grows by
    // 0.25 and fades by 0.025.
    plat::HResult Update();
    // The debug line "\nCWaterWave Render - %d, %d" while active.
    void Render();

    uint32_t m_dwFvf = kFvf;
    int32_t m_nUnused[2] = {};
    int32_t m_nVertices = 0;
    int32_t m_nIndices = 0;
    uint32_t m_dwLastStep = 0;
    plat::GfxMaterial m_Material; // diffuse alpha: the ring's alpha
    float m_fScale = 1.0f;
    uint8_t m_bActive = 0;
    plat::Vec3 m_vPos = {0.0f, 0.0f, 0.0f};
};

// Three rings that start one after another.
class CWaterWaveTriple {
public:
    static constexpr int kRings = 3;
    // Stage delays in ms: stage n moves on after kStageDelay[n].
    static constexpr uint32_t kStageDelay[4] = {10, 300, 350, 350};

    // All rings active (or inactive for Stop) at scale and alpha 1; stage 0.
    void Start();
    void Stop();
    // Steps and reports the rings of the stage (stage n: rings 0 .. n-1),
    // then moves the stage on when its delay has passed.
    void Step();
    void SetPosition(float x, float y, float z);
    // Free while the third ring is inactive.
    bool IsBusy() const { return m_Rings[2].m_bActive != 0; }

    CWaterWave m_Rings[kRings];
    uint32_t m_dwStageTime = 0;
    uint8_t m_byStage = 0;
};
