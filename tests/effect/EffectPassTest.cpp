// The effect pass of the world render and the weapon-trail records.
#include "EffectInstanceFixture.h"

#include "app/FrameTime.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/ObservedCalls.h"
#include "platform/GfxStates.h"
#include "world/Map.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace effecttest;

namespace {

using Lines = std::vector<std::string>;

// Compares the exact device calls of one effect frame with a list put together beforehand. The
// parts that come from render presets are recorded by running those presets, so the list follows
// them when they change.
class EffectPassTest : public EffectInstanceFixture {
protected:
    // The device calls of a render preset.
    Lines Preset(int n) {
        // Clears the log and returns a copy of it, so an expected list has to be complete before
        // the measured frame begins.
        device->ClearCallLog();
        g_Map.SetRenderPreset(n);
        return device->CallLog();
    }
    static std::string State(uint32_t state, uint32_t value) {
        return "SetRenderState " + std::to_string(state) + " " + std::to_string(value);
    }
    static void Append(Lines& to, const Lines& from) { to.insert(to.end(), from.begin(), from.end()); }
};

TEST_F(EffectPassTest, TheRecordedSequenceWithAndWithoutTheMapFlag) {
    for (uint8_t flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        // Set before the presets are recorded, so the expected calls and the frame are taken under
        // the same flag.
        g_Map.m_byMapFlag = flag;
        Lines want = Preset(23);
        // The trails' set-up (no trail has points).
        Append(want, {"SetTransform 256", "SetVertexShader 322", "SetTexture 0 null"});
        Append(want, {State(plat::rs::kSrcBlend, plat::kBlendSrcAlpha),
                      State(plat::rs::kDestBlend, plat::kBlendInvSrcAlpha),
                      State(plat::rs::kCullMode, plat::kCullCcw), State(plat::rs::kLighting, 1)});
        // Flag 1 drops this whole bracket of four states; the states before and after it are the
        // same for both flags.
        if (flag != 1)
            Append(want, {State(plat::rs::kZWriteEnable, 0), State(plat::rs::kCullMode, plat::kCullNone),
                          State(plat::rs::kCullMode, plat::kCullCcw), State(plat::rs::kZWriteEnable, 1)});
        Append(want, {State(plat::rs::kCullMode, plat::kCullNone)});
        Append(want, {"SetVertexShader " + std::to_string(plat::kFvfMeshVertex)}); // no placement is active
        Append(want, Preset(24));
        Append(want, {State(plat::rs::kSrcBlend, plat::kBlendSrcAlpha),
                      State(plat::rs::kDestBlend, plat::kBlendDestAlpha)});
        Append(want, Preset(25));
        Append(want, Preset(26));

        // Stays empty: with no effect running, the frame may make no observed call.
        Lines calls = {};

        // The presets above filled the log, and earlier steps may have left observed calls; both
        // are emptied so that only the frame counts.
        device->ClearCallLog();
        TakeObservedCalls();
        // 25 ms reach both managers as 0.025 seconds.
        Frame(25);
        EXPECT_EQ(device->CallLog(), want);
        EXPECT_EQ(TakeObservedCalls(), calls);
        EXPECT_EQ(g_ParticleManager.m_fElapsed, 0.025f);
        EXPECT_EQ(g_BillboardManager.m_fElapsed, 0.025f);
    }
}

TEST_F(EffectPassTest, TheFrameTimeIsTheUnsignedMillisecondDifference) {
    // From 0xFFFFFFF0 to 0x10 the counter wraps. The unsigned difference is 0x20, so 32 ms or
    // 0.032 s; a signed or widened one would be far off.
    g_EffectManager.m_dwLastFrameTime = 0xFFFFFFF0u;
    g_dwFrameTime = 0x10u;
    g_EffectManager.AddEffect(0.0f, 10, 13, 100.0f, -1, -1);
    g_EffectManager.Render();
    // Wound back to give the second render the same 32 ms. The life drops by 0.032 only once, so
    // the render that starts the instance does not age it.
    g_EffectManager.m_dwLastFrameTime = 0xFFFFFFF0u;
    g_EffectManager.Render();
    EXPECT_NEAR(g_EffectManager.m_Instance[0].m_fLife, 100.0f - 0.032f, 1e-5);
    EXPECT_EQ(g_EffectManager.m_dwLastFrameTime, 0x10u);
}

TEST(WeaponTrailTest, FreeTrailsAndTheirPoints) {
    auto set = std::make_unique<CWeaponTrailSet>();
    EXPECT_EQ(set->FindFreeTrail(), 0);
    // A count of 0 means taken but still empty, not free. Only Reset makes a trail free again, as
    // the next search shows.
    set->m_Trail[0].m_nPointCount = 0;
    set->m_Trail[1].m_nPointCount = 0;
    EXPECT_EQ(set->FindFreeTrail(), 2);
    set->m_Trail[0].Reset();
    EXPECT_EQ(set->FindFreeTrail(), 0);
    for (CWeaponTrail& t : set->m_Trail)
        t.m_nPointCount = 0;
    EXPECT_EQ(set->FindFreeTrail(), -1);
    EXPECT_EQ(set->GetTrail(256), nullptr);
    EXPECT_EQ(set->GetTrail(-1), nullptr);

    CWeaponTrail& trail = set->m_Trail[3];
    // The y edges of 0.3 are used as they are, while z moves by half the size: 30 + 2 and 30 - 2
    // for size 4.
    trail.AddPoint({10.0f, 20.0f, 30.0f}, 4.0f);
    EXPECT_EQ(trail.m_nPointCount, 1);
    EXPECT_EQ(trail.m_vPointA[0].x, 10.0f);
    EXPECT_FLOAT_EQ(trail.m_vPointA[0].y, 20.3f);
    EXPECT_EQ(trail.m_vPointA[0].z, 32.0f);
    EXPECT_FLOAT_EQ(trail.m_vPointB[0].y, 19.7f);
    EXPECT_EQ(trail.m_vPointB[0].z, 28.0f);
    // A ground point adds the edges in full and ignores the given y of 99: x is -12.5 + 1 = -11.5,
    // and z on side B is 4 - 3 = 1.
    trail.SetEdges({1.0f, 2.0f, 3.0f}, {-1.0f, -2.0f, -3.0f});
    trail.AddGroundPoint({-12.5f, 99.0f, 4.0f});
    EXPECT_EQ(trail.m_nPointCount, 2);
    EXPECT_EQ(trail.m_vPointA[1].x, -11.5f);
    EXPECT_EQ(trail.m_vPointA[1].y, 2.5f); // terrain 0 + 0.5 + 2
    EXPECT_EQ(trail.m_vPointB[1].z, 1.0f);
    // Has to bring the default edges back as well, or the next user of the trail would get those
    // set above.
    trail.Reset();
    EXPECT_TRUE(trail.IsFree());
    EXPECT_EQ(trail.m_nSubdivision, 3);
    EXPECT_EQ(trail.m_vEdgeA.y, 0.3f);
    EXPECT_EQ(trail.m_vEdgeB.z, -1.0f);
}

TEST(WeaponTrailTest, The65thPointDropsTheOldest) {
    auto set = std::make_unique<CWeaponTrailSet>();
    CWeaponTrail& trail = set->m_Trail[0];
    trail.m_nPointCount = 0;
    // x runs from 0 to 64. The last point pushes out x 0, so index 0 holds 1 and index 63 holds
    // 64, and both sides have to shift together.
    for (int i = 0; i < 65; ++i)
        trail.AddPoint({static_cast<float>(i), 0.0f, 0.0f}, 2.0f);
    EXPECT_EQ(trail.m_nPointCount, CWeaponTrail::kMaxPoints);
    EXPECT_EQ(trail.m_vPointA[0].x, 1.0f);
    EXPECT_EQ(trail.m_vPointB[0].x, 1.0f);
    EXPECT_EQ(trail.m_vPointA[63].x, 64.0f);
    EXPECT_EQ(trail.m_vPointB[63].x, 64.0f);
}

} // namespace
