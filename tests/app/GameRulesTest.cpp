/*
 * Pins down the lookup rules of the game by running tables of inputs and expected results through
 * the global g_GameRules and a few free functions. Most tests only read, so they can run in any
 * order. The part mesh test also writes the game mode in g_App, which its fixture saves and
 * restores. Lookups that yield an index, mesh or grade answer -1 when there is no match, while
 * light keys answer with a null pointer.
 */
#include "app/GameRules.h"
#include "app/ClientApp.h"

#include <gtest/gtest.h>

namespace {

// With flag 1 the sampled codes from 101 to 124 come out 41 lower, so 110 gives 69, while the
// neighbours 100 and 125 keep their own number. Different codes may share a motion, as 14 and 15
// both give 19. Codes without an entry, and codes outside the table such as -1 and 256, give -1.
TEST(GameRules, MotionIndexByActionCode) {
    struct Case {
        int action;
        int flag;
        int motion;
    } cases[] = {
        {110, 1, 69},  {110, 0, 110}, {101, 1, 60},  {124, 1, 83}, {125, 1, 125}, {100, 1, 100},
        {3, 0, -1},    {0, 0, 0},     {2, 0, 4},     {14, 0, 19},  {15, 0, 19},   {18, 0, 17},
        {39, 0, 39},   {61, 0, 3},    {129, 0, 129}, {130, 0, -1}, {140, 0, 145}, {142, 0, 147},
        {193, 0, 193}, {255, 0, -1},  {-1, 0, -1},   {256, 0, -1}, {1000, 1, -1}, {29, 1, 18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_GameRules.GetMotionIndex(c.action, c.flag), c.motion) << c.action << " flag " << c.flag;
}

TEST(GameRules, MotionTableHasOnlyTheListedEntries) {
    // Counting the filled slots catches a stray extra entry that the sampled codes of the test
    // above would miss.
    int set = 0;
    for (int code = 0; code < CGameRules::kActionCount; ++code)
        set += g_GameRules.m_MotionTable[code] != -1;
    EXPECT_EQ(set, 30 + 30); // 30 listed entries and the 30 codes 100..129
}

TEST(GameRules, IndoorMaps) {
    // The loop compares each id from -5 to 99 with this list, so negative ids and gaps such as 22
    // must come out as not indoor.
    const int indoor[] = {0, 8, 9, 10, 21, 23, 29, 33, 34, 35};
    for (int id = -5; id < 100; ++id) {
        bool expected = false;
        for (int i : indoor)
            expected |= i == id;
        EXPECT_EQ(g_GameRules.IsIndoorMap(id), expected) << id;
    }
}

// The remapping depends on the global game mode, so the fixture restores it for the tests that
// follow.
class GameRulesInWorld : public ::testing::Test {
protected:
    void SetUp() override { saved = g_App.m_nGameMode; }
    void TearDown() override { g_App.m_nGameMode = saved; }
    int saved = 0;
};

// The replacement depends on kind and id together: 65 changes only under kind 1 and 656 only under
// kind 4. A result is not mapped again, so 221, which 65 turns into, stays 221. In modes other
// than 2 each id must come back untouched.
TEST_F(GameRulesInWorld, RemapsPartMeshesOnlyInTheWorld) {
    struct Case {
        int kind;
        int in;
        int inWorld;
    } cases[] = {
        {1, 65, 221},  {1, 70, 218},  {1, 135, 232}, {1, 912, 1022},  {1, 2142, 2143},
        {1, 71, 71},   {1, 221, 221}, {4, 656, 657}, {4, 2030, 2031}, {4, 65, 65},
        {1, 656, 656}, {0, 65, 65},   {2, 65, 65},   {3, 656, 656},   {1, -1, -1},
    };
    for (int mode = 0; mode <= 7; ++mode) {
        g_App.m_nGameMode = mode;
        for (const Case& c : cases) {
            // RemapPartMesh changes its argument in place, so each case needs a fresh copy or the
            // table row would be lost for the next mode.
            int id = c.in;
            g_GameRules.RemapPartMesh(c.kind, id);
            EXPECT_EQ(id, mode == 2 ? c.inWorld : c.in)
                << "mode " << mode << " kind " << c.kind << " id " << c.in;
        }
    }
}

TEST(GameRules, LightKeys) {
    const LightKey* key0 = g_GameRules.GetLightKey(0);
    ASSERT_NE(key0, nullptr);
    EXPECT_FLOAT_EQ(key0->fDiffuse[0], 0.4f);
    EXPECT_FLOAT_EQ(key0->fDiffuse[1], 0.8f);
    EXPECT_FLOAT_EQ(key0->fAmbient[2], 0.7f);
    const LightKey* key7 = g_GameRules.GetLightKey(7);
    ASSERT_NE(key7, nullptr);
    EXPECT_FLOAT_EQ(key7->fDiffuse[2], 223.0f / 255.0f);
    EXPECT_FLOAT_EQ(key7->fAmbient[1], 186.0f / 255.0f);
    const LightKey* key10 = g_GameRules.GetLightKey(10);
    ASSERT_NE(key10, nullptr);
    EXPECT_FLOAT_EQ(key10->fAmbient[0], 1.0f);
    EXPECT_FLOAT_EQ(key10->fAmbient[2], 93.0f / 255.0f);
    for (int i = 0; i < CGameRules::kLightKeyCount; ++i) {
        EXPECT_EQ(g_GameRules.m_LightKeys[i].fReserved0, 0.0f);
        EXPECT_EQ(g_GameRules.m_LightKeys[i].fReserved1, 0.0f);
    }
    // Valid keys run from 0 to 10, so these are the nearest indexes outside on either side.
    EXPECT_EQ(g_GameRules.GetLightKey(-1), nullptr);
    EXPECT_EQ(g_GameRules.GetLightKey(11), nullptr);
}

// One style number is looked up separately for hair and face, and either may be missing: model 0
// style 5 has hair 491 but no face. Unknown models and negative styles give -1 for both.
TEST(GameRules, HairAndFaceStyles) {
    struct Case {
        int model;
        int style;
        int hair;
        int face;
    } cases[] = {
        {0, 0, 0, 1},       {0, 5, 491, -1}, {1, 2, 492, 481},   {2, 0, -1, 12},   {2, 2, -1, 487},
        {3, 2, 1889, 1891}, {3, 3, -1, -1},  {4, 1, 1570, 1892}, {4, 2, -1, 1893}, {0, 6, -1, -1},
        {5, 0, -1, -1},     {-1, 0, -1, -1}, {1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g_GameRules.GetHairStyleMesh(c.model, c.style), c.hair) << c.model << "/" << c.style;
        EXPECT_EQ(g_GameRules.GetFaceStyleMesh(c.model, c.style), c.face) << c.model << "/" << c.style;
    }
    for (int style = 0; style < 8; ++style)
        EXPECT_EQ(g_GameRules.GetHairStyleMesh(2, style), -1);

    EXPECT_TRUE(g_GameRules.IsHairStyleMesh(0, 0));
    EXPECT_TRUE(g_GameRules.IsHairStyleMesh(1, 495));
    EXPECT_TRUE(g_GameRules.IsHairStyleMesh(3, 1888));
    EXPECT_TRUE(g_GameRules.IsHairStyleMesh(4, 1570));
    EXPECT_FALSE(g_GameRules.IsHairStyleMesh(4, 1565));
    EXPECT_FALSE(g_GameRules.IsHairStyleMesh(2, 0));
    // Since -1 is the lookup's answer for no mesh, it must not count as a hair mesh, not even for
    // model 2, which has no hair styles.
    EXPECT_FALSE(g_GameRules.IsHairStyleMesh(2, -1));
    EXPECT_FALSE(g_GameRules.IsHairStyleMesh(3, -1));
    EXPECT_FALSE(g_GameRules.IsHairStyleMesh(5, 0));

    EXPECT_TRUE(IsFaceStyleMesh(0, 94));
    EXPECT_TRUE(IsFaceStyleMesh(1, 423));
    EXPECT_TRUE(IsFaceStyleMesh(2, 486));
    EXPECT_FALSE(IsFaceStyleMesh(0, 96));
    EXPECT_FALSE(IsFaceStyleMesh(3, 1564));
    // GetFaceStyleMesh returns 1892 for model 4 style 1, yet this check says no, so the two
    // functions cannot be used as inverses of each other.
    EXPECT_FALSE(IsFaceStyleMesh(4, 1892));
}

// The grade is the offset from 0x10003400 and only 0 to 3 count; the codes directly below and
// above that range give -1.
TEST(GameRules, SpecialItemGrades) {
    struct Case {
        int code;
        int grade;
    } cases[] = {{0x10003400, 0},  {0x10003401, 1}, {0x10003403, 3}, {0x10003404, -1},
                 {0x100033FF, -1}, {0, -1},         {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetSpecialItemGrade(c.code), c.grade) << std::hex << c.code;
}

// Only the low byte of the value picks the band: 285 is 0x11D, so it counts as 29, and 256 counts
// as 0. The bands start at 10, 20 and 30. Below 10 the colour is white, or black when dark is
// exactly 1, and a set flag gives red even for value 0.
TEST(GameRules, ValueBandColours) {
    struct Case {
        int value;
        int flag;
        int dark;
        uint32_t colour;
    } cases[] = {
        {285, 0, 0, 0xFFFF9600u},  {30, 0, 0, 0xFFFF0000u}, {255, 0, 0, 0xFFFF0000u}, {29, 0, 0, 0xFFFF9600u},
        {20, 0, 1, 0xFFFF9600u},   {19, 0, 0, 0xFFFFC800u}, {10, 0, 1, 0xFFFFC800u},  {9, 0, 0, 0xFFFFFFFFu},
        {9, 0, 1, 0xFF000000u},    {0, 1, 1, 0xFFFF0000u},  {256, 0, 0, 0xFFFFFFFFu}, {9, 0, 2, 0xFFFFFFFFu},
        {-226, 0, 0, 0xFFFF0000u}, // low byte 0x1E
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetValueBandColor(c.value, c.flag, c.dark), c.colour) << c.value;
}

TEST(GameRules, AtLeastOne) {
    struct Case {
        float value;
        int result;
    } cases[] = {{0.0f, 1}, {0.9f, 1}, {-0.9f, 1}, {1.0f, 1}, {2.7f, 2}, {-3.5f, -3}, {1e20f, 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(AtLeastOne(c.value), c.result) << c.value;
}

} // namespace
