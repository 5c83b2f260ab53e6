// The effect manager's start-up load: effect.ini, the effect sets, the NPC
// table, the resource lists and the order of LoadAll's steps.
#include "EffectFixture.h"

#include "effect/AmbientCreatures.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/ObservedCalls.h"
#include "pack/FileManager.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cmath>

using namespace effecttest;

namespace {

// Feeds the effect loaders a small archive built in memory and checks the counts, tables and log
// lines they leave in the global managers. UseArchive has to come before the load that reads from
// it. The managers keep their state between loads, so several tests call ResetEffects before they
// load again. LoadAll runs its steps in order and a failing step keeps later ones from running,
// which the tests see from the set count, the NPC rows and the wings of the ambient creatures
// still being empty.
class EffectManagerTest : public EffectFixture {
protected:
    // Searches every line ErrorLines returns for a part of the text, so it cannot tell which load
    // wrote it. Cases that share a test therefore need messages that differ from each other.
    bool Logged(const std::string& text) {
        const auto lines = ErrorLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    static bool Called(const std::vector<std::string>& calls, const std::string& name) {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.find(name) != std::string::npos; });
    }
};

TEST_F(EffectManagerTest, EffectIniLinesSetTheFourCounts) {
    // The counts stand in the order of the file: particles, billboards, MMT, effect sets. A line
    // counts as a whole or not at all: in 2/2/2/5000 the three good numbers are dropped with the
    // bad one. The fourth case has two bad lines and still adds just one line to the log.
    struct Case {
        const char* text;
        int32_t counts[4];
        bool bLogged;
    } cases[] = {
        {"1/2/3/4\r\n5/6/7/8\r\n", {5, 6, 7, 8}, false},                     // the last data line wins
        {"// a/b/c/d\r\n9\t8\t7\t6\r\n// 1/1/1/1\r\n", {9, 8, 7, 6}, false}, // comments, tabs
        {"3/3/3/3\r\n4/4/4\r\n", {3, 3, 3, 3}, true},                        // too few numbers: ignored
        {"3/3/3/3\r\n1/1/-1/1\r\n2/2/2/5000\r\n", {3, 3, 3, 3}, true},       // out of range: ignored
        {"2/2/2/2\r\n\t\r\n7/7/7/7\r\n", {2, 2, 2, 2}, false},               // a line of separators ends it
        {"6/5/4/3", {0, 0, 0, 0}, false},                                    // no line feed: no line
    };
    for (const Case& c : cases) {
        ResetEffects();
        // Taken after the reset and before the load, so the check at the end of the loop counts
        // only what this load adds.
        const size_t nLines = ErrorLines().size();
        UseArchive({{"effect\\effect.ini", c.text}});
        g_EffectManager.LoadEffectIni();
        EXPECT_EQ(g_ParticleManager.m_iParticle_Data_Count, c.counts[0]) << c.text;
        EXPECT_EQ(g_BillboardManager.m_iBillboard_Data_Count, c.counts[1]) << c.text;
        EXPECT_EQ(g_MMTManager.m_iMMT_Data_Count, c.counts[2]) << c.text;
        EXPECT_EQ(g_EffectManager.m_iEffectSet_Data_Count, c.counts[3]) << c.text;
        EXPECT_EQ(ErrorLines().size() - nLines, c.bLogged ? 1u : 0u) << c.text;
    }
}

TEST_F(EffectManagerTest, TheWholeLoadOnASmallFolder) {
    UseArchive(BaseMembers());
    ASSERT_EQ(g_EffectManager.LoadAll("game"), plat::kOk);
    EXPECT_EQ(g_EffectManager.m_nEffectSetCount, 3);
    const CEffectSet* pSet = g_EffectManager.GetEffectSet(0);
    ASSERT_NE(pSet, nullptr);
    EXPECT_EQ(pSet->m_nAttr, 5);
    EXPECT_EQ(pSet->m_nParticleCount, 1);
    EXPECT_EQ(pSet->m_nBillboardCount, 1);
    EXPECT_FLOAT_EQ(pSet->m_BillboardEntry[0].fDelay, 0.25f);
    // Three sets have the numbers 0 to 2, so 3 is the first one out of range and gives null.
    EXPECT_EQ(g_EffectManager.GetEffectSet(3), nullptr);
    EXPECT_EQ(g_EffectManager.GetNpcEffect(0)->nSetFollow, 2);
    // 0 is a real set number here; a column without a set holds -1.
    EXPECT_EQ(g_EffectManager.GetNpcEffect(0)->nSetImpact, 0);
    EXPECT_EQ(g_MMTManager.GetSet(0)->m_Frames.size(), 2u);
    const auto calls = TakeObservedCalls();
    // Without the creatures' textures only their wings are made.
    EXPECT_NE(g_AmbientCreatures.m_pWingVB[1], nullptr);
    EXPECT_EQ(g_AmbientCreatures.m_pButterflyTexture, nullptr);
    EXPECT_EQ(g_EffectManager.m_Trails.m_pTexture[0], nullptr) << "no trail texture in this folder";
    // gtest evaluates the message only when the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

TEST_F(EffectManagerTest, LightOneIsSetAndNotEnabled) {
    UseArchive(BaseMembers());
    ASSERT_EQ(g_EffectManager.LoadAll("game"), plat::kOk);
    plat::GfxLight light;
    ASSERT_EQ(device->GetLight(1, light), plat::kOk);
    EXPECT_EQ(light.type, 3u);
    EXPECT_FLOAT_EQ(light.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light.ambient.b, 1.0f);
    // The direction is stored with unit length: the root of 200 * 200 + 500 * 500 is about 538.5,
    // so y is 0.371 and z is -0.928. The position keeps the plain -500.
    const float len = std::sqrt(200.0f * 200.0f + 500.0f * 500.0f);
    EXPECT_FLOAT_EQ(light.direction[1], 200.0f / len);
    EXPECT_FLOAT_EQ(light.direction[2], -500.0f / len);
    EXPECT_FLOAT_EQ(light.position[2], -500.0f);
    EXPECT_FLOAT_EQ(light.range, 1000.0f);
    EXPECT_FALSE(device->IsLightEnabled(1));
}

TEST_F(EffectManagerTest, ASetCountOfZeroFailsWithoutSets) {
    Members m = BaseMembers();
    // The fourth number is the count of effect sets; the first three stay valid, so only the sets
    // can make the load fail.
    SetMember(m, "effect\\effect.ini", "2/2/1/0\r\n");
    UseArchive(m);
    EXPECT_EQ(g_EffectManager.LoadAll("game"), plat::kFail);
    EXPECT_EQ(g_EffectManager.m_pEffectSet, nullptr);
    // The second half of the message is Korean and is compared as code page 949 bytes, so the
    // literal is converted before the search.
    EXPECT_TRUE(Logged("m_iEffectSet_Data_Count data=[0] " + plat::Cp949Literal("개수가 맞지 않습니다.")));
    EXPECT_EQ(g_AmbientCreatures.m_pWingVB[0], nullptr);
}

TEST_F(EffectManagerTest, AFailingDefinitionLoaderSkipsTheLaterSteps) {
    // Each case breaks one thing: removed names a file to take out, or ini replaces the counts,
    // and null leaves that part alone. The ini cases set one count to 0 and keep the others at 2,
    // 2, 1 and 3.
    struct Case {
        const char* removed;
        const char* ini;
        const char* message;
    } cases[] = {
        {"Effect\\1.nb", nullptr, "Particle LoadData Failed: Effect\\1.nb"},
        {nullptr, "0/2/1/3\r\n", "Particle data=[0]"},
        {nullptr, "2/0/1/3\r\n", "Billboard data=[0]"},
        {nullptr, "2/2/0/3\r\n", "m_iMMT_Data_Count data=[0]"},
    };
    for (const Case& c : cases) {
        ResetEffects();
        TakeObservedCalls();
        Members m = BaseMembers();
        if (c.removed)
            RemoveMember(m, c.removed);
        if (c.ini)
            SetMember(m, "effect\\effect.ini", c.ini);
        UseArchive(m);
        EXPECT_EQ(g_EffectManager.LoadAll("game"), plat::kFail) << c.message;
        EXPECT_TRUE(Logged(c.message)) << c.message;
        // The sets, the NPC table and the creatures come after the definitions, so all three must
        // still be empty.
        EXPECT_EQ(g_EffectManager.m_nEffectSetCount, 0) << c.message;
        EXPECT_EQ(g_EffectManager.GetNpcEffect(0)->nSetFollow, -1) << c.message;
        EXPECT_EQ(g_AmbientCreatures.m_pWingVB[0], nullptr) << c.message;
    }
}

TEST_F(EffectManagerTest, EffectSetFiles) {
    auto entry = [](int32_t type, float delay, float x) {
        return EffectSetEntry{type, delay, {x, 2.0f, 3.0f}};
    };
    // P = 2, B = 0, O = 1 is 76 bytes; the object entry follows the particles.
    const std::string file = Eff(9, {entry(4, 0.1f, 1), entry(5, 0.2f, 2)}, {}, {entry(6, 0.0f, 7)});
    // The head has four 32-bit values, the attribute and three counts, which is 16 bytes. An entry
    // has a type, a delay and three offsets, which is 20 bytes, so 16 + 3 * 20 = 76.
    ASSERT_EQ(file.size(), 76u);
    // P = 12 keeps 10 and passes over two, so the billboard list stays aligned.
    std::string twelve = EffCounts(1, 12, 1, 0, 13);
    // The counts are particles, billboards and objects. Type 112 in the second case belongs to the
    // entry after all twelve particles; reading on right after the tenth would take a particle for
    // the billboard. The counts of the last case add up to 2 * 2147483647 + 2 = 4294967296, which
    // is 0 in 32 bits, so a size check on a 32-bit sum would let that file through.
    struct Case {
        std::string data;
        int32_t counts[3];
        int32_t firstObject, firstBillboard;
        bool bLogged;
    } cases[] = {
        {file, {2, 0, 1}, 6, 0, false},
        {twelve, {10, 1, 0}, 0, 112, false},
        {EffCounts(1, 2, 1, 0, 2), {0, 0, 0}, 0, 0, true},               // one entry short
        {EffCounts(1, -1, 0, 0, 0), {0, 0, 0}, 0, 0, true},              // negative count
        {EffCounts(1, 0, 0, 0, 0).substr(0, 10), {0, 0, 0}, 0, 0, true}, // short head
        {EffCounts(1, 0x7FFFFFFF, 0x7FFFFFFF, 2, 1), {0, 0, 0}, 0, 0, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        UseArchive({{"Effect\\3.eff", c.data}});
        CEffectSet set;
        // A file that is refused must leave all three counts at 0, so that nobody walks over
        // entries that were not read.
        EXPECT_EQ(set.Load(3), !c.bLogged) << i;
        EXPECT_EQ(set.m_nParticleCount, c.counts[0]) << i;
        EXPECT_EQ(set.m_nBillboardCount, c.counts[1]) << i;
        EXPECT_EQ(set.m_nObjectCount, c.counts[2]) << i;
        if (c.counts[2] > 0) {
            EXPECT_EQ(set.m_ObjectEntry[0].nType, c.firstObject) << i;
        }
        if (c.counts[1] > 0) {
            EXPECT_EQ(set.m_BillboardEntry[0].nType, c.firstBillboard) << i;
        }
        // In the first file the delay 0.2 is that of the second particle and the offset 7 that of
        // the object, so both lists are shown to be read from their own place.
        if (i == 0) {
            EXPECT_EQ(set.m_nAttr, 9);
            EXPECT_FLOAT_EQ(set.m_ParticleEntry[1].fDelay, 0.2f);
            EXPECT_FLOAT_EQ(set.m_ObjectEntry[0].vOffset[0], 7.0f);
        }
    }
    CEffectSet missing;
    // The archive still holds only 3.eff from the last case, so set 4 has no file.
    EXPECT_FALSE(missing.Load(4));
    EXPECT_EQ(missing.m_nParticleCount, 0);
}

TEST_F(EffectManagerTest, NpcEffectTable) {
    // Three data lines fill rows 0..2; the second column may hold spaces.
    UseArchive({{"NPC\\NPC_EFF.dat", "// header\r\n"
                                     "10\tgrey wolf\t1\t2\t3\t4\t5\t6\r\n"
                                     "11\tbear\t-1\t-1\t-1\t7\t-1\t-1\r\n"
                                     "// between\r\n"
                                     "12\tthe big boss\t8\t9\r\n"}});
    // Rows are filled in the order of the data lines, not by NPC code: code 12 ends up in row 2,
    // and comment lines use up no row. Follow is the fourth number after the name and impact the
    // sixth, so the first line gives 4 and 6.
    EXPECT_TRUE(g_EffectManager.LoadNpcEffectTable());
    const NpcEffectRow& r0 = *g_EffectManager.GetNpcEffect(0);
    EXPECT_EQ(r0.nNpcCode, 10);
    EXPECT_EQ(r0.nSetAttach0, 1);
    EXPECT_EQ(r0.nSetImpact, 6);
    EXPECT_EQ(g_EffectManager.GetNpcEffect(1)->nSetFollow, 7);
    const NpcEffectRow& r2 = *g_EffectManager.GetNpcEffect(2);
    EXPECT_EQ(r2.nNpcCode, 12);
    EXPECT_EQ(r2.nSetAttach1, 9);
    EXPECT_EQ(r2.nSetAttach2, -1) << "missing columns stay -1";
    const NpcEffectRow& r3 = *g_EffectManager.GetNpcEffect(3);
    for (int32_t v : {r3.nNpcCode, r3.nSetAttach0, r3.nSetAttach1, r3.nSetAttach2, r3.nSetFollow,
                      r3.nSetMissile, r3.nSetImpact})
        EXPECT_EQ(v, -1);
    // The table has rows 0 to 649, so 650 is the first number past its end.
    EXPECT_EQ(g_EffectManager.GetNpcEffect(650), nullptr);
    EXPECT_TRUE(ErrorLines().empty());

    // 651 lines: 650 rows, the last line ignored with one log line.
    ResetEffects();
    std::string text;
    for (int i = 0; i < 651; ++i)
        text += std::to_string(i) + "\tnpc\t" + std::to_string(i) + "\t0\t0\t0\t0\t0\r\n";
    UseArchive({{"NPC\\NPC_EFF.dat", text}});
    // Too many lines are not a failure: the rows that fit are kept and the result is still true.
    EXPECT_TRUE(g_EffectManager.LoadNpcEffectTable());
    EXPECT_EQ(g_EffectManager.GetNpcEffect(649)->nSetAttach0, 649);
    ASSERT_EQ(ErrorLines().size(), 1u) << "once";
    EXPECT_NE(ErrorLines()[0].find("NPC_EFF.dat"), std::string::npos);

    ResetEffects();
    UseArchive({{"NPC\\other.dat", ""}});
    EXPECT_FALSE(g_EffectManager.LoadNpcEffectTable());
    // A line of nothing but a tab makes this load fail, while effect.ini takes such a line as a
    // quiet end. The line with code 5 is not reached, so row 1 stays at -1.
    UseArchive({{"NPC\\NPC_EFF.dat", "1\tx\t2\t2\t2\t2\t2\t2\r\n\t\r\n5\tx\t5\t5\t5\t5\t5\t5\r\n"}});
    EXPECT_FALSE(g_EffectManager.LoadNpcEffectTable()) << "a line without a column ends it";
    EXPECT_EQ(g_EffectManager.GetNpcEffect(1)->nSetAttach0, -1);
}

TEST_F(EffectManagerTest, ResourceListsEndAtTheirFirstMissingFile) {
    Members m;
    ObjSpec obj;
    for (int i = 0; i < 128; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "Effect\\%04d.fnx_obj", i);
        m.emplace_back(name, FnxObj(obj));
    }
    for (int i = 0; i < 3; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "Effect\\Data\\%04d.msh", i);
        m.emplace_back(name, Msh3());
        std::snprintf(name, sizeof(name), "Effect\\Data\\%04d.fnx_tex", i);
        // Texture 0001 is left out while 0002 is there. This tells a list that stops at the first
        // gap from one that steps over it.
        if (i != 1)
            m.emplace_back(name, Picture(0xFF808080u));
    }
    UseArchive(m);
    g_EffectManager.LoadResources("game");
    EXPECT_EQ(g_EffectManager.m_nEffectObjectCount, 128);
    EXPECT_EQ(g_EffectManager.m_EffectObject[127].m_nId, 127);
    EXPECT_EQ(g_EffectManager.m_EffectObject[127].m_nPartCount, 31);
    EXPECT_EQ(g_EffectManager.m_EffectObject[127].m_bLoaded, 1);
    EXPECT_EQ(g_EffectManager.m_EffectMesh[2].m_bLoaded, 1);
    // Meshes 0000 to 0002 exist, so number 3 is the first that stays unloaded.
    EXPECT_EQ(g_EffectManager.m_EffectMesh[3].m_bLoaded, 0);
    EXPECT_TRUE(g_EffectManager.m_EffectTexture[0].IsLoaded());
    EXPECT_FALSE(g_EffectManager.m_EffectTexture[2].IsLoaded()) << "the list ended at the missing 0001";

    ResetEffects();
    RemoveMember(m, "Effect\\0005.fnx_obj");
    UseArchive(m);
    g_EffectManager.LoadResources("game");
    // Objects 0000 to 0004 are loaded, so the count equals the number of the missing file. 0006 is
    // in the archive and must stay unloaded all the same.
    EXPECT_EQ(g_EffectManager.m_nEffectObjectCount, 5);
    EXPECT_EQ(g_EffectManager.m_EffectObject[6].m_bLoaded, 0);

    ResetEffects();
    ObjSpec bad;
    // A table count of 11 is over the loader's bound. File 0002 comes before the gap left at 0005,
    // so the count of 2 below is due to the bad file and not to the gap.
    bad.nTableCount = 11;
    SetMember(m, "Effect\\0002.fnx_obj", FnxObj(bad));
    UseArchive(m);
    g_EffectManager.LoadResources("game");
    EXPECT_EQ(g_EffectManager.m_nEffectObjectCount, 2) << "a file breaking a bound ends the list";
}

} // namespace
