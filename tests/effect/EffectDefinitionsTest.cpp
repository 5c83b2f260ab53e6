// The particle and billboard definitions, their shared buffers and meshes,
// and the animated texture sets.
#include "EffectFixture.h"

#include "effect/BillboardManager.h"
#include "effect/MMTManager.h"
#include "effect/ParticleManager.h"
#include "platform/GfxTexture.h"

#include <cmath>
#include <cstring>

using namespace effecttest;

namespace {

class EffectDefinitionsTest : public EffectFixture {};

// Copies a buffer's bytes into typed elements, so T must be trivially copyable and match the
// buffer's layout. The division drops a partial element at the end, which is why the tests check
// sizes as well.
template <typename T> std::vector<T> Read(const plat::GfxBuffer& buffer) {
    const std::vector<uint8_t> bytes = buffer.ReadBytes();
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

void ExpectVertex(const EffectTexVertex& v, float x, float y, float z, float u, float tv, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
    EXPECT_NEAR(v.u, u, 1e-5f) << what;
    EXPECT_NEAR(v.v, tv, 1e-5f) << what;
}

TEST_F(EffectDefinitionsTest, TheFourParticleBuffers) {
    UseArchive(BaseMembers());
    // Set by hand, since no step here reads it from the archive's ini. The base archive holds
    // exactly the definitions 0 and 1, and a missing particle definition fails the load.
    g_ParticleManager.m_iParticle_Data_Count = 2;
    ASSERT_EQ(g_ParticleManager.LoadData("game"), plat::kOk);
    const auto point = Read<float>(*g_ParticleManager.m_pPointVB);
    EXPECT_EQ(point, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(g_ParticleManager.m_pPointVB->Fvf(), plat::kFvfXyz);
    const auto line = Read<EffectLineVertex>(*g_ParticleManager.m_pLineVB);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].y, -3.0f);
    EXPECT_EQ(line[1].y, 3.0f);
    EXPECT_EQ(line[1].diffuse, 0x11999999u);
    // The triangles 0-1-3 and 3-1-2 share the diagonal from corner 1 to corner 3.
    EXPECT_EQ(Read<uint16_t>(*g_ParticleManager.m_pQuadIB), (std::vector<uint16_t>{0, 1, 3, 3, 1, 2}));
    const auto quad = Read<EffectTexVertex>(*g_ParticleManager.m_pQuadVB);
    ASSERT_EQ(quad.size(), 4u);
    // Texture v runs downwards, so the lower corners, y -0.5, have v 1 and the upper ones v 0.
    ExpectVertex(quad[0], -0.5f, -0.5f, 0, 0, 1, "quad 0");
    ExpectVertex(quad[1], -0.5f, 0.5f, 0, 0, 0, "quad 1");
    ExpectVertex(quad[2], 0.5f, 0.5f, 0, 1, 0, "quad 2");
    ExpectVertex(quad[3], 0.5f, -0.5f, 0, 1, 1, "quad 3");
    // Three floats of position and two of texture coordinates make 20 bytes.
    EXPECT_EQ(plat::FvfVertexSize(g_ParticleManager.m_pQuadVB->Fvf()), 20u);

    // Definitions and textures: full mips for the quad, none for the line.
    const CParticleData* p0 = g_ParticleManager.GetData(0);
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(p0->m_Attr.m_iRenderMode, kSpaceRender);
    EXPECT_FLOAT_EQ(p0->m_Attr.m_fLifeTime, 1.5f);
    ASSERT_NE(p0->m_pTexture, nullptr);
    // The picture is 4 by 4, so a full chain has the levels 4, 2 and 1.
    EXPECT_EQ(p0->m_pTexture->LevelCount(), 3);
    EXPECT_EQ(g_ParticleManager.GetData(1)->m_pTexture, nullptr);
    // The count is 2, so index 2 is the first one out of range and yields null.
    EXPECT_EQ(g_ParticleManager.GetData(2), nullptr);
}

TEST_F(EffectDefinitionsTest, TheTenBillboardMeshes) {
    UseArchive(BaseMembers());
    g_BillboardManager.m_iBillboard_Data_Count = 2;
    ASSERT_EQ(g_BillboardManager.LoadData("game"), plat::kOk);
    // The counts follow from the shapes. A ring shape has 25 pairs, 50 vertices, and 24 quads of 6
    // indices, 144. The half sphere has 4 rings of 24 vertices and a pole, 97; its 3 bands take
    // 432 indices and the 24 pole triangles 72, together 504.
    const size_t vertices[10] = {6, 4, 4, 4, 4, 50, 50, 97, 50, 50};
    const size_t indices[10] = {12, 6, 6, 6, 6, 144, 144, 504, 144, 144};
    std::vector<std::vector<EffectTexVertex>> vb(10);
    std::vector<std::vector<uint16_t>> ib(10);
    for (int t = 0; t < 10; ++t) {
        vb[t] = Read<EffectTexVertex>(*g_BillboardManager.m_pVB[t]);
        ib[t] = Read<uint16_t>(*g_BillboardManager.m_pIB[t]);
        EXPECT_EQ(vb[t].size(), vertices[t]) << t;
        EXPECT_EQ(ib[t].size(), indices[t]) << t;
        // An index past the vertices would make the mesh draw from outside its buffer.
        for (uint16_t i : ib[t])
            ASSERT_LT(i, vb[t].size()) << t;
    }
    ExpectVertex(vb[0][2], 0, -0.5f, -0.2f, 0.5f, 1, "fold");
    EXPECT_EQ(ib[0], (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
    EXPECT_EQ(ib[2], (std::vector<uint16_t>{1, 2, 3, 3, 0, 1}));
    ExpectVertex(vb[3][2], 0.5f, 8, 0, 1, 0, "strip up");
    ExpectVertex(vb[4][1], -0.5f, 0, -8, 0, 0, "strip along");
    // Rings: pair k at a = k * 2 pi / 24; the 25th pair repeats the first with u 1.
    const float a6 = 6.0f * 2.0f * 3.14159265f / 24.0f; // a quarter turn
    // Pair k is the vertices 2k, at the bottom, and 2k + 1, at the top. Pair 6 is thus 12 and 13,
    // a quarter turn round: x 1, z 0, and u 6 / 24 = 0.25.
    ExpectVertex(vb[5][12], std::sin(a6), 0, std::cos(a6), 0.25f, 1, "cylinder bottom");
    ExpectVertex(vb[5][13], std::sin(a6), 2, std::cos(a6), 0.25f, 0, "cylinder top");
    // The repeated position is needed for its own u of 1. If the last quad went back to pair 0,
    // its u would run from 23 / 24 down to 0 and squeeze the whole texture into one quad.
    ExpectVertex(vb[5][49], 0, 2, 1, 1, 0, "last pair");
    ExpectVertex(vb[6][13], 1.5f * std::sin(a6), 2, 1.5f * std::cos(a6), 0.25f, 0, "cone top");
    ExpectVertex(vb[8][0], 0, 0.5f, 0, 0, 1, "cone along z");
    ExpectVertex(vb[8][1], 0, 1.5f, 2, 0, 0, "cone along z, far");
    ExpectVertex(vb[9][0], 0, -1, 1, 0, 1, "cylinder from -1");
    for (int t : {5, 6, 8, 9}) {
        EXPECT_EQ((std::vector<uint16_t>(ib[t].begin(), ib[t].begin() + 6)),
                  (std::vector<uint16_t>{2, 1, 0, 1, 2, 3}))
            << t;
        // The last quad, k = 23, uses the pairs 23 and 24, vertices 46 to 49, so it ends on the
        // repeated pair and does not wrap to 0.
        EXPECT_EQ((std::vector<uint16_t>(ib[t].end() - 6, ib[t].end())),
                  (std::vector<uint16_t>{48, 47, 46, 47, 48, 49}))
            << t;
    }
    // The half sphere: rings at t = e pi / 8, border uv walk, the pole.
    const float t1 = 3.14159265f / 8.0f;
    // Vertex j of ring e is at 24e + j, so ring 1 starts at 24. There the radius has shrunk to
    // cos(pi / 8) and z has gone back by sin(pi / 8).
    ExpectVertex(vb[7][24], 0, std::cos(t1), -std::sin(t1), 0.5f, 0, "ring 1, j 0");
    ExpectVertex(vb[7][3], std::sin(3 * 2 * 3.14159265f / 24), std::cos(3 * 2 * 3.14159265f / 24), 0, 1, 0,
                 "ring 0, j 3");
    // The ring's texture coordinates walk along the border of the texture in steps of 1/6, six to
    // a side. From the corner (1, 0) at j 3 they reach (1, 1) at 9, (0, 1) at 15 and (0, 0) at 21.
    // So j 10 is one step along the bottom, j 17 two steps up the left side and j 23 two along the
    // top.
    EXPECT_NEAR(vb[7][10].u, 1.0f - 0.166667f, 1e-5f);
    EXPECT_EQ(vb[7][10].v, 1.0f);
    EXPECT_NEAR(vb[7][17].v, 1.0f - 2 * 0.166667f, 1e-5f);
    EXPECT_EQ(vb[7][17].u, 0.0f);
    EXPECT_NEAR(vb[7][23].u, 2 * 0.166667f, 1e-5f);
    ExpectVertex(vb[7][96], 0, 0, -1, 0.5f, 0.5f, "pole");
    EXPECT_EQ((std::vector<uint16_t>(ib[7].begin(), ib[7].begin() + 6)),
              (std::vector<uint16_t>{1, 24, 0, 24, 1, 25}));
    // Here the sphere differs from the open rings: it has no repeated vertex, so the quad at j 23
    // (index 23 * 6 = 138) closes on vertices 0 and 24.
    EXPECT_EQ((std::vector<uint16_t>(ib[7].begin() + 138, ib[7].begin() + 144)),
              (std::vector<uint16_t>{0, 47, 23, 47, 0, 24}));
    // The pole's triangles start after the three bands, at 3 * 144 = 432. They join vertex 96 to
    // the last ring, 72 to 95, and the last one closes back on 72.
    EXPECT_EQ((std::vector<uint16_t>(ib[7].begin() + 432, ib[7].begin() + 435)),
              (std::vector<uint16_t>{96, 72, 73}));
    EXPECT_EQ((std::vector<uint16_t>(ib[7].end() - 3, ib[7].end())), (std::vector<uint16_t>{96, 95, 72}));

    // One-level texture; none for an animated kind.
    ASSERT_NE(g_BillboardManager.GetData(0)->m_pTexture, nullptr);
    EXPECT_EQ(g_BillboardManager.GetData(0)->m_pTexture->LevelCount(), 1);
    EXPECT_EQ(g_BillboardManager.GetData(1)->m_pTexture, nullptr);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(EffectDefinitionsTest, ShortAndMissingDefinitionFiles) {
    Members m = BaseMembers();
    // The first 100 bytes still hold the life time but neither the render mode nor the texture
    // name, so the checks below can tell read fields from unread ones.
    std::string shortNb = Nb(0, 3, "glow.tga").substr(0, 100);
    std::string unterminated = Nb(1, 1, "");
    // Fills the whole 256-byte name field, which starts at offset 176, leaving no terminator. The
    // length of 255 checked below shows that loading ends the name in its last byte.
    std::memset(unterminated.data() + 176, 'x', 256);
    SetMember(m, "Effect\\0.nb", shortNb);
    SetMember(m, "Effect\\1.nb", unterminated);
    SetMember(m, "Effect\\0.eb", Eb(0, 1, "ring.tga").substr(0, 100));
    RemoveMember(m, "Effect\\1.eb");
    UseArchive(m);
    g_ParticleManager.m_iParticle_Data_Count = 2;
    // One more than the base archive has: kind 0 is short, kind 1 was removed above and kind 2 was
    // not there to begin with.
    g_BillboardManager.m_iBillboard_Data_Count = 3;
    ASSERT_EQ(g_ParticleManager.LoadData("game"), plat::kOk);
    ASSERT_EQ(g_BillboardManager.LoadData("game"), plat::kOk) << "a missing billboard file does not fail";
    const CParticleData* p0 = g_ParticleManager.GetData(0);
    EXPECT_FLOAT_EQ(p0->m_Attr.m_fLifeTime, 1.5f);
    EXPECT_EQ(p0->m_Attr.m_iRenderMode, 0) << "the unread rest is zero";
    EXPECT_EQ(p0->m_Attr.m_szTexture[0], '\0');
    EXPECT_EQ(std::strlen(g_ParticleManager.GetData(1)->m_Attr.m_szTexture), 255u);
    EXPECT_EQ(g_BillboardManager.GetData(0)->m_Attr.m_iCycleCount, 0);
    EXPECT_EQ(g_BillboardManager.GetData(1), nullptr) << "absent";
    EXPECT_EQ(g_BillboardManager.GetData(2), nullptr) << "absent";
    const auto lines = ErrorLines();
    // Looks for a part of the line, so whatever else the log writes on it does not matter.
    auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("Particle definition short: Effect\\0.nb"), 1);
    EXPECT_EQ(count("Billboard definition short: Effect\\0.eb"), 1);
    EXPECT_EQ(count("Billboard LoadData Failed: Effect\\1.eb"), 1);
    EXPECT_EQ(count("Billboard LoadData Failed: Effect\\2.eb"), 1);
    EXPECT_EQ(count("Texture Read Fail"), 0) << "the short kind keeps its name";
    // Unlike the particle's, the billboard's name lies within the first 100 bytes, so the short
    // kind still finds its picture.
    EXPECT_NE(g_BillboardManager.GetData(0)->m_pTexture, nullptr);

    // A missing particle definition fails the load; those read so far stay.
    ResetEffects();
    RemoveMember(m, "Effect\\1.nb");
    UseArchive(m);
    g_ParticleManager.m_iParticle_Data_Count = 2;
    EXPECT_EQ(g_ParticleManager.LoadData("game"), plat::kFail);
    EXPECT_FLOAT_EQ(g_ParticleManager.GetData(0)->m_Attr.m_fLifeTime, 1.5f);
}

TEST_F(EffectDefinitionsTest, BillboardTextureFailuresAreLoggedOncePerPath) {
    Members m = BaseMembers();
    SetMember(m, "Effect\\0.eb", Eb(0, 1, "gone.tga"));
    SetMember(m, "Effect\\1.eb", Eb(1, 1, "gone.tga"));
    SetMember(m, "Effect\\2.eb", Eb(2, 1, "bad.tga"));
    SetMember(m, "Effect\\tex\\bad.tga", "not a picture");
    UseArchive(m);
    g_BillboardManager.m_iBillboard_Data_Count = 3;
    ASSERT_EQ(g_BillboardManager.LoadData("game"), plat::kOk);
    const auto lines = ErrorLines();
    // Three kinds fail but two of them name the same file, hence two lines. The digit before the
    // text differs: 2 for the file that is absent, 1 for the one that is there but does not
    // decode. The count must hold before the lines are indexed.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("2Texture Read Fail:Effect\\tex\\gone.tga"), std::string::npos);
    EXPECT_NE(lines[1].find("1Texture Read Fail:Effect\\tex\\bad.tga"), std::string::npos);
}

TEST_F(EffectDefinitionsTest, FrameOfAClockValue) {
    CMMTSet set;
    // A set without frames answers -1 and null, so a caller has to be ready for both.
    EXPECT_EQ(set.GetFrameIndex(0.0f), -1);
    EXPECT_EQ(set.GetFrameTexture(0.0f), nullptr);
    Members m = {{"Effect\\tex\\ani\\f.tga", Picture(0xFF00FF00u)}};
    UseArchive(m);
    set.m_fFrameTime = 0.1f;
    // Four frames of 0.1 make a cycle of 0.4. The same picture serves for each, as the index is
    // what matters here.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(set.AddFrame("Effect\\tex\\ani\\f.tga", 0.1f));
    // The clock wraps at the cycle: 4.05 is ten cycles and 0.05, so frame 0. A value right on a
    // border stays with the frame before it, as 0.1 gives frame 0 and not 1, and 0.4 is already
    // back at frame 0.
    const struct {
        float t;
        int frame;
    } cases[] = {{0.0f, 0}, {0.05f, 0}, {0.1f, 0}, {0.15f, 1}, {0.35f, 3}, {0.4f, 0}, {0.45f, 0}, {4.05f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(set.GetFrameIndex(c.t), c.frame) << c.t;
    EXPECT_EQ(set.GetFrameTexture(0.15f), set.m_Frames[1]->m_pTexture.get());
    EXPECT_FALSE(set.AddFrame("Effect\\tex\\ani\\f.tga", 0.0f)) << "frame time 0";
    EXPECT_FALSE(set.AddFrame("Effect\\tex\\ani\\none.tga", 0.1f));
    // The two refused frames left the list as it was.
    EXPECT_EQ(set.m_Frames.size(), 4u);
}

TEST_F(EffectDefinitionsTest, AnimatedTextureSetFiles) {
    const std::string frames = "Effect\\tex\\ani\\";
    struct Case {
        std::string file;
        // How many frames survive loading, which need not be the count in the file's header: 1000
        // claimed with two names present gives 2, and a negative count gives none. The last file
        // is cut at 6 bytes, inside its 8-byte header.
        size_t frames;
    } cases[] = {
        {Mmt(3, 0.1f, {"a0.tga", "missing.tga", "a1.tga"}), 2}, // a missing frame is skipped
        {Mmt(2, 0.0f, {"a0.tga", "a1.tga"}), 0},                // frame time 0
        {Mmt(2, std::nanf(""), {"a0.tga", "a1.tga"}), 0},       // not finite
        {Mmt(1000, 0.1f, {"a0.tga", "a1.tga"}), 2},             // bounded by the bytes present
        {Mmt(-5, 0.1f, {"a0.tga"}), 0},
        {Mmt(2, 0.1f, {}).substr(0, 6), 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Members m = BaseMembers();
        SetMember(m, "Effect\\tex\\ani\\0.MMT", cases[i].file);
        UseArchive(m);
        CMMTSet set;
        set.Load("Effect", 0);
        EXPECT_EQ(set.m_Frames.size(), cases[i].frames) << i;
        set.Clear();
        EXPECT_TRUE(set.m_Frames.empty());
    }
    Members m = BaseMembers();
    SetMember(m, "effect\\effect.ini", "2/2/3/3\r\n");
    UseArchive(m);
    g_MMTManager.m_iMMT_Data_Count = 3;
    ASSERT_EQ(g_MMTManager.Load(), plat::kOk);
    EXPECT_EQ(g_MMTManager.GetSet(0)->m_Frames.size(), 2u);
    // A set within the count but without a file exists and is empty, while an index at the count
    // gives null.
    EXPECT_EQ(g_MMTManager.GetSet(2)->m_Frames.size(), 0u) << "no file";
    EXPECT_EQ(g_MMTManager.GetSet(3), nullptr);
    // The times 0.05 and 0.15 fall in frames 0 and 1, whose pictures come from different files.
    EXPECT_NE(g_MMTManager.GetSet(0)->GetFrameTexture(0.15f), g_MMTManager.GetSet(0)->GetFrameTexture(0.05f));
}

} // namespace
