// Skeletal pose: bone matrices, skinning, frame stepping, the shadow camera
// and held-item matrices on a two-bone, three-frame animation.
#include "ChrMotionFixture.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"

#include <cmath>
#include <string>
#include <vector>

using namespace chrtest;

namespace {

// Poses a small skeleton and compares the bone matrices, the skinned vertices and the hand
// matrices with values worked out by hand or by a plain one-bone blend. SetUp plants one animation
// and one mesh in the global tables, Ready points a player at them, and AnimateSkeleton blends the
// current and next frame by m_fFrac before moving the vertices. Its results are read from the
// character's matrices and from a static position buffer, so they must be read before the next
// pose. Other tests step frames or ask for single bone, sheath and hand matrices without a full
// pose.
constexpr float kPi = 3.14159265f;
constexpr int kAni = 200; // motion 0 of model 0
// One mesh slot serves both the body and the quiver, which lets the two skinned results be
// compared directly.
constexpr int kMesh = 50;

void ExpectNear(const plat::Vec3& a, const plat::Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

void ExpectMatrix(const plat::Matrix4& a, const plat::Matrix4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << r << "," << c;
}

// The positions are packed three floats to a vertex, so vertex 2 starts at float 6. The buffer is
// static, not the character's own: a later pose overwrites what this returns.
plat::Vec3 Skinned(int nVertex) {
    const float* p = CCharacter::SkinnedPositions(0) + nVertex * 3;
    return {p[0], p[1], p[2]};
}

// Holds the two-bone animation, its mesh and the body item for the tests below. Since they sit in
// global tables, TearDown empties them and restores the shadow setting before the base fixture
// cleans up.
class PoseTest : public ChrMotionFixture {
protected:
    void SetUp() override {
        ChrMotionFixture::SetUp();
        // Bone 0 turns from identity to 90 degrees about y and moves along
        // x; bone 1 only rises.
        CResAni& ani = g_Player_Manager.m_Anis[kAni];
        ani.m_bLoaded = 1;
        ani.m_nBoneCount = 2;
        ani.m_nFrameCount = 3;
        ani.m_Bones.resize(2);
        const float s = std::sin(kPi / 4), c = std::cos(kPi / 4);
        // A key is a quaternion followed by a position, and the quaternion holds half the angle.
        // So s and c at 45 degrees mean a 90 degree turn about y, and the third key {0, 1, 0, 0}
        // is 180 degrees. The x position goes 0, 2, 4.
        ani.m_Bones[0].keys = {{0, 0, 0, 1, 0, 0, 0}, {0, s, 0, c, 2, 0, 0}, {0, 1, 0, 0, 4, 0, 0}};
        ani.m_Bones[1].keys = {{0, 0, 0, 1, 0, 10, 0}, {0, 0, 0, 1, 0, 20, 0}, {0, 0, 0, 1, 0, 30, 0}};
        for (int motion : {0, 60})
            g_Player_Manager.m_Motions[0][motion] = {kAni, -1, 3};
        // The third vertex is tied to bone 2, one past the animation's two bones, to show that
        // such a vertex is not moved.
        SetMesh({{1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2});
        body = Item(2, 0);
        g_Player_Manager.m_ItemModels[body].m_nMesh = kMesh;
        m_nSavedShadow = g_App.m_Settings.sShadow;
    }
    void TearDown() override {
        g_App.m_Settings.sShadow = static_cast<int16_t>(m_nSavedShadow);
        g_Player_Manager.m_Anis[kAni].Release();
        g_Player_Manager.m_Meshes[kMesh].m_Vertices.clear();
        g_Player_Manager.m_Meshes[kMesh].m_VertexBones.clear();
        ChrMotionFixture::TearDown();
    }
    // The bone list runs parallel to the positions, one bone for each vertex. Each vertex gets the
    // normal (0, 1, 0), so a test can tell whether the rest of the vertex was copied.
    static void SetMesh(const std::vector<plat::Vec3>& positions, const std::vector<int32_t>& bones) {
        CResMesh& mesh = g_Player_Manager.m_Meshes[kMesh];
        mesh.m_Vertices.clear();
        for (const plat::Vec3& p : positions)
            mesh.m_Vertices.push_back({p.x, p.y, p.z, 0, 1, 0, 0, 0});
        mesh.m_VertexBones = bones;
    }
    // A model-0 player in slot 3 wearing the mesh, frame 0 of the animation.
    void Ready(CCharacter& c, float t) {
        c.CreatePcState();
        c.m_nPartItem[0] = body;
        c.m_nAniIdx = kAni;
        c.m_nFrame = 0;
        c.m_nFrameLast = 2;
        // The blend weight between the current frame and the next: 0 is the current key alone, 0.5
        // the middle of the two.
        c.m_fFrac = t;
        // A first phase of 1 makes the motion loop, so after the last frame, 2, the next one is 0.
        c.m_Action.firstPhase = 1;
    }

    // Index of the body item model that carries kMesh. SetUp assigns it, so Ready must not run
    // earlier.
    int body = -1;

private:
    int m_nSavedShadow = 0;
};

TEST_F(PoseTest, BoneIsSlerpAndLerpAndVerticesFollowOnlyTheirBone) {
    ScopedPlayer p(3, 0);
    Ready(p.chr, 0.5f);
    // Emptied here so the check after the pose sees only calls made by the pose itself, and
    // expects none.
    TakeObservedCalls();
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    EXPECT_EQ(TakeObservedCalls(), std::vector<std::string>{});
    // Halfway between identity and 90 degrees is 45 degrees, and halfway between x 0 and x 2 is 1.
    plat::Matrix4 want = plat::RotationY(kPi / 4);
    want.m[3][0] = 1.0f;
    ExpectMatrix(p.chr.m_matBone[0], want);
    EXPECT_EQ(p.chr.m_bBoneDone[0], 1);
    EXPECT_EQ(p.chr.m_bBoneDone[1], 1);
    EXPECT_EQ(p.chr.m_bBoneDone[2], 0);
    // (1, 0, 0) turned 45 degrees about y is (0.707, 0, -0.707); adding the bone's x of 1 gives
    // 1.707.
    ExpectNear(Skinned(0), {std::cos(kPi / 4) + 1.0f, 0.0f, -std::sin(kPi / 4)});
    // Bone 1 is at y 10 and 20 in frames 0 and 1, so at 0.5 it adds 15 to the vertex's own 1. Bone
    // 0's turn does not reach it.
    ExpectNear(Skinned(1), {0.0f, 16.0f, 0.0f});
    // A bone beyond the animation's leaves the vertex.
    ExpectNear(Skinned(2), {5.0f, 5.0f, 5.0f});

    // Frames past the file's keys read its last key.
    p.chr.m_nFrame = 7;
    p.chr.m_nFrameLast = 9;
    p.chr.m_fFrac = 0.0f;
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    // The last key is at y 30, so the vertex at y 1 ends at 31.
    ExpectNear(Skinned(1), {0.0f, 31.0f, 0.0f});
}

// Many bones blended between two keys, four at a time: every vertex lands
// where its bone's own blend (SlerpPolynomial, RotationFromQuat, the lerped
// position) puts it, for near, far apart (the exact blend) and opposite-sign
// keys, clamped frames, a bone without keys and bones outside the animation,
// the vertices in no bone order. Then a bone loses its keys: its vertices
// stay put, nothing of the last pose's matrix is kept.
TEST_F(PoseTest, BatchedBonesMatchEachBoneBlendedAlone) {
    // Eleven does not divide by four, so the last group holds only three bones and a partly filled
    // batch is covered too.
    constexpr int kBoneCount = 11;
    CResAni& ani = g_Player_Manager.m_Anis[kAni];
    ani.m_nBoneCount = kBoneCount;
    ani.m_Bones.assign(kBoneCount, {});
    for (int b = 0; b < kBoneCount; ++b) {
        // Bone 4 turns 150 degrees a frame (the exact blend); bone 7 has no
        // keys; bone 9 only two.
        const float step = b == 4 ? 2.6f : 0.1f + 0.03f * float(b);
        // Bone 9's two keys force clamping for that bone alone: frame 2 reads its key 1, while its
        // neighbours in the batch read their key 2.
        const int frames = b == 7 ? 0 : b == 9 ? 2 : 3;
        // The turn axis is (1, ay, 0.3), and its squared length is 1 + 0.09 + ay * ay. Dividing by
        // al makes the quaternion a unit one.
        const float ay = 0.5f * float(b % 3), al = std::sqrt(1.09f + ay * ay);
        for (int f = 0; f < frames; ++f) {
            // h is half the turn, as a quaternion needs. The 0.2 * b offset gives the bones
            // different starting angles, so a mix-up between batch lanes would show.
            const float h = 0.5f * (step * float(f) + 0.2f * float(b)), sh = std::sin(h);
            // Odd bones flip the sign of their middle key (the same turn).
            const float flip = (b % 2 == 1 && f == 1) ? -1.0f : 1.0f;
            // Flipping all four parts keeps the same rotation but makes the dot product with the
            // neighbouring key negative for small steps, so the blend has to handle the sign.
            ani.m_Bones[size_t(b)].keys.push_back({flip * sh / al, flip * sh * ay / al, flip * sh * 0.3f / al,
                                                   flip * std::cos(h), float(b), 0.5f * float(f),
                                                   -float(f * b)});
        }
    }
    std::vector<plat::Vec3> positions;
    std::vector<int32_t> bones;
    for (int v = 0; v < 60; ++v) {
        positions.push_back({float(v % 7) - 3.0f, float(v % 5) * 0.7f, float(v % 3) + 0.25f});
        // Multiplying by 7 modulo 13 jumps between bones: vertices 0 to 3 use bones 0, 7, 1 and 8.
        // In each run of fifteen, two more take -1 and 1000, one on either side of the valid
        // range.
        bones.push_back(v % 15 == 14 ? 1000 : v % 15 == 13 ? -1 : (v * 7) % 13); // 11, 12: outside too
    }
    SetMesh(positions, bones);

    ScopedPlayer p(3, 0);
    for (const float t : {0.0f, 0.37f, 0.5f, 0.91f}) {
        for (const int frame : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "t " << t << " frame " << frame);
            Ready(p.chr, t);
            p.chr.m_nFrame = frame;
            // Matches Ready's looping motion with last frame 2, so the pose at frame 2 blends back
            // towards key 0.
            const int next = frame == 2 ? 0 : frame + 1; // a looping motion
            ASSERT_TRUE(p.chr.AnimateSkeleton());
            for (size_t v = 0; v < positions.size(); ++v) {
                plat::Vec3 want = positions[v];
                // Bones outside the animation and bone 7, which has no keys, skip the blend: the
                // expected vertex is the mesh position itself.
                if (bones[v] >= 0 && bones[v] < kBoneCount && bones[v] != 7) {
                    const std::vector<AniKey>& keys = ani.m_Bones[size_t(bones[v])].keys;
                    // Frame and next frame are clamped to each bone's own key count. Bone 9 at
                    // frame 2 reads key 1, and key 0 for the wrapped next frame.
                    const AniKey& k0 = keys[std::min<size_t>(size_t(frame), keys.size() - 1)];
                    const AniKey& k1 = keys[std::min<size_t>(size_t(next), keys.size() - 1)];
                    // The reference result, built for one bone at a time: the rotation from the
                    // blended quaternion, then the lerped position in the matrix's last row.
                    plat::Matrix4 m = plat::RotationFromQuat(
                        plat::SlerpPolynomial({k0.qx, k0.qy, k0.qz, k0.qw}, {k1.qx, k1.qy, k1.qz, k1.qw}, t));
                    m.m[3][0] = k0.px + (k1.px - k0.px) * t;
                    m.m[3][1] = k0.py + (k1.py - k0.py) * t;
                    m.m[3][2] = k0.pz + (k1.pz - k0.pz) * t;
                    const plat::Vec4 q = plat::Transform(want, m);
                    want = {q.x, q.y, q.z};
                }
                const plat::Vec3 got = Skinned(int(v));
                // Fifty times tighter than ExpectNear: the batched path has to agree with the
                // single one almost to float rounding, not just look the same.
                EXPECT_NEAR(got.x, want.x, 2e-6f) << "vertex " << v << " bone " << bones[v];
                EXPECT_NEAR(got.y, want.y, 2e-6f) << "vertex " << v << " bone " << bones[v];
                EXPECT_NEAR(got.z, want.z, 2e-6f) << "vertex " << v << " bone " << bones[v];
            }
        }
    }

    // Bone 3 loses its keys: its vertices are not moved by the last pose.
    ani.m_Bones[3].keys.clear();
    // Bone 3's matrix still holds the pose of the last loop run, so a vertex moved by it would
    // miss its mesh position.
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    for (size_t v = 0; v < positions.size(); ++v)
        if (bones[v] == 3)
            ExpectNear(Skinned(int(v)), positions[v]);
}

TEST_F(PoseTest, NothingToPose) {
    ScopedPlayer p(3, 0);
    EXPECT_FALSE(p.chr.AnimateSkeleton()) << "no animation";
    ScopedNpc npc(7, 3);
    // True here means "nothing to do", not "posed": this NPC has no animation set either, and
    // still does not fail as the player does.
    EXPECT_TRUE(npc.chr.AnimateSkeleton()) << "NPC model 3 is never posed";
}

TEST_F(PoseTest, BoneWithoutKeysLeavesItsVerticesWhateverItsMatrixHeld) {
    g_Player_Manager.m_Anis[kAni].m_Bones[1].keys.clear();
    ScopedPlayer p(3, 0);
    Ready(p.chr, 0.5f);
    // A bone's matrix is not reset while unposed.
    p.chr.m_matBone[1] = plat::Scaling(5.0f, 5.0f, 5.0f);
    // Posed twice, so that neither the planted matrix nor anything the first pose left behind can
    // move the vertex.
    for (int pose = 0; pose < 2; ++pose) {
        ASSERT_TRUE(p.chr.AnimateSkeleton()) << pose;
        ExpectNear(Skinned(0), {std::cos(kPi / 4) + 1.0f, 0.0f, -std::sin(kPi / 4)});
        // The planted scale would have put this vertex at y 5.
        ExpectNear(Skinned(1), {0.0f, 1.0f, 0.0f});
    }
}

TEST_F(PoseTest, OversizedMeshIsNotSkinned) {
    // One vertex over the limit, each tied to bone 1. The mesh is skipped as a whole and not cut
    // off at the limit.
    std::vector<plat::Vec3> positions(CCharacter::kMaxPartVertices + 1, plat::Vec3{1, 1, 1});
    SetMesh(positions, std::vector<int32_t>(positions.size(), 1));
    float* out = CCharacter::SkinnedPositions(0);
    // A marker in the shared buffer: it survives only if no vertex of the mesh is written.
    out[0] = -7.0f;
    ScopedPlayer p(3, 0);
    Ready(p.chr, 0.0f);
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    EXPECT_EQ(out[0], -7.0f);
    // The skipped mesh also leaves its bone undone, although the animation has keys for it.
    EXPECT_EQ(p.chr.m_bBoneDone[1], 0);

    // Exactly at the limit the mesh is skinned to its last vertex: y 1 plus bone 1's 10 at frame 0
    // is 11.
    positions.pop_back();
    SetMesh(positions, std::vector<int32_t>(positions.size(), 1));
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    ExpectNear(Skinned(CCharacter::kMaxPartVertices - 1), {1.0f, 11.0f, 1.0f});
}

TEST_F(PoseTest, NextFrameAndDirection) {
    ScopedPlayer p(3, 0);
    CCharacter& c = p.chr;
    c.CreatePcState();
    // One call is checked in two places: wantNext is the returned frame, and wantFrame is what the
    // call leaves in m_nFrame, which it may correct.
    struct Step {
        const char* name;
        int action;
        int kind;
        int frame;
        int last;
        int firstPhase;
        int wantNext;
        int wantFrame;
    };
    // A frame of -1 is first set to 0; a looping motion then goes on to 1, while a held one stays
    // at 0. Under action 403 in its first phase, frame 20 is past the held range and drops back to
    // 12 with 13 next; outside that phase it simply runs on to 21.
    const Step steps[] = {
        {"start of a looping motion", 0, 0, -1, 4, 1, 1, 0},
        {"start of a held motion", 0, 0, -1, 4, 0, 0, 0},
        {"forward", 0, 0, 2, 4, 0, 3, 2},
        {"one-frame loop", 0, 0, 0, 0, 1, 0, 0},
        {"loop wraps", 0, 0, 4, 4, 1, 0, 4},
        {"last frame holds", 0, 0, 4, 4, 0, 4, 4},
        {"backward at frame 0", 351, 0, 0, 4, 0, 0, 0},
        {"backward", 351, 0, 3, 4, 0, 2, 3},
        {"403 holds frames 12..19", 403, 0, 20, 30, 1, 13, 12},
        {"403 after its first phase", 403, 0, 20, 30, 0, 21, 20},
        {"407 mode 4 sheathing", 407, 4, 3, 9, 0, 2, 3},
        {"407 mode 5 standing up", 407, 5, 3, 9, 0, 2, 3},
        {"407 other mode", 407, 6, 3, 9, 0, 4, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        c.m_Action.code = s.action;
        c.m_Action.kind = s.kind;
        c.m_Action.firstPhase = static_cast<uint8_t>(s.firstPhase);
        c.m_nFrame = s.frame;
        c.m_nFrameLast = s.last;
        EXPECT_EQ(c.GetNextFrame(), s.wantNext);
        EXPECT_EQ(c.m_nFrame, s.wantFrame);
    }
    // 407 mode 4 plays forward once the weapon is drawn.
    c.m_Action = {};
    c.m_Action.code = 407;
    c.m_Action.kind = 4;
    // Flag 4 turns the direction round: the same action and mode played backward in the table
    // above while the flag was clear.
    Flags(c, {4});
    EXPECT_TRUE(c.IsPlayingForward());

    ScopedNpc npc(7, 0);
    npc.chr.m_Action.code = 351;
    // Action 351 plays backward for a player only; an NPC with the same code goes forward.
    EXPECT_TRUE(npc.chr.IsPlayingForward());
}

TEST_F(PoseTest, ShadowCameraOnlyWithShadowSetting2) {
    ScopedPlayer p(3, 0);
    Ready(p.chr, 0.25f);
    p.chr.m_matWorld = plat::Translation(8.0f, 100.0f, 16.0f);
    // A scale that no shadow camera would produce, so with setting 1 the check shows that none of
    // the three matrices is written.
    const plat::Matrix4 mark = plat::Scaling(3.0f, 3.0f, 3.0f);
    p.chr.m_matShadowProj = p.chr.m_matShadowView = p.chr.m_matShadowViewProj = mark;
    g_App.m_Settings.sShadow = 1;
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    ExpectMatrix(p.chr.m_matShadowProj, mark);
    ExpectMatrix(p.chr.m_matShadowView, mark);
    ExpectMatrix(p.chr.m_matShadowViewProj, mark);

    g_App.m_Settings.sShadow = 2;
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    // The eye stands at the character's world position plus (-15, 70, -25), looking back at that
    // position: (8 - 15, 100 + 70, 16 - 25) is (-7, 170, -9).
    ExpectMatrix(p.chr.m_matShadowView,
                 plat::LookAtLH({-7.0f, 170.0f, -9.0f}, {8.0f, 100.0f, 16.0f}, {0.0f, 1.0f, 0.0f}));
    float maxX = 0.0f, maxY = 0.0f;
    // Only the two vertices with a posed bone are measured; the third belongs to a bone outside
    // the animation.
    for (int v : {0, 1}) {
        const plat::Vec4 q =
            plat::Transform(Skinned(v), plat::Multiply(p.chr.m_matShadowViewProj, p.chr.m_matShadowProj));
        // After the division by w, the clip square runs from -1 to 1. The projection is fitted so
        // that the largest x and y both come to 0.96, just inside its edge.
        maxX = std::max(maxX, std::fabs(q.x / q.w));
        maxY = std::max(maxY, std::fabs(q.y / q.w));
    }
    EXPECT_NEAR(maxX, 0.96f, 1e-4f);
    EXPECT_NEAR(maxY, 0.96f, 1e-4f);
    // In a left-handed perspective this element copies the view depth into w; a fit that lost it
    // would flatten the projection.
    EXPECT_NEAR(p.chr.m_matShadowProj.m[2][3], 1.0f, 1e-6f) << "still the perspective";
}

TEST_F(PoseTest, HeldItemBonesAndSheathMatrices) {
    ScopedPlayer p(3, 0);
    CharPcState& st = p.chr.CreatePcState();
    st.holdBone[0] = 11;
    st.holdBone[1] = 12;
    // Sheath bones by model, 0 to 4. They are used when the second argument is true; otherwise the
    // bone comes from the state's holdBone.
    const int main[5] = {49, 60, 0, 39, 41};
    const int other[5] = {51, 62, 32, 37, 43};
    for (int model = 0; model < 5; ++model) {
        p.SetModel(model);
        EXPECT_EQ(p.chr.GetHeldItemBone(0, true), main[model]);
        EXPECT_EQ(p.chr.GetHeldItemBone(1, true), other[model]);
        // While sheathed, slot 2 shares the off hand's bone; in the hand, slot 4 goes with the
        // main bone.
        EXPECT_EQ(p.chr.GetHeldItemBone(2, true), other[model]);
    }
    EXPECT_EQ(p.chr.GetHeldItemBone(0, false), 11);
    EXPECT_EQ(p.chr.GetHeldItemBone(4, false), 11);
    EXPECT_EQ(p.chr.GetHeldItemBone(1, false), 12);
    st.held[1] = Item(1, 2);
    EXPECT_EQ(p.chr.GetHeldItemBone(1, false), 11) << "an off-hand item of subtype 2 uses the main bone";

    using plat::Multiply;
    using plat::RotationYawPitchRoll;
    const plat::Matrix4 s93 = plat::Scaling(0.93f, 0.93f, 0.93f);
    // Each row's matrix is a rotation, with an offset or a 0.93 scale only where listed. In the
    // first row the scale comes after the translation and shrinks it too: y 2.0 becomes 1.86.
    // Combinations without a placement of their own give the identity.
    const struct {
        int model;
        bool mainSlot;
        int type;
        int subtype;
        plat::Matrix4 want;
    } rows[] = {
        {1, true, 0, 1,
         Multiply(Multiply(RotationYawPitchRoll(0.7f, 2.8f, 1.25f), plat::Translation(-0.5f, 2.0f, 0.5f)),
                  s93)},
        {0, true, 0, 7, RotationYawPitchRoll(1.09f, -0.5f, 1.56f)},
        {3, true, 0, 2, Multiply(RotationYawPitchRoll(0.1f, 1.0f, -4.1f), s93)},
        {4, true, 0, 5, RotationYawPitchRoll(0.0f, -0.4f, 2.1f)},
        {4, true, 0, 4, RotationYawPitchRoll(1.09f, -0.5f, 1.56f)},
        {2, false, 1, 2,
         Multiply(RotationYawPitchRoll(3.0f, -0.85f, -0.29f), plat::Translation(0.2f, 3.23f, 0.14f))},
        {0, false, 1, 3, RotationYawPitchRoll(-0.26f, -0.88f, 0.78f)},
        {1, false, 3, 0, RotationYawPitchRoll(-1.85f, 0.76f, -1.09f)},
        {0, false, 1, 0, plat::Matrix4::Identity()},
        {3, false, 2, 0, RotationYawPitchRoll(-1.85f, 0.76f, -1.09f)},
        {4, false, 0, 3, RotationYawPitchRoll(1.5f, -1.0f, 0.9f)},
        {4, false, 0, 1, plat::Matrix4::Identity()},
        {2, true, 0, 1, plat::Matrix4::Identity()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "model " << r.model << " main " << r.mainSlot << " type " << r.type
                                        << " subtype " << r.subtype);
        ExpectMatrix(CCharacter::SheathMatrix(r.model, r.mainSlot, r.type, r.subtype), r.want);
    }
}

TEST_F(PoseTest, HeldItemPoseHeightAndHandMatrices) {
    ScopedPlayer p(3, 0);
    Ready(p.chr, 0.0f);
    // Takes a reference to the state Ready has created, so changes to held and holdBone below act
    // on the character directly.
    CharPcState& st = p.chr.m_pPcState.operator*();
    st.holdBone[0] = 1;
    st.holdBone[1] = 1;
    p.chr.m_matWorld = plat::Translation(8.0f, 100.0f, 16.0f);

    p.chr.PoseHeldItem(0, false, 0, 0);
    // Bone 1 is at y 10 in frame 0, and the world matrix adds (8, 100, 16).
    ExpectNear({p.chr.m_matHand[0].m[3][0], p.chr.m_matHand[0].m[3][1], p.chr.m_matHand[0].m[3][2]},
               {8.0f, 110.0f, 16.0f});
    p.chr.m_Action.skill = 5; // a dash skill: the terrain height (0 off the map)
    // Slot 4 writes to m_matHand[2]. The height is 0 from the terrain plus 10 from the bone, so
    // the world matrix's 100 is replaced, not added to.
    p.chr.PoseHeldItem(4, false, 0, 0);
    EXPECT_NEAR(p.chr.m_matHand[2].m[3][1], 10.0f, 1e-4f);
    p.chr.m_Action.skill = 0;

    // A bone outside the animation keeps the old matrix.
    st.holdBone[0] = 5;
    // The animation has two bones, so bone 5 cannot be posed and the matrix of the earlier call
    // has to stay.
    const plat::Matrix4 before = p.chr.m_matHand[0];
    p.chr.PoseHeldItem(0, false, 0, 0);
    ExpectMatrix(p.chr.m_matHand[0], before);
    st.holdBone[0] = 1;

    // Hand matrices: the posed one for a held item, else the bone's own.
    p.chr.m_matHand[0] = plat::Scaling(2.0f, 2.0f, 2.0f);
    // Different scales for the two hands, so the returned matrix shows which one was read, or that
    // the bone's own was used.
    p.chr.m_matHand[1] = plat::Scaling(4.0f, 4.0f, 4.0f);
    st.held[0] = Item(0, 0);
    plat::Matrix4 out;
    p.chr.GetMainHandMatrix(out);
    ExpectMatrix(out, p.chr.m_matHand[0]);
    // A carried item of type 3 subtype 4 is not posed in the hand, so the bone's matrix is
    // returned instead of the scaled one.
    st.held[0] = Item(3, 4);
    p.chr.GetMainHandMatrix(out);
    ExpectNear({out.m[3][0], out.m[3][1], out.m[3][2]}, {8.0f, 110.0f, 16.0f});
    st.held[1] = Item(0, 0);
    // For the off hand the weapon must also be drawn: the same item gives the bone's matrix now
    // and the posed one once flag 4 is set.
    p.chr.GetOffHandMatrix(out);
    ExpectNear({out.m[3][0], out.m[3][1], out.m[3][2]}, {8.0f, 110.0f, 16.0f}); // weapon not drawn
    Flags(p.chr, {4});
    p.chr.GetOffHandMatrix(out);
    ExpectMatrix(out, p.chr.m_matHand[1]);
    st.held[1] = Item(1, 3);
    p.chr.GetOffHandMatrix(out);
    ExpectNear({out.m[3][0], out.m[3][1], out.m[3][2]}, {8.0f, 110.0f, 16.0f}); // a worn off-hand item

    // Bone matrices by code: none without an attach bone; a given frame is
    // taken exactly; skill 182 moves x.
    st.holdBone[0] = 0;
    // A hold bone of 0 counts as no bone, although the animation does have a bone 0.
    EXPECT_FALSE(p.chr.GetBoneMatrix(0, out));
    EXPECT_TRUE(p.chr.GetBoneMatrix(1, out, 2));
    // Frame 2 is taken without blending: key y 30 plus the world's 100 is 130.
    ExpectNear({out.m[3][0], out.m[3][1], out.m[3][2]}, {8.0f, 130.0f, 16.0f});
    EXPECT_TRUE(p.chr.GetBoneMatrixAdjusted(1, out, 182, 2));
    // Skill 182 takes 3 off x: 8 becomes 5.
    EXPECT_NEAR(out.m[3][0], 5.0f, 1e-4f);
    p.chr.m_nAniIdx = -1;
    EXPECT_FALSE(p.chr.GetBoneMatrix(1, out));
}

// The bone lookup by model kind takes the attachment bones of that NPC
// model in place of the character's own; the fixed codes stay.
TEST_F(PoseTest, BoneMatrixOfAModelKind) {
    ScopedPlayer p(3, 0);
    Ready(p.chr, 0.0f);
    p.chr.m_matWorld = plat::Translation(8.0f, 100.0f, 16.0f);
    ChrModelInfo& info = g_Player_Manager.m_pNpcModelInfo[182];
    // The model table is shared, so the four attachment bones are saved before two of them are
    // changed.
    const int saved[4] = {info.m_nAttachBone[0], info.m_nAttachBone[1], info.m_nAttachBone[2],
                          info.m_nAttachBone[3]};
    // Slot 0 gets a real bone and slot 1 gets 0, which stands for none, so one model covers both
    // answers.
    info.m_nAttachBone[0] = 1;
    info.m_nAttachBone[1] = 0;
    plat::Matrix4 out;
    EXPECT_FALSE(p.chr.GetBoneMatrix(0, out, 2)) << "the player's own slot 0 has no bone";
    ASSERT_TRUE(p.chr.GetBoneMatrixOfModel(0, out, 182, 2));
    ExpectNear({out.m[3][0], out.m[3][1], out.m[3][2]}, {8.0f, 130.0f, 16.0f});
    EXPECT_FALSE(p.chr.GetBoneMatrixOfModel(1, out, 182, 2)) << "no bone in that slot of the model";
    // The model number is checked at both ends: -1 and the count itself are refused.
    EXPECT_FALSE(p.chr.GetBoneMatrixOfModel(0, out, -1, 2));
    EXPECT_FALSE(p.chr.GetBoneMatrixOfModel(0, out, Player_Manager::kNpcModelCount, 2));
    EXPECT_FALSE(p.chr.GetBoneMatrixOfModel(4, out, 182, 2)) << "code 4 is bone 13, not in the animation";
    p.chr.m_nAniIdx = -1;
    EXPECT_FALSE(p.chr.GetBoneMatrixOfModel(0, out, 182, 2));
    for (int s = 0; s < 4; ++s)
        info.m_nAttachBone[s] = saved[s];
}

TEST_F(PoseTest, HeldSlotsDuringThePose) {
    ScopedPlayer p(3, 0);
    Ready(p.chr, 0.0f);
    CharPcState& st = p.chr.m_pPcState.operator*();
    st.holdBone[0] = 1;
    st.held[0] = Item(0, 0);
    p.chr.m_matWorld = plat::Translation(8.0f, 100.0f, 16.0f);
    Flags(p.chr, {4}); // drawn: posed in the hand
    // A full pose also poses a drawn weapon in the hand: bone 1's 10 plus the world's 100 gives
    // 110, with no separate call.
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    EXPECT_NEAR(p.chr.m_matHand[0].m[3][1], 110.0f, 1e-4f);
    EXPECT_FALSE(p.chr.IsHeldItemSheathed(0));
    st.flags[4] = 0;
    // With the weapon not drawn, and no drawing action running, the item is in its sheath.
    EXPECT_TRUE(p.chr.IsHeldItemSheathed(0));
    p.chr.m_Action.code = 407;
    p.chr.m_Action.kind = 4;
    p.chr.m_nFrame = 4;
    EXPECT_TRUE(p.chr.IsHeldItemSheathed(0)) << "below frame 5 while drawing";
    // Under action 407 mode 4 the weapon changes place at frame 5, though flag 4 is still clear.
    p.chr.m_nFrame = 5;
    EXPECT_FALSE(p.chr.IsHeldItemSheathed(0));
    st.held[0] = Item(3, 4);
    // Type 3 subtype 4 counts as sheathed even at frame 5, where the weapon before it was already
    // in the hand.
    EXPECT_TRUE(p.chr.IsHeldItemSheathed(0));
}

TEST_F(PoseTest, WornItemIsSkinnedIntoItsOwnBuffer) {
    ScopedPlayer p(3, 0);
    Ready(p.chr, 0.5f);
    CharPcState& st = p.chr.m_pPcState.operator*();
    const int quiver = Item(1, 3); // worn on the back by models 0 and 1
    CItemModel& item = g_Player_Manager.m_ItemModels[quiver];
    item.m_nMesh = kMesh;
    // Room for exactly the mesh's three vertices at 32 bytes each, eight floats to a vertex.
    item.m_pVB = std::make_unique<plat::GfxVertexBuffer>(3 * 32, plat::kUsageDynamic, plat::kFvfMeshVertex,
                                                         plat::GfxPool::Default);
    st.held[1] = quiver;
    Flags(p.chr, {4});
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    const std::vector<uint8_t> bytes = item.m_pVB->ReadBytes();
    ASSERT_EQ(bytes.size(), 3u * 32u);
    const auto* v = reinterpret_cast<const plat::MeshVertex*>(bytes.data());
    // The same mesh under the same bones must land where the body's did, though it is written to
    // the item's vertex buffer and not to the shared positions.
    ExpectNear({v[0].x, v[0].y, v[0].z}, Skinned(0));
    ExpectNear({v[1].x, v[1].y, v[1].z}, {0.0f, 16.0f, 0.0f});
    ExpectNear({v[2].x, v[2].y, v[2].z}, {5.0f, 5.0f, 5.0f});
    EXPECT_EQ(v[1].ny, 1.0f) << "the rest of the vertex is copied";
    // The pose has to release its lock on the buffer before it returns.
    EXPECT_FALSE(item.m_pVB->IsLocked());

    // A bone without keys leaves its vertex.
    g_Player_Manager.m_Anis[kAni].m_Bones[1].keys.clear();
    // The second pose must write the vertex from the mesh again: without keys it belongs at y 1,
    // while the buffer still holds the 16 of the first pose.
    ASSERT_TRUE(p.chr.AnimateSkeleton());
    const std::vector<uint8_t> again = item.m_pVB->ReadBytes();
    ASSERT_EQ(again.size(), 3u * 32u);
    const auto* w = reinterpret_cast<const plat::MeshVertex*>(again.data());
    ExpectNear({w[0].x, w[0].y, w[0].z}, Skinned(0));
    ExpectNear({w[1].x, w[1].y, w[1].z}, {0.0f, 1.0f, 0.0f});
}

} // namespace
