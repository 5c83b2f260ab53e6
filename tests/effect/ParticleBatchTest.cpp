// The particle pass joins neighbouring systems that meet the device alike
// into one draw, in their order, on the null device.
#include "ParticleFixture.h"

#include "platform/GfxStates.h"

#include <algorithm>
#include <bit>
#include <memory>

using namespace effecttest;

namespace {

using ParticleBatchTest = ParticleFixture;

// Gives the particle types textures of known size, so a logged draw can be traced to the type that
// made it, and fixes their emission at one particle a step. Type 5 keeps no texture.
class ParticleBatchTextures : public ParticleBatchTest {
protected:
    void SetUp() override {
        ParticleBatchTest::SetUp();
        // Types 3 and 4 share a 4x4 texture, type 7 has an 8x8 one.
        m_a = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
        m_b = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
        ASSERT_TRUE(m_a && m_b);
        // The manager's data gets a plain pointer; the fixture stays the owner.
        g_ParticleManager.GetData(3)->m_pTexture = m_a.get();
        g_ParticleManager.GetData(4)->m_pTexture = m_a.get();
        g_ParticleManager.GetData(7)->m_pTexture = m_b.get();
        for (int n : {3, 4, 5, 7})
            Def(n).m_iEmitRate = 10; // one particle in the first 0.1 s
    }
    // The systems go first and the pointers are cleared next, because the textures die with the
    // fixture while the manager, a global, lives on.
    void TearDown() override {
        g_ParticleManager.RemoveAllParticleSys();
        for (int n : {3, 4, 7})
            g_ParticleManager.GetData(n)->m_pTexture = nullptr;
        ParticleBatchTest::TearDown();
    }
    std::unique_ptr<plat::GfxTexture> m_a, m_b;
};

TEST_F(ParticleBatchTextures, NeighboursThatDrawAlikeGoAsOneDrawInTheirOrder) {
    // A particle is two triangles of 24-byte vertices, so three systems with one particle each
    // make 6 in one draw and four make 8. Systems are not sorted to join more: 3, 7, 3 stays three
    // draws, while 3, 3, 7 needs two.
    struct Case {
        const char* what;
        std::vector<int> types; // systems in their order, one particle each
        std::vector<std::string> draws;
        std::vector<std::string> textures;
    } cases[] = {
        {"one system", {3}, {"DrawPrimitiveUP 4 2 24"}, {"4x4"}},
        {"three of one type", {3, 3, 3}, {"DrawPrimitiveUP 4 6 24"}, {"4x4"}},
        {"two types of one texture", {3, 4, 3, 4}, {"DrawPrimitiveUP 4 8 24"}, {"4x4"}},
        {"another texture in between stops the join",
         {3, 7, 3},
         {"DrawPrimitiveUP 4 2 24", "DrawPrimitiveUP 4 2 24", "DrawPrimitiveUP 4 2 24"},
         {"4x4", "8x8", "4x4"}},
        {"the same systems with the alike ones neighbours",
         {3, 3, 7},
         {"DrawPrimitiveUP 4 4 24", "DrawPrimitiveUP 4 2 24"},
         {"4x4", "8x8"}},
        {"an alpha-blended type between two additive ones",
         {3, 5, 4},
         {"DrawPrimitiveUP 4 2 24", "DrawPrimitiveUP 4 2 24", "DrawPrimitiveUP 4 2 24"},
         {"4x4", "null", "4x4"}},
    };
    for (const Case& c : cases) {
        for (int n : c.types)
            AddAt(n, {static_cast<float>(Systems().size()) * 10.0f, 0.0f, 0.0f});
        // Every case starts with no texture on the device; otherwise the first draw could be
        // matched with one left by the case before.
        device->SetTexture(0, nullptr);
        TakeCalls();
        Step(0.1f);
        const auto calls = TakeCalls();
        const auto draws = DrawsWithTexture(calls);
        // Stops the test here on a wrong count, as the loop below indexes both lists.
        ASSERT_EQ(draws.size(), c.draws.size()) << c.what << ::testing::PrintToString(calls);
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].first, c.draws[i]) << c.what << " draw " << i;
            EXPECT_EQ(draws[i].second, c.textures[i]) << c.what << " draw " << i;
        }
        // One particle in each system is what the triangle counts above rest on.
        for (const auto& s : Systems())
            EXPECT_EQ(s->m_Particles.size(), 1u) << c.what;
        // The next case counts its systems from zero.
        g_ParticleManager.RemoveAllParticleSys();
    }
}

TEST_F(ParticleBatchTextures, EachDrawMeetsTheBlendOfItsSystemsAndTheDeviceEndsAsTheSystemsLeftIt) {
    // 5 blends by alpha (source alpha, inverse source alpha) and restores
    // the additive destination; 3 and 4 take the blend they find.
    device->SetRenderState(plat::rs::kSrcBlend, plat::kBlendOne);
    device->SetRenderState(plat::rs::kDestBlend, plat::kBlendOne);
    // Three draws come out: 3, then 5, then 3 and 4 joined. The second source blend remains after
    // type 5 and only the destination is restored, which is why the last draw has source alpha
    // with destination alpha.
    for (int n : {3, 5, 3, 4})
        AddAt(n, {0.0f, 0.0f, 0.0f});
    TakeCalls();
    const uint32_t lighting = device->GetRenderState(plat::rs::kLighting);
    Step(0.1f);
    const auto calls = TakeCalls();
    EXPECT_EQ(StateAtDraws(calls, plat::rs::kDestBlend, plat::kBlendOne),
              (std::vector<uint32_t>{plat::kBlendOne, plat::kBlendInvSrcAlpha, plat::kBlendDestAlpha}))
        << ::testing::PrintToString(calls);
    EXPECT_EQ(StateAtDraws(calls, plat::rs::kSrcBlend, plat::kBlendOne),
              (std::vector<uint32_t>{plat::kBlendOne, plat::kBlendSrcAlpha, plat::kBlendSrcAlpha}));
    EXPECT_EQ(StateAtDraws(calls, plat::rs::kLighting, lighting), (std::vector<uint32_t>{0, 0, 0}))
        << "drawn pre-lit";
    EXPECT_EQ(device->GetRenderState(plat::rs::kDestBlend), plat::kBlendDestAlpha);
    EXPECT_EQ(device->GetRenderState(plat::rs::kLighting), 1u);
    EXPECT_EQ(device->GetTexture(0), m_a.get());
    plat::Matrix4 world;
    device->GetTransform(plat::kTransformWorld, world);
    // Joined systems still leave the device with the world matrix of the last particle of the last
    // system.
    EXPECT_EQ(world.m[3][0], Last().m_Particles.back().DrawMatrix(kSpaceRender).m[3][0]);
}

TEST_F(ParticleBatchTextures, PointsOfAnySizeJoinAcrossSystemsAndARefusedDrawDropsAllItHeld) {
    for (int n : {3, 4, 7}) {
        Def(n).m_iRenderMode = kPointRender;
        // Two particles a system in 0.1 s, so six points in all.
        Def(n).m_iEmitRate = 20;
        Def(n).m_fSizeStart = Def(n).m_fSizeEnd = n == 7 ? 2.0f : 0.75f;
    }
    // Takes away the other texture of type 7, so only the point size still tells the three apart.
    g_ParticleManager.GetData(7)->m_pTexture = m_a.get();
    CParticleSystem& first = AddAt(3, {0.0f, 0.0f, 0.0f});
    CParticleSystem& second = AddAt(4, {5.0f, 0.0f, 0.0f});
    CParticleSystem& third = AddAt(7, {9.0f, 0.0f, 0.0f});
    TakeCalls();
    // Makes the device refuse the one draw that holds the points of all three systems.
    device->AnswerInvalidCallAt(1);
    Step(0.1f);
    const auto calls = TakeCalls();
    EXPECT_TRUE(DrawsWithTexture(calls).empty())
        << "the refused draw is not logged" << ::testing::PrintToString(calls);
    // All three lose their particles, not just the last one added to the draw.
    for (const CParticleSystem* s : {&first, &second, &third})
        EXPECT_EQ(s->m_Particles.size(), 0u);
    const auto lines = ErrorLines();
    ASSERT_EQ(lines.size(), 3u) << "a line for each system of the refused draw";
    EXPECT_NE(lines[0].find("POINT_RENDER ERROR:[3]System"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("POINT_RENDER ERROR:[4]System"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("POINT_RENDER ERROR:[7]System"), std::string::npos) << lines[2];

    // The systems live on and emit again: 3 times 2 points go out in a single draw.
    Step(0.1f);
    const auto next = TakeCalls();
    const auto draws = DrawsWithTexture(next);
    ASSERT_EQ(draws.size(), 1u) << ::testing::PrintToString(next);
    EXPECT_EQ(draws[0].first, "DrawPrimitiveUP 1 6 20") << "the sizes go in the vertices";
    // Render states are 32-bit integers, so the float size is compared by its bits. 2.0 belongs to
    // type 7, the last system.
    EXPECT_EQ(device->GetRenderState(plat::rs::kPointSize), std::bit_cast<uint32_t>(2.0f))
        << "the size the last system set";
    EXPECT_EQ(device->GetRenderState(plat::rs::kPointSpriteEnable), 0u);
}

} // namespace
