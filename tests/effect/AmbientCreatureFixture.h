#pragma once

// The butterflies and birds over sample map 1 on a device that keeps the
// world matrices and materials of its draws: the sample folder (written once
// for the test program), map 1 loaded, the own character on cell (32, 32),
// the game in the world, a manual clock behind the frame clock and the
// game's generator seeded.
#include "EffectFixture.h"

#include "effect/AmbientCreatures.h"
#include "platform/Clock.h"
#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"

#include <cstdint>
#include <vector>

namespace effecttest {

// A null device that also keeps each world matrix and material set.
class RecordingDevice : public plat::NullDevice {
public:
    using plat::NullDevice::NullDevice;
    plat::HResult SetTransform(uint32_t state, const plat::Matrix4& matrix) override;
    plat::HResult SetMaterial(const plat::GfxMaterial& material) override;

    std::vector<plat::Matrix4> worlds;
    std::vector<plat::GfxMaterial> materials;
};

class AmbientCreatureFixture : public EffectFixture {
protected:
    static constexpr int kOwnCell = 32;
    static constexpr float kCentre = 8.0f * kOwnCell + 4.0f;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The frame clock at ms (the manual clock moved there).
    void SetClock(uint32_t ms);
    // Both kinds' textures and first placement at the current clock.
    void InitBoth();
    // One frame of the kind at the clock, after fElapsed seconds.
    plat::HResult Frame(int nKind, uint32_t ms, float fElapsed);
    // The ground under a place.
    static float Ground(float x, float z);
    // The flock placed by hand at (x, z) with count birds, all inside the map.
    static void SetFlock(float x, float z, int nCount);

    RecordingDevice* recorder = nullptr;
    CAmbientCreatures& ac = g_AmbientCreatures;

private:
    plat::ManualClock m_clock;
    int m_nSavedMode = 0;
};

// Sample map 1 loaded for the creatures: the own character on cell
// (nOwnCell, nOwnCell) and the map's width in cells.
::testing::AssertionResult LoadCreatureMap(plat::GfxDevice* pDevice, int nOwnCell);
// The map and its device objects freed, the own cell and width as before.
void UnloadCreatureMap();

// Whether two matrices agree within tolerance.
::testing::AssertionResult SameMatrix(const plat::Matrix4& a, const plat::Matrix4& b,
                                      float tolerance = 1e-4f);

} // namespace effecttest
