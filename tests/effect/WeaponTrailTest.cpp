// Weapon trails drawn as ribbons: the samples of the curve through their
// points, the strip of vertices and the set's texture.
#include "EffectFixture.h"

#include "effect/WeaponTrailSet.h"
#include "platform/GfxStates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace effecttest;

namespace {

using Calls = std::vector<std::string>;

// Feeds points into weapon trails and checks the ribbon built from them, first as sample and
// vertex values, then as the calls logged by the null device. AddPoint() collects points,
// CWeaponTrail::Render() turns them into samples and a triangle strip, and
// CWeaponTrailSet::Render() sets the transform, vertex format and texture before drawing its
// trails. Rendering takes place inside the scene that SetUp opens and TearDown closes.
class WeaponTrailDrawTest : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        set = std::make_unique<CWeaponTrailSet>();
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        // Tests that call a trail's own Render() bypass the set, which would otherwise choose this
        // format. Position, colour and one texture coordinate pair take 12 + 4 + 8 = 24 bytes, the
        // stride seen in the logged draws.
        device->SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse | (1u << plat::kFvfTexCountShift));
    }
    void TearDown() override {
        device->EndScene();
        EffectFixture::TearDown();
    }
    // A trail with points (10 k, 0, 0), k = 0 .. n - 1, of width 4.
    CWeaponTrail& Straight(int nPoints, int nTrail = 0) {
        // Trails are reused within a test, so the count is put back to 0 before new points are
        // added.
        CWeaponTrail& trail = set->m_Trail[nTrail];
        trail.m_nPointCount = 0;
        for (int k = 0; k < nPoints; ++k)
            trail.AddPoint({10.0f * static_cast<float>(k), 0.0f, 0.0f}, 4.0f);
        return trail;
    }
    // Keeps just the draw calls of the log. Each reads as primitive type (5 is a triangle strip),
    // triangle count and vertex stride.
    Calls Strips() const {
        Calls strips;
        for (const std::string& c : device->CallLog())
            if (c.rfind("DrawPrimitiveUP", 0) == 0)
                strips.push_back(c);
        return strips;
    }

    std::unique_ptr<CWeaponTrailSet> set;
};

// Each segment between points adds three samples and the last point one more: 5 points give 4 * 3
// + 1 = 13. Every sample makes two vertices, and a strip of 26 vertices has 24 triangles. A trail
// keeps at most 64 points, so 90 points give the same 190 samples as 64.
TEST_F(WeaponTrailDrawTest, SamplesAndTrianglesByPointCount) {
    struct Row {
        int nPoints;
        int nSamples;
        Calls strips;
    } rows[] = {
        {1, 0, {}},
        {2, 4, {"DrawPrimitiveUP 5 6 24"}},
        {5, 13, {"DrawPrimitiveUP 5 24 24"}},
        {64, 190, {"DrawPrimitiveUP 5 378 24"}},
        {90, 190, {"DrawPrimitiveUP 5 378 24"}}, // the oldest points went
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.nPoints);
        CWeaponTrail& trail = Straight(r.nPoints);
        device->ClearCallLog();
        trail.Render();
        EXPECT_EQ(trail.m_nSampleCount, r.nSamples);
        EXPECT_EQ(Strips(), r.strips);
    }
    // A subdivision that would need 512 samples draws nothing.
    CWeaponTrail& trail = Straight(64);
    trail.m_nSubdivision = 9;
    device->ClearCallLog();
    trail.Render();
    // The last row left this same trail with 190 samples, so the 0 shows that a refused Render()
    // leaves no old count behind.
    EXPECT_EQ(trail.m_nSampleCount, 0);
    EXPECT_TRUE(Strips().empty());
}

TEST_F(WeaponTrailDrawTest, TwoPointsGiveAStraightBandNewestFirst) {
    CWeaponTrail& trail = Straight(2);
    trail.Render();
    ASSERT_EQ(trail.m_nSampleCount, 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const WeaponTrailVertex& a = trail.m_Vertices[2 * k];
        const WeaponTrailVertex& b = trail.m_Vertices[2 * k + 1];
        // The four samples run back from the newest point at x = 10 to the oldest at 0, in steps
        // of 10 / 3.
        const float x = 10.0f - 10.0f * static_cast<float>(k) / 3.0f;
        EXPECT_NEAR(a.x, x, 1e-4f);
        EXPECT_NEAR(b.x, x, 1e-4f);
        // The two edges lie half the width apart from the centre in z, here 4 / 2 = 2, and are
        // shifted by 0.3 in y.
        EXPECT_NEAR(a.y, 0.3f, 1e-5f);
        EXPECT_NEAR(b.y, -0.3f, 1e-5f);
        EXPECT_NEAR(a.z, 2.0f, 1e-5f);
        EXPECT_NEAR(b.z, -2.0f, 1e-5f);
        EXPECT_EQ(a.diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(b.diffuse, 0xFFFFFFFFu);
        // u divides by the sample count, not by the count less one, so the four samples get 0,
        // 0.25, 0.5 and 0.75.
        EXPECT_FLOAT_EQ(a.u, static_cast<float>(k) / 4.0f);
        EXPECT_EQ(a.u, b.u);
        EXPECT_EQ(a.v, 0.0f);
        EXPECT_EQ(b.v, 1.0f);
    }
}

TEST_F(WeaponTrailDrawTest, TheCurvePassesThroughEveryPointAndUStopsShortOfOne) {
    CWeaponTrail& trail = set->m_Trail[0];
    trail.m_nPointCount = 0;
    const plat::Vec3 points[5] = {{0, 0, 0}, {10, 5, 0}, {20, 0, 8}, {30, -5, 0}, {40, 0, -8}};
    for (const plat::Vec3& p : points)
        trail.AddPoint(p, 2.0f);
    trail.Render();
    const int s = trail.m_nSampleCount;
    ASSERT_EQ(s, 13);
    // Sample 3 j is point 4 - j: the newest first.
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(trail.m_vSampleA[3 * j].x, points[4 - j].x, 1e-3f);
        EXPECT_NEAR(trail.m_vSampleA[3 * j].y, points[4 - j].y + 0.3f, 1e-3f);
        EXPECT_NEAR(trail.m_vSampleB[3 * j].z, points[4 - j].z - 1.0f, 1e-3f);
    }
    // Between the points the curve bends: sample 1 (t = 2/3 of the newest
    // segment) is off the straight chord.
    const float chord = points[3].y + (points[4].y - points[3].y) * 2.0f / 3.0f + 0.3f;
    EXPECT_GT(std::abs(trail.m_vSampleA[1].y - chord), 0.5f) << trail.m_vSampleA[1].y << " " << chord;
    EXPECT_EQ(trail.m_Vertices[0].u, 0.0f);
    // With 13 samples the last u is 12 / 13, about 0.92.
    EXPECT_FLOAT_EQ(trail.m_Vertices[2 * (s - 1)].u, static_cast<float>(s - 1) / static_cast<float>(s));
}

TEST_F(WeaponTrailDrawTest, TheSetDrawsTrailsWithPointsUnderItsTexture) {
    Members members = BaseMembers();
    SetMember(members, "effect\\tex\\tail-02.tga", Picture(0xFFFFFFFFu));
    UseArchive(members);
    ASSERT_EQ(set->LoadTexture(), plat::kOk);
    ASSERT_NE(set->m_pTexture[0], nullptr);
    EXPECT_EQ(set->m_pTexture[1], nullptr);
    Straight(3, 2);
    Straight(1, 5);
    set->m_Trail[7].m_nPointCount = 0; // claimed, no points yet
    device->ClearCallLog();
    set->Render();
    // One draw is expected: trail 2 has 3 points, hence 7 samples and 12 triangles, while the
    // single point of trail 5 makes no segment. The exact list also fixes the order, with state
    // set before the draw.
    EXPECT_EQ(device->CallLog(), (Calls{"SetTransform 256", "SetVertexShader 322", "SetTexture 0 4x4",
                                        "DrawPrimitiveUP 5 12 24"}));
    plat::Matrix4 world;
    ASSERT_EQ(device->GetTransform(plat::kTransformWorld, world), plat::kOk);
    const plat::Matrix4 identity = plat::Matrix4::Identity();
    EXPECT_EQ(std::memcmp(&world, &identity, sizeof(world)), 0);

    // The empty slot, and a missing file: the ribbon is drawn untextured.
    set->m_nTextureIndex = 1;
    device->ClearCallLog();
    set->Render();
    // The texture is the third call of Render(), after transform and vertex format. A null texture
    // is still set, so one bound earlier cannot stay in use.
    EXPECT_EQ(device->CallLog().at(2), "SetTexture 0 null");
    EXPECT_EQ(Strips().size(), 1u);
    UseArchive(BaseMembers());
    EXPECT_EQ(set->LoadTexture(), plat::kFail);
    // A failed load drops the texture loaded before instead of keeping it.
    EXPECT_EQ(set->m_pTexture[0], nullptr);
    set->m_nTextureIndex = 0;
    device->ClearCallLog();
    set->Render();
    EXPECT_EQ(device->CallLog().at(2), "SetTexture 0 null");
    EXPECT_EQ(Strips().size(), 1u);
}

} // namespace
