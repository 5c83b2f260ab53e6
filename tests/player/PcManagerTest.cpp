// The player manager's constructed state, its entries and the body-model rule.
#include "player/PcManager.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks the manager's rules that need no map or messages: the values after construction, what
// emptying an entry clears and what it keeps, the choice of a body model from class and gender,
// and the file path for a texture number. The first two belong together, since a free entry is
// known by its id of -1 and code that reuses or searches entries relies on these defaults. The
// last two call static functions and check them against tables of examples.
TEST(PcManager, ConstructedStateIsEmpty) {
    auto pc = std::make_unique<CPcManager>();
    EXPECT_EQ(pc->m_wSkillTargetPc, -1);
    EXPECT_EQ(pc->m_nMyGridCell, -1);
    // Until a map sets another width, cell numbers are split into row and column with 512.
    EXPECT_EQ(pc->m_nMapWidth, 512);
    EXPECT_EQ(pc->m_nPcCount, 0);
    EXPECT_EQ(pc->m_nPreviewKind, -1);
    EXPECT_EQ(pc->m_bBonusStatFlag, 0);
    EXPECT_EQ(pc->m_bTargetIsPc, 0);
    EXPECT_EQ(pc->m_bTargetMarked, 0);
    EXPECT_EQ(pc->m_nTargetIndex, -1);
    EXPECT_EQ(pc->m_nTargetGauge, 100);
    EXPECT_EQ(pc->m_bOperatorMode, 0);
    EXPECT_EQ(pc->m_nChatFilter, 0);
    EXPECT_EQ(pc->m_bShowOverlayItems, 1);
    EXPECT_EQ(pc->m_bShowHorseOverlay, 1);
    // The own character has the index just past the table, the same 256 that the lookups use for
    // it, while table characters hold their own position 0 to 255.
    EXPECT_EQ(pc->m_MyCharacter.m_nTableIndex, 256);
    for (uint8_t used : pc->m_SelectSlotUsed)
        EXPECT_EQ(used, 0);
    for (int i = 0; i < CPcManager::kMaxPcs; ++i) {
        const PcTableEntry& e = pc->m_PcTable[i];
        // ASSERT ends the test at the first bad entry, so a broken default does not report itself
        // 256 times.
        ASSERT_EQ(e.nUnique, -1) << i;
        ASSERT_EQ(e.nIndex, -1);
        ASSERT_EQ(e.nCell, -1);
        ASSERT_EQ(e.nGuild, -1);
        ASSERT_EQ(e.nHorseKind, -1);
        // In a free entry the variant is 100, not 0 or -1, so it cannot be mistaken for a small
        // variant number.
        ASSERT_EQ(e.byVariant, 100);
        ASSERT_EQ(e.byShowBody, 1);
        ASSERT_EQ(e.szName[0], '\0');
        ASSERT_EQ(pc->m_PcCharacter[i].m_nTableIndex, i);
        const OverheadMark& m = pc->m_OverheadMark[i];
        ASSERT_EQ(m.nNpcIndex, -1);
        ASSERT_EQ(m.nUnique, 0);
        ASSERT_EQ(m.dwEndTime, 0u);
        ASSERT_EQ(m.nKind, -1);
    }
    EXPECT_EQ(pc->m_MyEntry.nUnique, -1);
    EXPECT_EQ(pc->m_WarpEntry.nUnique, -1);
    EXPECT_EQ(pc->m_MyItem3[144].nItemCode, 0);
    // -1 marks a pending slot as free; an arrival that waits for its partner takes one over.
    for (int32_t id : pc->m_PendingLinkId)
        EXPECT_EQ(id, -1);
    for (int n = 0; n < CPcManager::kCharacterTextureCount; ++n)
        EXPECT_EQ(pc->GetCharacterTexture(n), nullptr);
    // Only the shadow projection is set.
    EXPECT_FLOAT_EQ(pc->m_ShadowBlock[2].m[0][0], 3.01883f);
    EXPECT_FLOAT_EQ(pc->m_ShadowBlock[2].m[1][1], 3.49848f);
    // The 1 here and the 0 at [3][3] make w equal to the depth, which is what turns the matrix
    // into a perspective projection for row vectors.
    EXPECT_FLOAT_EQ(pc->m_ShadowBlock[2].m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(pc->m_ShadowBlock[2].m[3][2], -1.0f);
    EXPECT_FLOAT_EQ(pc->m_ShadowBlock[2].m[3][3], 0.0f);
    EXPECT_FLOAT_EQ(pc->m_ShadowBlock[0].m[0][0], 0.0f);
}

TEST(PcManager, EmptyingAnEntryKeepsItsLooks) {
    // The fields get values that differ from their defaults, so both a wrong reset and a missing
    // one show up.
    PcTableEntry e{};
    std::snprintf(e.szName, sizeof(e.szName), "someone");
    e.nJob = 7;
    e.nPartItem[2] = 0x10001234;
    e.nMap = 3;
    e.dwUniteTime = 55;
    e.nUnique = 99;
    e.nHorseTamed = 1;
    e.byHorseState = 1;
    e.nHitValue = 3.0f;
    e.byShowBody = 0;
    e.byState = 1;
    e.byVariant = 2;
    e.byPartLevel[5] = 9;
    e.byMotionStage = 4;
    CPcManager::InitPcEntry(e);
    // The name outlives the entry's use, so a search by name has to look at nUnique as well.
    // Class, worn items, map and unite time stay in the same way.
    EXPECT_STREQ(e.szName, "someone");
    EXPECT_EQ(e.nJob, 7);
    EXPECT_EQ(e.nPartItem[2], 0x10001234);
    EXPECT_EQ(e.nMap, 3);
    EXPECT_EQ(e.dwUniteTime, 55u);
    EXPECT_EQ(e.nUnique, -1);
    // The horse fields do not share one empty value: tamed goes to -1 and the state to 0.
    EXPECT_EQ(e.nHorseTamed, -1);
    EXPECT_EQ(e.byHorseState, 0);
    EXPECT_EQ(e.nHitValue, 0.0f);
    EXPECT_EQ(e.byShowBody, 1);
    EXPECT_EQ(e.byState, 0);
    EXPECT_EQ(e.byVariant, 100);
    EXPECT_EQ(e.byPartLevel[5], 0);
    EXPECT_EQ(e.byMotionStage, 0);
}

TEST(PcManager, BodyModelFollowsClassAndGender) {
    struct Case {
        int job;
        int model0; // gender 0
        int model1; // gender 1
    };
    // There are three groups: classes whose model follows the gender (0 or 1), classes with model
    // 2 for both genders, and the rest. For the rest, including the large number 200, the result
    // equals the third argument of the calls below, 3 or 4.
    const Case cases[] = {
        {0, 0, 1}, {2, 0, 1},  {7, 0, 1},  {10, 0, 1}, {40, 0, 1}, {43, 0, 1},
        {4, 2, 2}, {6, 2, 2},  {11, 2, 2}, {12, 2, 2}, {44, 2, 2}, {45, 2, 2},
        {3, 3, 4}, {13, 3, 4}, {39, 3, 4}, {46, 3, 4}, {51, 3, 4}, {200, 3, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPcManager::GetClassBodyModel(c.job, 0, 3), c.model0) << c.job;
        EXPECT_EQ(CPcManager::GetClassBodyModel(c.job, 1, 4), c.model1) << c.job;
    }
}

TEST(PcManager, CharacterTexturePaths) {
    // Numbers 5 to 40 make three series of twelve. For 40: 40 - 5 = 35, 35 / 12 = 2 is the first
    // digit and the remainder 11 fills the other three, giving 2011. From 41 to 59 the file number
    // is n - 41, so 59 gives 0018. Number 61 gives an empty path.
    const std::pair<int, const char*> cases[] = {
        {0, "Etc\\afterimage1.tex"},
        {2, "Etc\\afterimage3.tex"},
        {3, "Etc\\shadow.tex"},
        {4, "Etc\\Imoticon.tex"},
        {5, "Etc\\upgrade_0000.tex"},
        {16, "Etc\\upgrade_0011.tex"},
        {17, "Etc\\upgrade_1000.tex"},
        {40, "Etc\\upgrade_2011.tex"},
        {41, "Etc\\Effect\\0000.fnx_tex"},
        {59, "Etc\\Effect\\0018.fnx_tex"},
        {60, "Etc\\Effect\\Fortress.bmp"},
        {61, ""},
    };
    for (const auto& [n, path] : cases) {
        char out[64];
        // The size goes along with the buffer; the path replaces the old contents, as the empty
        // result for 61 shows.
        CPcManager::CharacterTexturePath(n, out, sizeof(out));
        EXPECT_STREQ(out, path) << n;
    }
}

} // namespace
