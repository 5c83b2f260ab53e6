// The light-key blend, the ride cells beside a horse and the weapon class.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/GameRules.h"
#include "world/SceneTint.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Saves the global scene mood and puts it back, because the blend reads g_SceneTint and a mood
// left behind would change the lighting seen by later tests in the same process.
class GameRulesMood : public ::testing::Test {
protected:
    void SetUp() override { m_nSavedMood = g_SceneTint.m_nMood; }
    void TearDown() override { g_SceneTint.m_nMood = m_nSavedMood; }
    // All eight channel values differ, so a blend that mixes up two channels, or diffuse with
    // ambient, gives a wrong number and not a lucky match.
    static plat::GfxMaterial Material() {
        plat::GfxMaterial m{};
        m.diffuse = {0.9f, 0.1f, 0.5f, 0.25f};
        m.ambient = {0.3f, 0.6f, 0.2f, 0.75f};
        return m;
    }

private:
    int m_nSavedMood = 1;
};

TEST_F(GameRulesMood, BlendLightKeyByFactor) {
    struct Case {
        int mood;
        int key; // the key the mood selects
        float t;
    };
    // Moods 11 and -1 lie outside the keys 0 to 10 and must fall back to key 1. A factor of
    // exactly -1 is a marker for the key's colour alone, not a point on the blend line.
    const Case cases[] = {{3, 3, 1.0f}, {3, 3, 0.0f},  {7, 7, -1.0f},
                          {7, 7, 0.5f}, {11, 1, 0.0f}, {-1, 1, -1.0f}};
    for (const Case& c : cases) {
        g_SceneTint.m_nMood = c.mood;
        // Dereferenced without a check, so the key column must stay within 0 to 10; GetLightKey
        // returns null outside it.
        const LightKey& key = *g_GameRules.GetLightKey(c.key);
        const plat::GfxMaterial before = Material();
        plat::GfxMaterial m = before;
        g_GameRules.BlendLightKey(m, c.t);
        const float d[3] = {m.diffuse.r, m.diffuse.g, m.diffuse.b};
        const float a[3] = {m.ambient.r, m.ambient.g, m.ambient.b};
        const float d0[3] = {before.diffuse.r, before.diffuse.g, before.diffuse.b};
        const float a0[3] = {before.ambient.r, before.ambient.g, before.ambient.b};
        for (int i = 0; i < 3; ++i) {
            // The factor is the material's share: 0 gives the key, 1 the material. For mood 7 at
            // 0.5, diffuse blue is 0.875 + 0.5 * (0.5 - 0.875), about 0.687.
            const float wantD =
                c.t == -1.0f ? key.fDiffuse[i] : key.fDiffuse[i] + c.t * (d0[i] - key.fDiffuse[i]);
            const float wantA =
                c.t == -1.0f ? key.fAmbient[i] : key.fAmbient[i] + c.t * (a0[i] - key.fAmbient[i]);
            EXPECT_FLOAT_EQ(d[i], wantD) << "mood " << c.mood << " t " << c.t;
            EXPECT_FLOAT_EQ(a[i], wantA) << "mood " << c.mood << " t " << c.t;
        }
        if (c.t == 1.0f) {
            EXPECT_FLOAT_EQ(m.diffuse.r, before.diffuse.r) << "t 1 keeps the material";
        }
        EXPECT_FLOAT_EQ(m.diffuse.a, 0.25f) << "alphas stay";
        EXPECT_FLOAT_EQ(m.ambient.a, 0.75f);
    }
}

TEST(GameRules, RideSideCells) {
    constexpr int W = 512;
    const int x = 40, z = 60;
    // Cells are numbered row by row along x, so (40, 60) is 40 + 60 * 512 = 30760, and a step in z
    // moves the index by 512.
    const auto at = [](int nX, int nZ) { return nX + nZ * W; };
    struct Case {
        int horseDir, approach, first, second;
    };
    // Directions 3 and 7 put the two cells along z, and approaches 4, 5 and 6 then swap which
    // comes first. Directions 0, 1 and 5 put them along x, with x + 1 first for the approaches
    // listed.
    const Case cases[] = {
        {3, 0, at(x, z + 1), at(x, z - 1)}, {3, 3, at(x, z + 1), at(x, z - 1)},
        {3, 7, at(x, z + 1), at(x, z - 1)}, {7, 2, at(x, z + 1), at(x, z - 1)},
        {3, 4, at(x, z - 1), at(x, z + 1)}, {7, 5, at(x, z - 1), at(x, z + 1)},
        {7, 6, at(x, z - 1), at(x, z + 1)}, {1, 0, at(x + 1, z), at(x - 1, z)},
        {1, 5, at(x + 1, z), at(x - 1, z)}, {5, 3, at(x + 1, z), at(x - 1, z)},
        {0, 7, at(x + 1, z), at(x - 1, z)},
    };
    for (const Case& c : cases) {
        // Both arguments work in two directions: they carry the horse's x and z in and the two
        // cell indexes out, so they are set afresh for each case.
        int first = x, second = z;
        g_GameRules.GetRideSideCells(c.horseDir, c.approach, first, second, W);
        EXPECT_EQ(first, c.first) << c.horseDir << "/" << c.approach;
        EXPECT_EQ(second, c.second) << c.horseDir << "/" << c.approach;
    }
}

TEST(GameRules, WeaponClassByItemAttributes) {
    constexpr int kModel = 4321;
    CItemModel& item = g_Player_Manager.m_ItemModels[kModel];
    uint8_t saved[CItemModel::kAttrCount];
    // The cases overwrite a row of the global model table, so its attributes are kept here and
    // copied back after the loop. The checks in between are EXPECTs, which do not return early and
    // skip the restore.
    std::memcpy(saved, item.m_Attr, sizeof(saved));
    struct Case {
        int type, subtype, number, cls, want;
    };
    // Subtype matters for type 3: 5 gives no class, 6 gives class 3. The last two rows repeat the
    // valid {4, 1} item, and number 255 or class value 15 alone turns its 0 into -1.
    const Case cases[] = {
        {0, 0, 1, 0, 2},  {1, 2, 1, 0, 2},    {2, 0, 1, 0, 1},    {3, 5, 1, 0, -1},
        {3, 6, 1, 0, 3},  {4, 1, 1, 0, 0},    {5, 0, 1, 0, 5},    {6, 0, 1, 0, 4},
        {7, 0, 1, 0, -1}, {200, 0, 1, 0, -1}, {4, 1, 255, 0, -1}, {4, 1, 1, 15, -1},
    };
    for (const Case& c : cases) {
        item.m_Attr[CItemModel::kAttrType] = static_cast<uint8_t>(c.type);
        item.m_Attr[CItemModel::kAttrSubType] = static_cast<uint8_t>(c.subtype);
        item.m_Attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(c.number);
        item.m_Attr[CItemModel::kAttrClass] = static_cast<uint8_t>(c.cls);
        EXPECT_EQ(GetWeaponClass(kModel), c.want) << "type " << c.type << " subtype " << c.subtype;
    }
    std::memcpy(item.m_Attr, saved, sizeof(saved));
    EXPECT_EQ(GetWeaponClass(-1), -1);
    EXPECT_EQ(GetWeaponClass(Player_Manager::kItemModelCount), -1);
}

} // namespace
