// The player manager's tables in their constructed state.
#include "player/PcManager.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(PcManager, StartsWithAnEmptyTableAndNoOwnCell) {
    auto pc = std::make_unique<CPcManager>();
    EXPECT_EQ(pc->m_nPickedPc, -1);
    EXPECT_EQ(pc->m_nMyCell, -1);
    EXPECT_EQ(pc->m_nMapWidth, 512);
    EXPECT_EQ(pc->m_nPcCount, 0);
    EXPECT_EQ(pc->m_nPreviewKind, -1);
    EXPECT_EQ(pc->m_MyCharacter.m_nTableIndex, 256);
    for (int i = 0; i < CPcManager::kMaxPcs; ++i) {
        const PcTableEntry& e = pc->m_PcTable[i];
        ASSERT_EQ(e.nUnique, -1) << i;
        ASSERT_EQ(e.nIndex, -1);
        ASSERT_EQ(e.nCell, -1);
        ASSERT_EQ(e.nGuild, -1);
        ASSERT_EQ(e.nHorseKind, -1);
        ASSERT_EQ(e.byVariant, 100);
        ASSERT_EQ(e.byShowBody, 1);
        ASSERT_EQ(e.szName[0], '\0');
        ASSERT_EQ(pc->m_PcCharacter[i].m_nTableIndex, i);
    }
    EXPECT_EQ(pc->m_MyEntry.nUnique, -1);
    EXPECT_EQ(pc->m_MyItem3[144].nItemCode, 0);
    for (int32_t id : pc->m_PendingPcId)
        EXPECT_EQ(id, -1);
}

TEST(PcManager, EmptyingAnEntryKeepsItsLooks) {
    PcTableEntry e{};
    std::snprintf(e.szName, sizeof(e.szName), "someone");
    e.nJob = 7;
    e.nPartItem[2] = 0x10001234;
    e.nMap = 3;
    e.nUnique = 99;
    e.byState = 1;
    e.byPartLevel[5] = 9;
    CPcManager::InitPcEntry(e);
    EXPECT_STREQ(e.szName, "someone");
    EXPECT_EQ(e.nJob, 7);
    EXPECT_EQ(e.nPartItem[2], 0x10001234);
    EXPECT_EQ(e.nMap, 3);
    EXPECT_EQ(e.nUnique, -1);
    EXPECT_EQ(e.byState, 0);
    EXPECT_EQ(e.byPartLevel[5], 0);
}

TEST(PcManager, OwnCellColumnAndRow) {
    auto pc = std::make_unique<CPcManager>();
    EXPECT_EQ(pc->GetMyCellX(false), -1); // no cell yet
    EXPECT_EQ(pc->GetMyCellY(true), -1);
    pc->m_MyEntry.nCell = 3 * 512 + 17;
    pc->m_nMyCell = 5 * 512 + 2;
    EXPECT_EQ(pc->GetMyCellX(false), 17);
    EXPECT_EQ(pc->GetMyCellY(false), 3);
    EXPECT_EQ(pc->GetMyCellX(true), 2);
    EXPECT_EQ(pc->GetMyCellY(true), 5);
    pc->m_nMapWidth = 0; // never divides by zero
    EXPECT_EQ(pc->GetMyCellX(false), -1);
}

} // namespace
