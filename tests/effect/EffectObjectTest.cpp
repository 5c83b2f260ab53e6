// Effect objects: placements of the effect models started, moved, freed and
// drawn by the effect pass, and the key animation of their meshes.
#include "EffectInstanceFixture.h"

#include "EngineLibs/OBJ/AniKey.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "effect/EffectObjectDraw.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace effecttest;

namespace {

using Calls = std::vector<std::string>;

// Appends the raw bytes of v in host order, so T has to be trivially copyable and the argument's
// type sets the width written. Callers pass int32_t, uint16_t or float on purpose: a plain literal
// of another type would shift every field after it.
template <typename T> void PutValue(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// A ".msh" of one triangle with keys of type 1 or 3.
std::string KeyedMesh(int32_t nKeyType, const std::vector<AniKeyScaled>& keys) {
    std::string s;
    // The sixth value of the head is the key count; it has to agree with the number of keys the
    // last loop writes.
    for (int32_t v : {3, 1, 0, 0, 0, int32_t(keys.size())})
        PutValue(s, v);
    // Eight floats a vertex. The first three give the points (0,0,0), (1,0,0) and (2,1,0), which
    // are not on one line.
    for (int i = 0; i < 3; ++i)
        for (float f : {float(i), float(i == 2), 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f})
            PutValue(s, f);
    for (int i = 0; i < 3; ++i)
        PutValue(s, int32_t(0));
    // The loop variable's type makes PutValue write two bytes an index instead of the four of an
    // int.
    for (uint16_t i : {0, 1, 2})
        PutValue(s, i);
    PutValue(s, nKeyType);
    // Type 3 stores three scale floats after each key. For type 1 the caller's scale is dropped,
    // so the record is shorter and has to be read with the same type.
    for (const AniKeyScaled& k : keys) {
        PutValue(s, k.key);
        if (nKeyType == 3)
            for (float f : {k.sx, k.sy, k.sz})
                PutValue(s, f);
    }
    return s;
}

// Sine and cosine of 45 degrees. A quaternion holds half the angle, so y and w both at this value
// mean a turn of 90 degrees.
constexpr float kS45 = 0.70710678f;

// Runs real effect frames and checks their result from two sides: the placement records in
// g_EffectManager and the call log of the null device. Model 7 is the object under test, and
// effect set 10 is what starts it.
class EffectObjectTest : public EffectInstanceFixture {
protected:
    void SetUp() override {
        EffectInstanceFixture::SetUp();
        // Model 7 draws mesh 0 with texture 7.
        LoadEffectMesh(0, Msh3());
        LoadEffectTexture(7, 0xFFFF0000u);
    }
    // The result of GetPart is dereferenced unchecked and is null for a number outside the model's
    // parts, so nPart has to be one the model really has.
    static CMapObjectPart& Part(int nPart, int nModel = 7) {
        return *g_EffectManager.m_EffectObject[nModel].GetPart(nPart);
    }
    // Frames inside a scene of the null device (it draws only there).
    void SceneFrames(int n) {
        // A failing ASSERT leaves only this helper, not the calling test; the caller's next checks
        // still run.
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        Frames(n);
        ASSERT_EQ(device->EndScene(), plat::kOk);
    }
    // The draws of the model's triangle.
    int Draws() const {
        // The whole log line is compared, so a draw with other counts does not add to the result.
        // The count covers everything since the log was last cleared; clear it first when only
        // later frames matter.
        const Calls& log = device->CallLog();
        return static_cast<int>(std::count(log.begin(), log.end(), "DrawIndexedPrimitive 4 0 3 0 1"));
    }
    // Compares with a tolerance because the rotations go through float sines and products; the row
    // and column in the message show which element is off.
    static void ExpectMatrix(const plat::Matrix4& got, const plat::Matrix4& want) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << "row " << r << " column " << c;
    }
    // Row 3 holds the translation. It is overwritten, not added to, so a translation already in
    // the argument is lost.
    static plat::Matrix4 Placed(const plat::Matrix4& rotation, float x, float y, float z) {
        plat::Matrix4 m = rotation;
        m.m[3][0] = x;
        m.m[3][1] = y;
        m.m[3][2] = z;
        return m;
    }
};

TEST_F(EffectObjectTest, ThirtyOnePlacementsAtMostAndNoneOfAModelNotLoaded) {
    // Owners 0 to 31 ask for a placement each. The last one shown is still owner 30 in slot 30, so
    // the 32nd start is dropped and replaces nobody.
    for (int i = 0; i < 32; ++i)
        g_EffectManager.StartEffectObject(7, kMyId, -1, 1.0f, 2.0f, 3.0f, 0.0f, i);
    const Calls shown = Placements();
    ASSERT_EQ(shown.size(), 31u);
    EXPECT_EQ(shown.front(), "Object(7,0,0)");
    EXPECT_EQ(shown.back(), "Object(7,30,30)");
    g_EffectManager.StartEffectObject(3, kMyId, -1, 1.0f, 2.0f, 3.0f, 0.0f, 40); // not loaded
    g_EffectManager.StartEffectObject(9, kMyId, -1, 1.0f, 2.0f, 3.0f, 0.0f, 41); // past the loaded ones
    EXPECT_EQ(Placements().size(), 31u);

    // A freed placement is the next one taken; its flag bytes are set.
    g_EffectManager.FreeEffectObjectsOf(4);
    const EffectObjectSlot& slot = g_EffectManager.m_EffectObjectSlot[7][4];
    EXPECT_EQ(slot.bActive, 0);
    EXPECT_TRUE(std::all_of(std::begin(slot.flags), std::end(slot.flags), [](uint8_t b) { return b == 1; }));
    // Slot 4 is the only free one, so owner 50 lands there and the count is back at 31.
    g_EffectManager.StartEffectObject(7, kMyId, -1, 1.0f, 2.0f, 3.0f, 0.0f, 50);
    EXPECT_EQ(g_EffectManager.m_EffectObjectSlot[7][4].nOwner, 50);
    EXPECT_EQ(Placements().size(), 31u);
}

TEST_F(EffectObjectTest, TheStartMatrixByFamily) {
    PlaceMe(100.0f, 5.0f, 200.0f);
    StoreFrameTime(g_dwFrameTime + 40); // a clock the start takes as it is
    // Kept to show two things: the start stamps the part's key clock with this frame time, and it
    // does not move the frame clock itself.
    const uint32_t dwFrame = g_dwFrameTime;
    // With all three place values at 0 the object takes the player's x and z and the given turn of
    // 0.5. Its y is 0 although the player stands at 5.
    g_EffectManager.StartEffectObject(7, kMyId, -1, 0.0f, 0.0f, 0.0f, 0.5f, 3);
    ExpectMatrix(Part(0).m_matBase, Placed(plat::RotationY(0.5f), 100.0f, 0.0f, 200.0f));
    EXPECT_EQ(Part(0).m_nKeyClock, static_cast<int32_t>(dwFrame));
    EXPECT_EQ(g_dwFrameTime, dwFrame);
    // With 8 as the first place value the given 0.5 is not used: the turn is the fixed 1.5705,
    // close to a right angle, and there is no translation. Slot 0 is still held, so this is part
    // 1.
    g_EffectManager.StartEffectObject(7, kMyId, -1, 8.0f, 0.0f, 0.0f, 0.5f, 3);
    ExpectMatrix(Part(1).m_matBase, plat::RotationY(1.5705f));
}

TEST_F(EffectObjectTest, APositionFlightsObjectIsTurnedAndFollowsItsInstance) {
    g_EffectManager.AddEffect(0.0f, 10, 5, 1.0f, kMyId, -1, 8.0f, 2.0f, 16.0f, 0.5f);
    // The first frame starts the placement; its matrix is compared only from the second frame on.
    Frame();
    ASSERT_EQ(Placements(), Calls{"Object(7,0,0)"});
    Frame();
    // Read after the frame, so the comparison demands that the object stands where its instance
    // got to in that same frame, not one frame behind.
    const plat::Vec3 first = Pos(0);
    ExpectMatrix(Part(0).m_matBase, Placed(plat::RotationY(1.5705f), first.x, first.y, first.z));
    Frame();
    const plat::Vec3 second = Pos(0);
    // Without this check an object and an instance that both stood still would pass.
    EXPECT_NE(second.x, first.x);
    ExpectMatrix(Part(0).m_matBase, Placed(plat::RotationY(1.5705f), second.x, second.y, second.z));
}

TEST_F(EffectObjectTest, EachActivePlacementIsDrawnWithTheEffectMeshAndTexture) {
    g_EffectManager.AddEffect(0.0f, 10, 8, 5.0f, kMyId, -1);
    // The placement is started in this frame, outside a scene, so that the cleared log below holds
    // only the frame that draws it.
    Frame();
    device->ClearCallLog();
    SceneFrames(1);
    const Calls& log = device->CallLog();
    const std::string shader = "SetVertexShader " + std::to_string(plat::kFvfMeshVertex);
    // The rest of the pass logs calls too; the comparison starts at the first use of the mesh
    // vertex format and demands an unbroken run from there. The repeated state 19 is part of that
    // run.
    const auto at = std::find(log.begin(), log.end(), shader);
    ASSERT_TRUE(at != log.end());
    const Calls want = {shader,
                        "SetRenderState 19 5",
                        "SetRenderState 15 1",
                        "SetRenderState 24 0",
                        "SetRenderState 25 6",
                        "SetRenderState 19 5",
                        "SetRenderState 20 6",
                        "SetMaterial",
                        "SetTransform 256",
                        "SetTexture 0 4x4",
                        "SetStreamSource 0 32",
                        "SetIndices 0",
                        "DrawIndexedPrimitive 4 0 3 0 1"};
    // Has to come before the range is built: a shorter log would put its end past the log's end.
    ASSERT_GE(static_cast<size_t>(log.end() - at), want.size());
    EXPECT_EQ(Calls(at, at + static_cast<std::ptrdiff_t>(want.size())), want);
    EXPECT_EQ(device->GetMaterial().diffuse.a, 1.0f);
    plat::Matrix4 world;
    ASSERT_EQ(device->GetTransform(plat::kTransformWorld, world), plat::kOk);
    EXPECT_EQ(world.m[3][0], Pos(0).x);

    // Meshes and textures outside the records or not loaded are skipped.
    CMapObject& model = g_EffectManager.m_EffectObject[7];
    // In each pair one half is good, mesh 0 or texture 7, so a missing draw can only come from the
    // other half. The numbers are changed in the model itself, which the running placement reads
    // at its next draw.
    for (auto [nMesh, nTexture] : {std::pair{0, 128}, {0, -1}, {0, 3}, {128, 7}, {-5, 7}, {2, 7}}) {
        SCOPED_TRACE(::testing::Message() << nMesh << "/" << nTexture);
        model.m_MeshNumber[0] = nMesh;
        model.m_MeshTexture[0] = nTexture;
        device->ClearCallLog();
        SceneFrames(1);
        EXPECT_EQ(Draws(), 0);
    }
}

TEST_F(EffectObjectTest, AKindZeroObjectShowsItsAnimationOnceAndTheInstanceLivesOn) {
    // Model 7: keys 0..3 of 0.25 s, one second of animation.
    g_EffectManager.AddEffect(0.0f, 10, 0, 5.0f, kMyId, -1);
    // A frame is 20 ms, so 30 frames make 0.6 s. At 0.25 s a key that is 2.4 keys, hence key 2
    // below, and the object is drawn from the first frame on.
    SceneFrames(30); // 0.6 s
    EXPECT_EQ(Draws(), 30);
    EXPECT_EQ(Placements(), Calls{"Object(7,0,0)"});
    EXPECT_EQ(Part(0).m_nCurrentKey, 2);
    Frames(30); // 1.2 s
    EXPECT_TRUE(Placements().empty());
    // The animation's end frees only the object. The instance has a life of 5 s and is still held
    // at 1.2 s.
    EXPECT_FALSE(Slot(0).IsFree());
    device->ClearCallLog();
    SceneFrames(1);
    EXPECT_EQ(Draws(), 0);
    // Brings the total to 261 frames, 5.22 s, just past the life of 5 s.
    Frames(200);
    EXPECT_TRUE(Slot(0).IsFree());
}

TEST_F(EffectObjectTest, AfterAKindZeroInstanceOfSets106To111ObjectsLoop) {
    for (int nSet : {106, 111}) {
        SCOPED_TRACE(nSet);
        // Put back by hand, as the first round leaves the flag at 1 and the second would then
        // prove nothing.
        g_EffectManager.m_bHoldMeshEffects = 0;
        g_EffectManager.AddEffect(0.0f, nSet, 0, 0.1f, kMyId, -1);
        // 0.2 s, enough for the instance of 0.1 s to end and give slot 0 back to the next effect.
        Frames(10);
        EXPECT_EQ(g_EffectManager.m_bHoldMeshEffects, 1);
        ASSERT_TRUE(Slot(0).IsFree());
        g_EffectManager.AddEffect(0.0f, 10, 0, 3.0f, kMyId, -1);
        Frames(100); // 2 s: twice through the animation
        EXPECT_EQ(Placements(), Calls{"Object(7,0,0)"});
        // 160 frames are 3.2 s, past the instance's life of 3 s; with looping objects that end is
        // what frees the placement.
        Frames(60);
        EXPECT_TRUE(Slot(0).IsFree());
        EXPECT_TRUE(Placements().empty()) << "the instance's end frees it";
    }
}

TEST_F(EffectObjectTest, OutsideTheWorldNothingMovesFreesOrDraws) {
    PlaceMe(100.0f, 5.0f, 200.0f);
    // Set before the effect is added, so even the start happens outside the world. The placement
    // is still made, only not served afterwards.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    g_EffectManager.AddEffect(0.0f, 10, 0, 5.0f, kMyId, -1);
    Frame();
    const plat::Matrix4 start = Part(0).m_matBase;
    // The start matrix has y 0 while the player stands at 5; the last checks use this gap to see
    // the object move.
    EXPECT_EQ(start.m[3][1], 0.0f);
    device->ClearCallLog();
    // Two seconds, twice the animation's length: a running key clock would have changed the key
    // and freed the object.
    SceneFrames(100);
    EXPECT_EQ(Placements(), Calls{"Object(7,0,0)"});
    ExpectMatrix(Part(0).m_matBase, start);
    EXPECT_EQ(Part(0).m_nCurrentKey, 0);
    EXPECT_EQ(Draws(), 0);
    const Calls& log = device->CallLog();
    // In the world the pass sets this vertex format even with no placement active, so its absence
    // means the whole object step was left out.
    EXPECT_TRUE(std::find(log.begin(), log.end(),
                          "SetVertexShader " + std::to_string(plat::kFvfMeshVertex)) == log.end());

    // Back in the world the placement follows its instance at once.
    g_App.m_nGameMode = CClientApp::kModeWorld;
    Frame();
    EXPECT_EQ(Part(0).m_matBase.m[3][1], Pos(0).y);
    EXPECT_EQ(Pos(0).y, 5.0f);
}

// Hand-worked: key 1 turns 90 degrees about y and moves 10 along x, key 2
// turns 180 degrees, key 3 stands at x 30; RotationY(a) has rows (c, 0, -s),
// (0, 1, 0), (s, 0, c).
TEST_F(EffectObjectTest, KeyAnimatedMeshMatrices) {
    // Takes only what the cases vary: a turn about y, a place in x and y, and a scale along x. The
    // rest stays neutral.
    auto key = [](float qy, float qw, float px, float py, float sx) {
        return AniKeyScaled{{0, qy, 0, qw, px, py, 0}, sx, 1, 1};
    };
    LoadEffectMesh(1, KeyedMesh(1, {key(0, 1, 0, 0, 1), key(kS45, kS45, 10, 0, 1), key(1, 0, 10, 10, 1),
                                    key(0, 1, 30, 0, 1)}));
    // Two keys only, and of type 3; the last two rows rely on both facts.
    LoadEffectMesh(2, KeyedMesh(3, {key(0, 1, 4, 0, 1), key(0, 1, 4, 0, 3)}));
    const plat::Matrix4 turn90 = plat::RotationY(1.57079633f);
    const plat::Matrix4 identity = plat::Matrix4::Identity();
    // First row: halfway to key 1 is a 45 degree turn at x 5. The base turns x 5 into z -5, so z
    // is 200 - 5 = 195. Third row: a quarter of the way from x 30 to x 0 is 22.5, plus the base's
    // 1 gives 23.5. Fourth row: the scale halfway from 1 to 3 is 2 and lengthens only the x row;
    // the place stays at 4.
    struct Row {
        const char* name;
        int nMesh, nKeyType, nLastKey, nKey;
        float fFraction;
        plat::Matrix4 base;
        plat::Matrix4 want;
    } rows[] = {
        {"halfway to key 1 under a turned, moved base", 1, 1, 3, 0, 0.5f, Placed(turn90, 100, 0, 200),
         plat::Matrix4{{{-kS45, 0, -kS45, 0}, {0, 1, 0, 0}, {kS45, 0, -kS45, 0}, {100, 0, 195, 1}}}},
        {"on key 1", 1, 1, 3, 1, 0.0f, identity,
         plat::Matrix4{{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {10, 0, 0, 1}}}},
        {"the last key runs toward key 0", 1, 1, 3, 3, 0.25f, Placed(identity, 1, 2, 3),
         Placed(identity, 23.5f, 2, 3)},
        {"scaled keys: the scale goes before the turned base", 2, 3, 1, 0, 0.5f, turn90,
         plat::Matrix4{{{0, 0, -2, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -4, 1}}}},
        {"the next key past the mesh's keys: the base", 2, 3, 3, 1, 0.5f, Placed(turn90, 7, 8, 9),
         Placed(turn90, 7, 8, 9)},
        {"keys of the other type: the base", 2, 1, 1, 0, 0.5f, Placed(identity, 7, 8, 9),
         Placed(identity, 7, 8, 9)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CMapObject object;
        object.m_nMeshCount = 1;
        object.m_MeshNumber = {r.nMesh};
        object.m_MeshKeyType = {r.nKeyType};
        object.m_MeshTexture = {7};
        object.m_nLastKey = r.nLastKey;
        CMapObjectPart part;
        part.m_matBase = r.base;
        part.m_nCurrentKey = r.nKey;
        part.m_fKeyFraction = r.fFraction;
        // The result goes to two places, the part's world matrix and the device's world transform,
        // and both are compared.
        AnimateEffectMesh(object, part, 0);
        ExpectMatrix(part.m_matWorld, r.want);
        plat::Matrix4 world;
        ASSERT_EQ(device->GetTransform(plat::kTransformWorld, world), plat::kOk);
        ExpectMatrix(world, r.want);
    }
}

TEST_F(EffectObjectTest, TheClockStepAdvancesWholeKeysAndKeepsTheRest) {
    CMapObject object;
    // In milliseconds, like the frame clock: 100 ms into a key gives the fraction 100 / 250 = 0.4.
    object.m_fKeyDuration = 250.0f;
    object.m_nLastKey = 3;
    // 625 ms hold two whole keys of 250 and leave 125. From key 1 that leads to 3, from key 3 over
    // 0 to 1. A step that changes the key reports fraction 0 even with time left over; the rest
    // stays in the clock.
    struct Row {
        const char* name;
        int nKey;
        int32_t nElapsed;
        int nWantKey;
        float fWantFraction;
        int32_t nWantBehind; // now - key clock afterwards
    } rows[] = {
        {"within the key", 0, 100, 0, 0.4f, 100},
        {"late by 2.5 durations", 1, 625, 3, 0.0f, 125},
        {"wrapping after the last key", 3, 625, 1, 0.0f, 125},
        {"exactly one duration", 2, 250, 3, 0.0f, 0},
        {"a clock ahead of the frame counts as no time", 2, -30, 2, 0.0f, -30},
    };
    const uint32_t dwNow = 500000;
    StoreFrameTime(dwNow);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CMapObjectPart part;
        // The position starts at -1 and moves once in a step that passes a key, however many keys
        // it passes: 625 ms pass two, and it still ends at 0.
        part.m_Cycles = {TextureCycle{0, -1, {4, 5, 6, 0, 0}, 3}};
        part.m_nCurrentKey = r.nKey;
        part.m_nKeyClock = static_cast<int32_t>(dwNow) - r.nElapsed;
        AdvancePart(object, part);
        EXPECT_EQ(part.m_nCurrentKey, r.nWantKey);
        EXPECT_FLOAT_EQ(part.m_fKeyFraction, r.fWantFraction);
        EXPECT_EQ(static_cast<int32_t>(dwNow) - part.m_nKeyClock, r.nWantBehind);
        EXPECT_EQ(part.m_Cycles[0].nPosition, r.nElapsed >= 250 ? 0 : -1);
    }

    // The half duration kept shows as progress on the next step; a stopped
    // clock does nothing.
    CMapObjectPart part;
    part.m_nCurrentKey = 1;
    part.m_nKeyClock = static_cast<int32_t>(dwNow) - 625;
    AdvancePart(object, part);
    // The first call goes from key 1 to 3 and leaves 125 ms; this one finds them and gives 125 /
    // 250.
    AdvancePart(object, part);
    EXPECT_FLOAT_EQ(part.m_fKeyFraction, 0.5f);
    // -1 marks the clock as stopped: ten seconds later the key is still 3.
    part.m_nKeyClock = -1;
    StoreFrameTime(dwNow + 10000);
    AdvancePart(object, part);
    EXPECT_EQ(part.m_nCurrentKey, 3);

    // Without a duration each step moves one key and restarts the clock.
    object.m_fKeyDuration = 0.0f;
    // The clock has to leave -1 first, or the step would do nothing. Key 3 is the last, so one
    // step wraps to 0.
    part.m_nKeyClock = static_cast<int32_t>(dwNow);
    AdvancePart(object, part);
    EXPECT_EQ(part.m_nCurrentKey, 0);
    EXPECT_EQ(part.m_nKeyClock, static_cast<int32_t>(dwNow + 10000));
}

} // namespace
