// The instance kinds: where an instance's anchor goes each frame and when
// it gives up on its target.
#include "EffectInstanceFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "effect/EffectManager.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace effecttest;

namespace {

// Starts effects of many instance kinds through g_EffectManager.AddEffect, runs the effect pass
// frame by frame and checks the anchor that Pos reads and whether Slot says the instance is free.
// The first frame after AddEffect only starts the instance, so Frames(n) stands for n - 1 steps of
// 0.02 s. Targets are the own character (kMyId with -1) or an NPC that PutNpc writes into slot 5
// of the global g_Map and RemoveNpc takes away. A test with a table of rows has to free slot 0
// before its next row, since the checks look there.
constexpr float kTolerance = 0.05f;
constexpr float kPi = 3.14159265f;

class EffectKindTest : public EffectInstanceFixture {
protected:
    // g_Map is global and outlives the test, so slot 5 goes back to an empty record and an
    // identity matrix before the base fixture takes down the rest. This also covers a test that
    // ends early on a failed ASSERT, as gtest still calls TearDown.
    void TearDown() override {
        g_Map.m_NpcInfo[kNpcSlot] = NpcInfo{};
        g_Map.m_NpcTable[kNpcSlot].m_matWorld = plat::Matrix4::Identity();
        EffectInstanceFixture::TearDown();
    }
    // NPC kind nKind with unique id nUnique in slot 5 at (x, y, z).
    static void PutNpc(int nKind, int nUnique, float x, float y, float z, int nCell = -1) {
        CCharacter& chr = g_Map.m_NpcTable[kNpcSlot];
        chr.m_bPC = 0;
        chr.m_nTableIndex = kNpcSlot;
        // The record is emptied before it is filled, so nothing from an earlier row stays in the
        // fields that are not set here. The cell stays -1 unless a test needs it, as the one for
        // kind 97 does.
        g_Map.m_NpcInfo[kNpcSlot] = NpcInfo{};
        g_Map.m_NpcInfo[kNpcSlot].idx = nKind;
        g_Map.m_NpcInfo[kNpcSlot].uniq = nUnique;
        g_Map.m_NpcInfo[kNpcSlot].cell = nCell;
        PlaceCharacter(chr, x, y, z);
    }
    // Clears only the record in m_NpcInfo. The character in m_NpcTable keeps its values, so an
    // effect has to notice the absence from the record.
    static void RemoveNpc() { g_Map.m_NpcInfo[kNpcSlot] = NpcInfo{}; }

    static constexpr int kNpcSlot = 5;
};

// p is evaluated three times, once per axis, so pass an expression without side effects, such as
// Pos(0). The do/while turns the three checks into one statement that ends with the caller's
// semicolon.
#define EXPECT_POS(p, ex, ey, ez)                                                                            \
    do {                                                                                                     \
        EXPECT_NEAR((p).x, (ex), kTolerance);                                                                \
        EXPECT_NEAR((p).y, (ey), kTolerance);                                                                \
        EXPECT_NEAR((p).z, (ez), kTolerance);                                                                \
    } while (0)

// Kind 1 flies to the middle of the target and arrives as its life runs out.
TEST_F(EffectKindTest, StraightFlightsArriveWhenTheLifeRunsOut) {
    // Half the life in steps of 0.02 s: 0.5 / 0.02 = 25 and 1.0 / 0.02 = 50. Both rows must reach
    // the same halfway point, so the speed has to follow from the life.
    const struct {
        float fLife;
        int nHalfSteps; // steps to half the way
    } rows[] = {{1.0f, 25}, {2.0f, 50}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fLife);
        g_EffectManager.AddEffect(0.0f, 10, 1, r.fLife, kMyId, -1);
        Frame(); // the start frame does not move
        EXPECT_POS(Pos(0), 0.0f, 0.0f, 0.0f);
        Frames(r.nHalfSteps);
        EXPECT_POS(Pos(0), 50.0f, 4.0f, 100.0f);
        plat::Vec3 last = Pos(0);
        // The instance frees itself at the end of its life, so the position is copied before each
        // frame. After the loop, last holds the anchor from just before the frame that freed the
        // slot.
        while (!Slot(0).IsFree()) {
            last = Pos(0);
            Frame();
        }
        EXPECT_POS(last, 100.0f, kPcHeight / 2, 200.0f);
    }
}

TEST_F(EffectKindTest, Kind5EndsBesideTheTargetClimbingFastestFarOut) {
    g_EffectManager.AddEffect(0.0f, 10, 5, 1.0f, kMyId, -1);
    Frame();
    std::vector<float> climbs;
    plat::Vec3 last = Pos(0);
    while (!Slot(0).IsFree()) {
        last = Pos(0);
        Frame();
        // The step that frees the slot adds no climb, as there is no living instance left to
        // measure.
        if (!Slot(0).IsFree())
            climbs.push_back(Pos(0).y - last.y);
    }
    // The flight ends 8 short of the feet at (100, 0, 200) on both x and z, hence 92 and 192.
    EXPECT_NEAR(last.x, 92.0f, 0.5f);
    EXPECT_NEAR(last.z, 192.0f, 0.5f);
    // Guards the indexes 0, 10 and 20 below. A life of 1 s has about 50 steps, so 21 climbs are
    // there unless the flight ends early.
    ASSERT_GE(climbs.size(), 21u);
    EXPECT_GT(climbs[0], climbs[10]);
    EXPECT_GT(climbs[10], climbs[20]);
}

// One step of 20 ms from (0, 0, 0) with life 1 toward feet (100, 0, 200).
TEST_F(EffectKindTest, CurvedFlightsBendByTheirSideVector) {
    // With life 1, one step homes by 0.02 of the way. Kind 5 then gives x = 92 * 0.02 + 2 * 192 *
    // 0.02 = 9.52, y = 2 * 212.9 * 0.02 = 8.52 and z = 192 * 0.02 - 2 * 92 * 0.02 = 0.16.
    const float dt = 0.02f;
    const float dG6 = std::sqrt(100.0f * 100.0f + 200.0f * 200.0f); // kind 6: from the feet
    const float dG5 = std::sqrt(92.0f * 92.0f + 192.0f * 192.0f);
    // Kind 6 pushes along (-200, 100), at right angles to the way (100, 200). Kind 5 pushes to the
    // other side, (192, -92) across (92, 192). Kind 27 has both signs positive and half the
    // sideways factor, so its push is not at right angles.
    const struct {
        int nKind;
        plat::Vec3 want;
    } rows[] = {
        // homing 0.02 of the way to G, then the side push
        {6, {92.0f * dt - 2.0f * 200.0f * dt, 2.0f * dG6 * dt, 200.0f * dt + 2.0f * 100.0f * dt}},
        {5, {92.0f * dt + 2.0f * 192.0f * dt, 2.0f * dG5 * dt, 192.0f * dt - 2.0f * 92.0f * dt}},
        {27, {100.0f * dt + 200.0f * dt, 2.0f * dG6 * dt, 200.0f * dt + 100.0f * dt}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nKind);
        g_EffectManager.AddEffect(0.0f, 10, r.nKind, 1.0f, kMyId, -1);
        Frames(2);
        EXPECT_POS(Pos(0), r.want.x, r.want.y, r.want.z);
        // The life is far from over after one step, so without this the next row's instance would
        // not be the one in slot 0.
        g_EffectManager.RemoveEffect(10, r.nKind, kMyId, -1);
    }
}

TEST_F(EffectKindTest, Kind21LaysAGroundBandOnlyWithATrail) {
    g_EffectManager.AddEffect(0.0f, 10, 21, 1.0f, kMyId, -1, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    // One start frame and two steps, which leave two trail points.
    Frames(3);
    ASSERT_EQ(Slot(0).m_nTrail, 0);
    const CWeaponTrail& trail = g_EffectManager.m_Trails.m_Trail[0];
    ASSERT_EQ(trail.m_nPointCount, 2);
    // A band 7 high standing on the ground (height 0 + 0.5).
    EXPECT_NEAR(trail.m_vPointA[1].y, 4.0f, 1e-4);
    EXPECT_NEAR(trail.m_vPointB[1].y, -3.0f, 1e-4);
    // The upper edge is 0.5 + 3.5 = 4 and the lower one 0.5 - 3.5 = -3. m_vEdgeA has half of the 7
    // as its y and minus half the side vector as its x and z, which is why the next lines multiply
    // by -2.
    EXPECT_NEAR(trail.m_vEdgeA.y, 3.5f, 1e-6);
    // Its side vector is horizontal, of length 6, across the flight.
    const float nx = -2.0f * trail.m_vEdgeA.x, nz = -2.0f * trail.m_vEdgeA.z;
    EXPECT_NEAR(std::sqrt(nx * nx + nz * nz), 6.0f, 1e-4);
    // Dot product with the flight's direction (100, 200); zero means the band lies at right angles
    // to it.
    EXPECT_NEAR(nx * 100.0f + nz * 200.0f, 0.0f, 1e-2);

    // Without a trail it flies all the same.
    g_EffectManager.RemoveEffect(10, 21, kMyId, -1);
    for (CWeaponTrail& t : g_EffectManager.m_Trails.m_Trail)
        t.m_nPointCount = 0;
    // This flight also asks for trail texture slot 0 but is expected to end up with m_nTrail -1.
    // The x check then shows that moving does not depend on having a trail.
    g_EffectManager.AddEffect(0.0f, 10, 21, 1.0f, kMyId, -1, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    Frames(3);
    EXPECT_EQ(Slot(0).m_nTrail, -1);
    EXPECT_GT(Pos(0).x, 0.0f);
    // Standing on the target: no horizontal step, no band.
    for (CWeaponTrail& t : g_EffectManager.m_Trails.m_Trail)
        t.Reset();
    // The start equals the target's feet. The flight before it is still in the air without a
    // trail, so a point in trail 0 could only come from this one.
    g_EffectManager.AddEffect(0.0f, 10, 21, 1.0f, kMyId, -1, 100.0f, 0.0f, 200.0f, 0.0f, 0);
    Frames(3);
    EXPECT_EQ(g_EffectManager.m_Trails.m_Trail[0].m_nPointCount, 0);
}

TEST_F(EffectKindTest, Kind0SitsAboveTheNpcAndEndsWhenItLeaves) {
    const struct {
        int nSet, nNpcKind;
        float fRaise;
        uint8_t byHold;
    } rows[] = {{107, 36, 30.0f, 1},
                {106, 21, 34.0f, 1},
                {111, 172, 50.0f, 1},
                {108, 9, 22.0f, 1},
                {12, 36, 0.0f, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nSet);
        // The flag is global and the first four rows leave it at 1. Without this reset the last
        // row, which expects 0, would see the value of the row before.
        g_EffectManager.m_bHoldMeshEffects = 0;
        PutNpc(r.nNpcKind, 300, 40.0f, 5.0f, 48.0f);
        g_EffectManager.AddEffect(0.0f, r.nSet, 0, 5.0f, 300, r.nNpcKind);
        Frames(2);
        // Sets 107 and 12 are both tried on NPC kind 36, yet one is raised by 30 (5 + 30 = 35) and
        // the other not at all, so the set has a say in the raise.
        EXPECT_POS(Pos(0), 40.0f, 5.0f + r.fRaise, 48.0f);
        EXPECT_EQ(g_EffectManager.m_bHoldMeshEffects, r.byHold);
        RemoveNpc();
        // The first frame without the NPC still leaves the instance in its slot; the second one
        // frees it.
        Frame();
        EXPECT_FALSE(Slot(0).IsFree());
        Frame();
        EXPECT_TRUE(Slot(0).IsFree());
    }
}

TEST_F(EffectKindTest, WhenTheNpcLeavesKind14EndsAndKind29Stays) {
    const struct {
        int nKind;
        bool bEnds;
    } rows[] = {{14, true}, {15, true}, {16, true}, {29, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nKind);
        PutNpc(40, 301, 16.0f, 0.0f, 24.0f);
        g_EffectManager.AddEffect(0.0f, 10, r.nKind, 1.0f, 301, 40, 3.0f, 4.0f, 5.0f);
        Frames(3);
        RemoveNpc();
        Frames(2);
        EXPECT_EQ(Slot(0).IsFree(), r.bEnds);
        if (!r.bEnds) {
            // Kind 29 stands at the point given to AddEffect, not at the NPC's last place (16, 0,
            // 24).
            EXPECT_POS(Pos(0), 3.0f, 4.0f, 5.0f);
            // 60 frames are 1.2 s, longer than the whole life of 1 s.
            Frames(60);
            EXPECT_TRUE(Slot(0).IsFree()) << "it runs to the end of its life";
        }
        g_EffectManager.RemoveEffect(10, r.nKind, 301, 40);
    }
}

TEST_F(EffectKindTest, OrbitsTurnIn3Point6OrUnitedIn1Point8Seconds) {
    // 90 steps of 0.02 s are 1.8 s for half a turn, or 2 degrees a step. 45 steps are 0.9 s, or 4
    // degrees a step. The united orbit is also twice as wide.
    const struct {
        bool bUnited;
        int nHalfTurnSteps;
        float fRadius;
    } rows[] = {{false, 90, 4.0f}, {true, 45, 8.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bUnited);
        g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = r.bUnited ? 2002 : -1;
        g_EffectManager.AddEffect(0.0f, 10, 17, 1000.0f, kMyId, -1);
        // The start frame runs on its own, so that the steps after it make exactly half a turn.
        Frame();
        Frames(r.nHalfTurnSteps);
        EXPECT_POS(Pos(0), 0.0f, kPcHeight / 2, -r.fRadius);
        Frames(r.nHalfTurnSteps);
        EXPECT_POS(Pos(0), 0.0f, kPcHeight / 2, r.fRadius);
        // A whole turn has been run by now, so the angle must have wrapped instead of growing on.
        EXPECT_LT(Slot(0).m_fOrbitAngle, 360.0f);
        g_EffectManager.RemoveEffect(10, 17, kMyId, -1);
    }
}

TEST_F(EffectKindTest, DriftPairsMoveAlike) {
    const int pairs[][2] = {{89, 91}, {90, 92}, {93, 95}, {94, 96}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p[0]);
        g_EffectManager.AddEffect(0.0f, 10, p[0], 1.0f, -1, -1, 1.0f, 2.0f, 3.0f);
        g_EffectManager.AddEffect(0.0f, 10, p[1], 1.0f, -1, -1, 1.0f, 2.0f, 3.0f);
        Frames(11);
        // Compared without tolerance, as a pair must move exactly alike. x must also have left 1,
        // or two effects standing still would pass.
        EXPECT_EQ(Pos(0).x, Pos(1).x);
        EXPECT_EQ(Pos(0).z, Pos(1).z);
        EXPECT_EQ(Pos(0).y, 2.0f);
        EXPECT_NE(Pos(0).x, 1.0f);
        g_EffectManager.RemoveEffect(10, p[0], -1, -1);
        g_EffectManager.RemoveEffect(10, p[1], -1, -1);
    }
    // The ring's first direction: 40 units a second along +x.
    g_EffectManager.AddEffect(0.0f, 10, 33, 1.0f, -1, -1);
    Frames(11);
    // Ten steps of 0.02 s are 0.2 s, and 40 * 0.2 = 8.
    EXPECT_POS(Pos(0), 8.0f, 0.0f, 0.0f);
}

TEST_F(EffectKindTest, Kind98PlacesBySet) {
    // The anchor stands 30, 8 or 0 above the character's feet, depending on the set, and bFollows
    // tells whether it comes along when the character moves. Set 186 keeps the point given to
    // AddEffect instead.
    const struct {
        int nSet;
        plat::Vec3 first;
        bool bFollows;
    } rows[] = {
        {172, {100.0f, 30.0f, 200.0f}, false}, {181, {100.0f, 0.0f, 200.0f}, false},
        {242, {100.0f, 30.0f, 200.0f}, true},  {179, {100.0f, 8.0f, 200.0f}, true},
        {186, {1.0f, 1.0f, 1.0f}, false},      {12, {100.0f, 0.0f, 200.0f}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nSet);
        // The row before left the character at (300, 0, 40), so it is put back first.
        PlaceMe(100.0f, 0.0f, 200.0f);
        const float x0 = r.nSet == 186 ? 1.0f : 0.0f;
        g_EffectManager.AddEffect(0.0f, r.nSet, 98, 1000.0f, kMyId, -1, x0, x0, x0);
        Frames(2);
        EXPECT_POS(Pos(0), r.first.x, r.first.y, r.first.z);
        PlaceMe(300.0f, 0.0f, 40.0f);
        Frame();
        // One check for both outcomes: a follower must have x at exactly 300, and the others must
        // not.
        EXPECT_EQ(Pos(0).x == 300.0f, r.bFollows);
        g_EffectManager.RemoveEffect(r.nSet, 98, kMyId, -1);
    }
}

TEST_F(EffectKindTest, Kind7StandsInFrontRaisedWhenRiding) {
    // Only horse state 1 with mode 0 raises the point, by 10. The heading turns the 6 units into
    // (-6 sin, -6 cos) on x and z: heading 0 gives (0, -6) and half of pi gives (-6, 0).
    const struct {
        uint8_t byHorse;
        int nMode;
        float fHeading;
        float x, y, z;
    } rows[] = {{1, 0, 0.0f, 0.0f, 10.0f, -6.0f},
                {1, 1, 0.5f * kPi, -6.0f, 0.0f, 0.0f},
                {0, 0, 0.0f, 0.0f, 0.0f, -6.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << int(r.byHorse) << "/" << r.nMode);
        g_Pc.m_MyEntry.byHorseState = r.byHorse;
        g_Pc.m_MyEntry.nHorseMode = r.nMode;
        g_Pc.m_MyCharacter.m_fHeading = r.fHeading;
        g_EffectManager.AddEffect(0.0f, 10, 7, 1000.0f, kMyId, -1);
        Frames(2);
        // The point 6 in front of the feet (at (100, 0, 200)) less the middle.
        EXPECT_POS(Pos(0), r.x, r.y, r.z);
        g_EffectManager.RemoveEffect(10, 7, kMyId, -1);
    }
    g_Pc.m_MyCharacter.m_fHeading = 0.0f;
}

TEST_F(EffectKindTest, Kind12LobsAndEndsWhenTheTargetIsGone) {
    PutNpc(40, 302, 64.0f, 0.0f, 0.0f);
    g_EffectManager.AddEffect(0.0f, 10, 12, 1.0f, 302, 40);
    Frames(2);
    EXPECT_GT(Pos(0).y, 0.0f) << "the lob rises with the distance";
    EXPECT_GT(Pos(0).x, 0.0f);
    RemoveNpc(); // its middle point is now at x = z = 0
    // As with kind 0, the instance outlives the first frame without its target and is freed in the
    // second.
    Frame();
    EXPECT_FALSE(Slot(0).IsFree());
    Frame();
    EXPECT_TRUE(Slot(0).IsFree());
}

TEST_F(EffectKindTest, RandomWalksStayAtHeight3) {
    const struct {
        int nKind;
        int sx, sz; // signs of the moves
    } rows[] = {{8, 1, 1}, {9, 1, -1}, {10, -1, 1}, {11, -1, -1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nKind);
        g_EffectManager.AddEffect(0.0f, 10, r.nKind, 1.0f, kMyId, -1);
        Frames(11); // 10 steps of 0.02 s at 4 to 20 units a second
        const plat::Vec3 p = Pos(0);
        EXPECT_EQ(p.y, 3.0f);
        // 0.2 s at 4 to 20 units a second is 0.8 to 4 units on each axis. Multiplying by the
        // expected sign folds the four kinds onto this one range.
        EXPECT_GE(p.x * r.sx, 0.8f - 1e-4);
        EXPECT_LE(p.x * r.sx, 4.0f + 1e-4);
        EXPECT_GE(p.z * r.sz, 0.8f - 1e-4);
        EXPECT_LE(p.z * r.sz, 4.0f + 1e-4);
        g_EffectManager.RemoveEffect(10, r.nKind, kMyId, -1);
    }
}

TEST_F(EffectKindTest, Kind97StandsOnTheNpcCell) {
    g_Pc.m_nMapWidth = 64;
    // Cell 3 * 64 + 5 = 197 is column 5 of row 3 at a map width of 64. The character itself stands
    // at (0, 0, 0), so the expected x = 44 and z = 28, the middle of a cell 8 wide, can only come
    // from the cell number.
    PutNpc(40, 303, 0.0f, 0.0f, 0.0f, 3 * 64 + 5);
    g_EffectManager.AddEffect(0.0f, 10, 97, 1.0f, 303, 40, 1.0f, 1.0f, 1.0f);
    Frames(2);
    EXPECT_POS(Pos(0), 5 * 8 + 4.0f, kNpcHeight, 3 * 8 + 4.0f);
    // Absent: the point stays.
    RemoveNpc();
    g_EffectManager.RemoveEffect(10, 97, 303, 40);
    // A new instance is needed here: the one above already had its anchor moved to the cell, while
    // this one never sees the NPC.
    g_EffectManager.AddEffect(0.0f, 10, 97, 1.0f, 303, 40, 1.0f, 1.0f, 1.0f);
    Frames(2);
    EXPECT_POS(Pos(0), 1.0f, 1.0f, 1.0f);
    g_Pc.m_nMapWidth = 512;
}

// Kind 32 on an NPC of kind 182 sits on attachment bone 0 of model 182;
// other targets leave it where it started.
TEST_F(EffectKindTest, Kind32SitsOnTheAttachmentBoneOfModel182) {
    constexpr int kRow = 1780; // an NPC animation row
    CResAni& ani = g_Player_Manager.m_Anis[Player_Manager::kNpcAniBase + kRow];
    ani.m_nBoneCount = 3;
    ani.m_nFrameCount = 1;
    ani.m_Bones.assign(3, AniBone{});
    // Bone b is shifted by (1, 10 * b, 0), so each bone has its own height and a wrong bone index
    // shows in y.
    for (int b = 0; b < 3; ++b)
        ani.m_Bones[static_cast<size_t>(b)].keys = {{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 10.0f * b, 0.0f}};
    const struct {
        int nKind;
        plat::Vec3 at;
    } rows[] = {{182, {41.0f, 25.0f, 48.0f}}, {40, {3.0f, 4.0f, 5.0f}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nKind);
        // Both kinds get the same model data, so only the NPC kind can make the difference.
        // Attachment bone 0 names bone 2, which gives (40, 5, 48) + (1, 20, 0) = (41, 25, 48) for
        // kind 182.
        ChrModelInfo& info = g_Player_Manager.m_pNpcModelInfo[r.nKind];
        info.m_Motions.assign(ChrModelInfo::kNpcMotionCount, MotionRow{});
        info.m_Motions[3] = {kRow, -1, 1};
        info.m_nAttachBone[0] = 2;
        PutNpc(r.nKind, 310, 40.0f, 5.0f, 48.0f);
        CCharacter& chr = g_Map.m_NpcTable[kNpcSlot];
        chr.m_nAniIdx = Player_Manager::kNpcAniBase + kRow;
        chr.m_vScale[0] = chr.m_vScale[1] = chr.m_vScale[2] = 1.0f;
        chr.m_nFrame = 0;
        chr.m_nFrameLast = 0;
        g_EffectManager.AddEffect(0.0f, 10, 32, 5.0f, 310, r.nKind, 3.0f, 4.0f, 5.0f);
        Frames(2);
        EXPECT_POS(Pos(0), r.at.x, r.at.y, r.at.z);
        g_EffectManager.RemoveEffect(10, 32, 310, r.nKind);
        // g_Player_Manager and g_Map are global, so what was filled in is undone. The character
        // lets go of the animation first, before the model entry and then the bones are cleared.
        chr.m_nAniIdx = -1;
        info = ChrModelInfo{};
    }
    ani.m_Bones.clear();
    ani.m_nBoneCount = 0;
    ani.m_nFrameCount = 0;
}

TEST_F(EffectKindTest, PlayerBoneKindsEndForAnAbsentPlayer) {
    const struct {
        int nUnique;
        bool bEnds;
    } rows[] = {{kMyId, false}, {4242, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nUnique);
        // The life of 1000 s cannot run out in three frames, so a free slot can only mean that the
        // player was not found.
        g_EffectManager.AddEffect(0.0f, 10, 18, 1000.0f, r.nUnique, -1);
        Frames(3);
        EXPECT_EQ(Slot(0).IsFree(), r.bEnds);
        g_EffectManager.RemoveEffect(10, 18, r.nUnique, -1);
    }
}

} // namespace
