// Map-object instances: placement scale and yaw, light and transparency by
// distance rule and fades, attached particle systems and billboards, and
// the start keys of a load.
#include "EngineLibs/OBJ/ObjManager.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/BillboardManager.h"
#include "effect/ParticleManager.h"
#include "effect/ParticleSystem.h"
#include "fixtures/ObjectFiles.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <cmath>

using namespace restest;

namespace {

// Checks what a map-object instance derives from its placement and from the per-frame calls on its
// object. Placement tests give a bare part a matrix and read back scale and yaw; light tests set
// an object's rules and a part's distance or fade times, call LightPart and read the part's own
// material. Attachment and start-key tests need a loaded model, so they go through Load, which
// writes one into a test archive first. Frame time, game mode, mood and map type are globals
// shared by all of this, so a test that changes one affects every later call in it.
class MapObjectPartTest : public ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // A large start value leaves room for fade ends a few ticks in the past without the time
        // going below zero.
        g_dwFrameTime = 1000000;
        m_nSavedMood = g_SceneTint.m_nMood;
        m_nSavedMapType = g_Map.m_nMapType;
        g_Map.m_nMapType = 0;
    }
    // The particle data and the live systems are globals too, so both are emptied here; otherwise
    // systems attached by one test would be counted by the next.
    void TearDown() override {
        g_SceneTint.m_nMood = m_nSavedMood;
        g_Map.m_nMapType = m_nSavedMapType;
        g_ParticleManager.ReleaseData();
        g_ParticleManager.m_vecParticleSystem.clear();
        ResFixture::TearDown();
    }
    // Loads the model into object with nParts instances.
    void Load(const fixtures::ObjModel& model, int nParts, int bFixedPhase, CMapObject& object) {
        // The id, the file name and the archive entry all say 1. The part count is set before the
        // load, and the tests then reach the instances through GetPart. The ASSERT below only
        // leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        UseArchive({{"Obj\\0001.fnx_obj", model.Write()}});
        object.m_nId = 1;
        object.m_nPartCount = nParts;
        ASSERT_TRUE(object.Load("Obj\\0001.fnx_obj", bFixedPhase));
    }

    int m_nSavedMood = 1;
    uint8_t m_nSavedMapType = 0;
};

TEST_F(MapObjectPartTest, PlacementScaleComesFromTheDeterminant) {
    const struct {
        double det;
        float scale;
    } cases[] = {{3.0, 1.5f}, {0.1, 0.5f}, {1.0, 1.0f}, {0.2, 0.6f}, {0.125, 0.6f}, {1e30, 1e10f}};
    // Each matrix scales evenly by the cube root of the wanted determinant. For 3.0 the root is
    // about 1.442 and the part must hold 1.5; for 0.2 it is about 0.585 and gives 0.6. The results
    // are tenths above the root, but an exact tenth is no sure fixed point: 0.125 has the root 0.5
    // and expects 0.6, while 1.0 stays 1.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.det);
        const float s = static_cast<float>(std::cbrt(c.det));
        plat::Matrix4 m = plat::Scaling(s, s, s);
        m.m[3][0] = 5.0f;
        CMapObjectPart part;
        part.SetTransform(m);
        // The tolerance grows with the value, because neighbouring floats near 1e10 are about a
        // thousand apart and a fixed small one would demand an exact match.
        EXPECT_NEAR(part.m_fScale, c.scale, c.scale * 1e-5f);
        EXPECT_EQ(part.m_matBase.m[3][0], 5.0f);
        EXPECT_EQ(part.m_bHasYaw, 0);
    }
    // A non-finite matrix keeps the scale.
    plat::Matrix4 nan = plat::Matrix4::Identity();
    // One NaN element is enough to make the determinant NaN. The expected 1.0 is the scale the
    // fresh part had before the call.
    nan.m[0][0] = std::nanf("");
    CMapObjectPart part;
    part.SetTransform(nan);
    EXPECT_EQ(part.m_fScale, 1.0f);
}

TEST_F(MapObjectPartTest, PlacementYawIsSignedByTheTurn) {
    // 0.5 and -0.5 have the same cosine, so only a result that also looks at the sine gets both
    // right. 2.0 lies past a quarter turn, where the cosine is negative.
    for (float fYaw : {0.5f, -0.5f, 2.0f}) {
        SCOPED_TRACE(fYaw);
        // Scaled: the turn is found all the same.
        const plat::Matrix4 m = plat::Multiply(plat::Scaling(1.55f, 1.55f, 1.55f), plat::RotationY(fYaw));
        CMapObjectPart part;
        part.SetTransform(m);
        EXPECT_EQ(part.m_bHasYaw, 1);
        // The yaw matrix must be the bare rotation: the 1.55 put into the placement shows up in
        // m_fScale alone, as 1.6.
        const plat::Matrix4 expected = plat::RotationY(fYaw);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(part.m_matYaw.m[r][c], expected.m[r][c], 1e-4f) << r << c;
        EXPECT_NEAR(part.m_fScale, 1.6f, 1e-5f);
    }
}

TEST_F(MapObjectPartTest, AlphaByDistanceRule) {
    const float kUnchanged = 0.7f;
    const float distances[] = {1300, 1500, 1800, 2400, 3000};
    const struct {
        int nRule;
        float alpha[5];
    } cases[] = {
        {-1, {kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged}},
        {-5, {kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged}},
        {-3, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {7, {1.0f, 1.0f, 1.0f, 0.5f, 0.0f}},
    };
    CMapObject object;
    // 0.7 differs from every value the fades below produce, so finding it in the part shows that
    // the alpha came from the object's material.
    object.m_Material.diffuse.a = kUnchanged;
    CMapObjectPart part;
    // One part serves every case, so an alpha left by the case before would show. Rule 7 fits a
    // straight fade from 1800 to 3000: at 2400 it gives (3000 - 2400) / 1200 = 0.5. Inside a fade
    // the result replaces the object's alpha, which is why 1.0 and not 0.7 stands at the near end.
    for (const auto& c : cases)
        for (int i = 0; i < 5; ++i) {
            object.m_nDistanceRule = c.nRule;
            part.m_fDistance = distances[i];
            object.LightPart(part);
            EXPECT_FLOAT_EQ(part.m_Material.diffuse.a, c.alpha[i]) << c.nRule << " at " << distances[i];
        }
    // -3 just inside 200 of its limit, and farther in.
    object.m_nDistanceRule = -3;
    // The fade runs over the last 200 before 1500: (1500 - 1400) / 200 = 0.5. At 1200 the distance
    // is outside that band, and the part gets the object's 0.7 back although the call before left
    // 0.5.
    part.m_fDistance = 1400;
    object.LightPart(part);
    EXPECT_FLOAT_EQ(part.m_Material.diffuse.a, 0.5f);
    part.m_fDistance = 1200;
    object.LightPart(part);
    EXPECT_FLOAT_EQ(part.m_Material.diffuse.a, kUnchanged);

    // Indoors the alpha rules hold the same; outside the world the material
    // is left to the light key alone.
    g_Map.m_nMapType = 1;
    object.m_nDistanceRule = 7;
    part.m_fDistance = 2400;
    object.LightPart(part);
    EXPECT_FLOAT_EQ(part.m_Material.diffuse.a, 0.5f);
    g_App.m_nGameMode = CClientApp::kModeStartup;
    // 0.25 is neither the object's 0.7 nor the 0.5 that rule 7 gives at 2400, so its survival
    // shows that LightPart wrote no alpha in this mode.
    part.m_Material.diffuse.a = 0.25f;
    object.LightPart(part);
    EXPECT_FLOAT_EQ(part.m_Material.diffuse.a, 0.25f);
}

TEST_F(MapObjectPartTest, SeeThroughAndLightFades) {
    CMapObject object;
    object.m_nDistanceRule = 7;
    CMapObjectPart part;
    // State 0 heads for the see-through alpha 0.3, state 1 for solid 1.0. With 710 left the first
    // has lost 0.2 from 1.0 and the second has gained 0.2 on 0.3. An end time equal to now already
    // counts as reached. At 2400 the distance alone would give 0.5, so 0.3 there proves which one
    // wins.
    const struct {
        const char* what;
        uint8_t byState;
        int32_t nLeft; // fade end - now
        uint8_t byLightRule;
        float fDistance;
        float alpha;
    } cases[] = {
        {"towards see-through, half way", 0, 710, 0, 1000, 0.8f},
        {"back, half way", 1, 710, 0, 1000, 0.5f},
        {"see-through reached", 0, 0, 0, 1000, 0.3f},
        {"solid again", 1, -5, 0, 1000, 1.0f},
        {"the fade wins over the distance", 0, -1, 0, 2400, 0.3f},
        {"light rule 1 does not fade", 0, 710, 1, 1000, 1.0f},
        {"light rule 1 keeps the distance fade", 0, 710, 1, 2400, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        part.m_byFadeState = c.byState;
        // The sum is made in signed arithmetic so that a negative nLeft puts the end in the past.
        part.m_nFadeEnd = static_cast<int32_t>(g_dwFrameTime) + c.nLeft;
        object.m_byLightRule = c.byLightRule;
        part.m_fDistance = c.fDistance;
        object.LightPart(part);
        EXPECT_FLOAT_EQ(part.m_Material.diffuse.a, c.alpha);
    }

    // A light going off ends in state 2 once its time has passed, when the
    // mood tints objects and the light rule is 0 or 1.
    g_SceneTint.m_nMood = 3;
    part.m_byFadeState = 2;
    object.m_byLightRule = 5;
    part.m_byLightState = 1;
    // The end is already due, so the light rule is the one thing that holds the state at 1.
    part.m_nLightFadeEnd = static_cast<int32_t>(g_dwFrameTime);
    object.LightPart(part);
    EXPECT_EQ(part.m_byLightState, 1) << "light rule 5 has no light";
    object.m_byLightRule = 1;
    part.m_nLightFadeEnd = static_cast<int32_t>(g_dwFrameTime) + 1;
    object.LightPart(part);
    EXPECT_EQ(part.m_byLightState, 1) << "still fading";
    // Now equals the end, which is enough to finish: the limit is inclusive, and one tick earlier
    // the state still had to be 1.
    g_dwFrameTime += 1;
    object.LightPart(part);
    EXPECT_EQ(part.m_byLightState, 2);
    part.m_byLightState = 1;
    g_SceneTint.m_nMood = 2; // a mood that leaves objects alone
    // Well past the end under light rule 1, so only the mood can keep the state from moving on.
    g_dwFrameTime += 10;
    object.LightPart(part);
    EXPECT_EQ(part.m_byLightState, 1);
}

TEST_F(MapObjectPartTest, AttachmentsFollowVisibilityAndTheNearDistance) {
    // Three entries make index 2 valid, the entry that the model's one particle refers to.
    g_ParticleManager.m_pParticleData = std::make_unique<CParticleData[]>(3);
    g_ParticleManager.m_nDataCount = g_ParticleManager.m_iParticle_Data_Count = 3;
    g_ParticleManager.m_pParticleData[2].m_Attr.m_iParticleType = 2;
    fixtures::ObjModel model;
    model.particles = {{2, 0, {0, 10, 0}}};
    CMapObject object;
    ASSERT_NO_FATAL_FAILURE(Load(model, 2, 1, object));
    object.GetPart(0)->SetTransform(plat::Translation(100, 0, 0));
    object.GetPart(1)->SetTransform(plat::Translation(200, 0, 0));
    auto& systems = g_ParticleManager.m_vecParticleSystem;
    // The rows run in order and each starts from the state the last one left. Exactly 1500 belongs
    // to both limits: a detached instance attaches there and an attached one detaches, so rows two
    // and three have the same input and opposite results. The 1501 row needs the hidden row before
    // it, so that it tests attaching and not detaching.
    const struct {
        const char* what;
        uint8_t bVisible;
        float fDistance;
        uint8_t bAttached; // of instance 0 after the update
        size_t nSystems;
    } steps[] = {
        {"hidden: nothing", 0, 100, 0, 0},
        {"visible at exactly 1500: attached", 1, 1500, 1, 1},
        {"attached at exactly 1500: detached", 1, 1500, 0, 0},
        {"nearer: attached again", 1, 10, 1, 1},
        {"still near: no second one", 1, 10, 1, 1},
        {"hidden: detached", 0, 10, 0, 0},
        {"beyond 1500: not attached", 1, 1501, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        object.GetPart(0)->m_bVisible = s.bVisible;
        object.GetPart(0)->m_fDistance = s.fDistance;
        object.UpdateParticles();
        EXPECT_EQ(object.GetPart(0)->m_bParticlesAttached, s.bAttached);
        EXPECT_EQ(object.GetPart(1)->m_bParticlesAttached, 0) << "instance 1 stays hidden";
        // A removed system ends at its next step.
        std::vector<const CParticleSystem*> live;
        // Removal only marks a system as ending and it stays in the vector, so the vector's size
        // would count too many.
        for (const auto& pSystem : systems)
            if (pSystem->m_bEnding == 0)
                live.push_back(pSystem.get());
        ASSERT_EQ(live.size(), s.nSystems);
        if (!live.empty()) {
            EXPECT_EQ(live[0]->m_vPos.x, 100.0f) << "the offset in the placement";
            EXPECT_EQ(live[0]->m_vPos.y, 10.0f);
        }
    }
    // Billboards are the twin: no billboards, never attached.
    object.GetPart(0)->m_fDistance = 10;
    // Instance 0 is still visible from the last row and is now near, so the lack of billboards is
    // all that keeps it unattached.
    object.UpdateBillboards();
    EXPECT_EQ(object.GetPart(0)->m_bBillboardsAttached, 0);
}

TEST_F(MapObjectPartTest, StartKeysAndFlags) {
    fixtures::ObjModel model;
    model.meshes = {{}, {}};
    // One flagged mesh out of two must be enough.
    model.meshes[1].flags[1] = 1;
    CMapObject object;
    ASSERT_NO_FATAL_FAILURE(Load(model, 3, 0, object));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(object.GetPart(i)->m_nCurrentKey, 0) << "last key 0 stays 0";
    EXPECT_TRUE(object.HasFlaggedMesh());

    // Random keys come from this thread's generator: the same seed gives
    // the same keys.
    model.nLastKey = 5;
    model.meshes[1].flags[1] = 0;
    CMapObject first, second;
    plat::CrtSrand(7);
    ASSERT_NO_FATAL_FAILURE(Load(model, 8, 0, first));
    // Without seeding again the second load would carry on the sequence where the first one
    // stopped and get other keys.
    plat::CrtSrand(7);
    ASSERT_NO_FATAL_FAILURE(Load(model, 8, 0, second));
    bool bVaried = false;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(first.GetPart(i)->m_nCurrentKey, second.GetPart(i)->m_nCurrentKey);
        EXPECT_LT(first.GetPart(i)->m_nCurrentKey, 5);
        // Eight equal keys would pass the two checks above, so at least one must differ from the
        // first.
        bVaried = bVaried || first.GetPart(i)->m_nCurrentKey != first.GetPart(0)->m_nCurrentKey;
    }
    EXPECT_TRUE(bVaried);
    EXPECT_FALSE(first.HasFlaggedMesh());
}

} // namespace
