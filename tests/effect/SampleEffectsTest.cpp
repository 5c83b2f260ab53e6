// The effect data of the sample game folder loads whole and clean.
#include "EffectFixture.h"
#include "fixtures/SampleFolder.h"

#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "effect/ParticleManager.h"

#include <set>
#include <string>
#include <utility>

using namespace effecttest;

namespace {

// Loads the effect tables of the sample folder into the global managers and checks that the
// records in them refer to things that exist. Both tests open the folder into dir and then call
// LoadAll, because everything they read comes out of those globals. The first test goes on to
// LoadResources, as it also looks at textures, meshes and reported errors. The second compares
// only the plain attributes of a few billboards, so it does without that step.
class SampleEffectsTest : public EffectFixture {};

TEST_F(SampleEffectsTest, EveryEffectFileOfTheSampleLoads) {
    ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
    ASSERT_EQ(g_EffectManager.LoadAll(dir.c_str()), plat::kOk);
    g_EffectManager.LoadResources(dir.c_str());
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();

    ASSERT_GE(g_ParticleManager.m_nDataCount, 173);
    for (int n = 0; n < g_ParticleManager.m_nDataCount; ++n) {
        const CParticleData& data = *g_ParticleManager.GetData(n);
        // A record's type number has to equal its position in the table.
        EXPECT_EQ(data.m_Attr.m_iParticleType, n);
        // Comparing two booleans checks both directions: a line type with a texture fails just as
        // any other type without one.
        EXPECT_EQ(data.m_pTexture == nullptr, data.m_Attr.m_iRenderMode == kLineRender) << n;
    }
    // One flag for each mesh type 0 to 9; the loop further down demands that at least one
    // billboard uses each of them.
    bool meshTypes[10] = {};
    for (int n = 0; n < g_BillboardManager.m_nDataCount; ++n) {
        const CBillboardData* pData = g_BillboardManager.GetData(n);
        ASSERT_NE(pData, nullptr) << n;
        EXPECT_EQ(pData->m_Attr.m_iNumber, n);
        meshTypes[pData->m_Attr.m_iType] = true;
        // An animated billboard takes its pictures from the frame set at m_iMMTIndex, so that set
        // is checked in place of its own texture.
        if (pData->m_Attr.m_bAniTexture != 0)
            EXPECT_FALSE(g_MMTManager.GetSet(pData->m_Attr.m_iMMTIndex)->m_Frames.empty()) << n;
        else
            EXPECT_NE(pData->m_pTexture, nullptr) << n;
    }
    for (bool b : meshTypes)
        EXPECT_TRUE(b);
    // Index 456 is read below, so fewer than 457 sets must end the test here.
    ASSERT_GE(g_EffectManager.m_nEffectSetCount, 457);
    for (int n : {9, 10, 52, 53, 456})
        EXPECT_GT(g_EffectManager.GetEffectSet(n)->m_nParticleCount, 0) << n;
    EXPECT_NE(g_EffectManager.GetEffectSet(9)->m_ParticleEntry[0].nType,
              g_EffectManager.GetEffectSet(10)->m_ParticleEntry[0].nType);
    for (int kind = 0; kind < 4; ++kind) {
        // A set number of -1 means no effect; kinds 0 to 3 need a real one below the set count,
        // while 649 must have none.
        EXPECT_NE(g_EffectManager.GetNpcEffect(kind)->nSetFollow, -1) << kind;
        EXPECT_LT(g_EffectManager.GetNpcEffect(kind)->nSetFollow, g_EffectManager.m_nEffectSetCount);
    }
    EXPECT_EQ(g_EffectManager.GetNpcEffect(649)->nSetFollow, -1);
    EXPECT_EQ(g_EffectManager.m_nEffectObjectCount, 2);
    for (int i = 0; i < g_EffectManager.m_nEffectObjectCount; ++i) {
        const CMapObject& object = g_EffectManager.m_EffectObject[i];
        for (int mesh = 0; mesh < object.m_nMeshCount; ++mesh) {
            // m_MeshNumber and m_MeshTexture run in parallel and hold indices into arrays that
            // belong to the manager, not to the object.
            EXPECT_EQ(g_EffectManager.m_EffectMesh[object.m_MeshNumber[mesh]].m_bLoaded, 1);
            EXPECT_TRUE(g_EffectManager.m_EffectTexture[object.m_MeshTexture[mesh]].IsLoaded());
        }
    }
    EXPECT_EQ(g_EffectManager.m_EffectObject[1].m_MeshKeyType[0], 1) << "the pillar turns by its keys";
    EXPECT_EQ(g_EffectManager.m_EffectMesh[1].m_Keys.size(), 4u);
    EXPECT_EQ(g_EffectManager.m_EffectObject[0].m_MeshKeyType[0], 1) << "the ring rises by its keys";
    EXPECT_EQ(g_EffectManager.m_EffectObject[0].m_nLastKey, 3);
    EXPECT_GT(g_EffectManager.m_EffectMesh[0].m_Keys.back().py, g_EffectManager.m_EffectMesh[0].m_Keys[0].py);
    EXPECT_NE(g_EffectManager.m_Trails.m_pTexture[0], nullptr) << "the trails' texture";
}

TEST_F(SampleEffectsTest, TheBillboardsPlayersSeeMostLookTheirOwn) {
    ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
    ASSERT_EQ(g_EffectManager.LoadAll(dir.c_str()), plat::kOk);
    // The plain auto return type makes each call hand back a copy of the record.
    const auto attr = [](int n) { return g_BillboardManager.GetData(n)->m_Attr; };
    // The NPC death: a ring lying on the ground, spinning and fading.
    EXPECT_EQ(attr(20).m_iType, 2);
    // With flags of 0 or 1, a sum of 2 means that both are set.
    EXPECT_EQ(attr(20).m_bSpinY + attr(20).m_bFadeOut, 2);
    EXPECT_STREQ(attr(20).m_szTexture, "ring.tga");
    // The hit sparks face the camera and fade fast.
    for (int n : {10, 12, 13, 19}) {
        EXPECT_EQ(attr(n).m_bFaceCamera + attr(n).m_bFadeOut, 2) << n;
        EXPECT_LE(attr(n).m_fCycleTime, 0.4f) << n;
    }
    // The entry's 16..19: a bounced fading glow, an animated sphere, a
    // spinning column, a hit ring: four looks.
    EXPECT_EQ(attr(16).m_bScaleBounce + attr(16).m_bFadeOut, 2);
    EXPECT_EQ(attr(17).m_bAniTexture, 1);
    EXPECT_EQ(attr(18).m_bSpinY, 1);
    // Equal pairs collapse in the set, so a size of 5 proves that billboards 16 to 20 differ
    // pairwise in type or texture.
    std::set<std::pair<int, std::string>> looks;
    for (int n = 16; n <= 20; ++n)
        looks.insert({attr(n).m_iType, attr(n).m_szTexture});
    EXPECT_EQ(looks.size(), 5u);
}

} // namespace
