// The player manager's records: owned texts, quest records, item records,
// the start-up reset and the map names.
#include "player/OwnedText.h"
#include "player/PcManager.h"
#include "player/QuestRecord.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(OwnedTextTest, OwnsItsCopyAndFreesOnce) {
    OwnedText text;
    EXPECT_EQ(text.Get(), nullptr);
    char source[] = "abc";
    text.Set(source);
    source[0] = 'x';
    EXPECT_STREQ(text.Get(), "abc");
    text.Set("\0de", 3); // an embedded zero stays inside the copy
    EXPECT_EQ(std::memcmp(text.Get(), "\0de", 4), 0);
    // The destruction step twice, then the destructor: one free (the
    // sanitizer build reports a second one).
    text.Free();
    EXPECT_EQ(text.Get(), nullptr);
    text.Free();
    EXPECT_EQ(text.Get(), nullptr);
}

TEST(QuestRecordTest, NeverLoadedAndCleared) {
    auto record = std::make_unique<QuestRecord>();
    EXPECT_EQ(record->m_bLoaded, 0);
    EXPECT_EQ(record->m_nCounter, 0);
    EXPECT_EQ(record->m_byState0, 0);
    EXPECT_EQ(record->m_byState1, 0);
    int slots = 0;
    auto count = [&slots](const OwnedText* texts, int n) {
        for (int i = 0; i < n; ++i, ++slots)
            EXPECT_EQ(texts[i].Get(), nullptr) << slots;
    };
    count(record->m_Texts.first, QuestTextBlock::kFirstSlots);
    count(record->m_Texts.second, QuestTextBlock::kSecondSlots);
    count(record->m_Texts.third, QuestTextBlock::kThirdSlots);
    EXPECT_EQ(slots, 30);

    // Clear frees what a loader filled; the destructor then frees nothing.
    record->m_Texts.first[19].Set("title");
    record->m_Texts.third[0].Set("goal");
    record->m_bLoaded = 1;
    record->m_nCounter = 4;
    record->m_byState1 = 2;
    record->Clear();
    EXPECT_EQ(record->m_Texts.first[19].Get(), nullptr);
    EXPECT_EQ(record->m_Texts.third[0].Get(), nullptr);
    EXPECT_EQ(record->m_bLoaded, 0);
    EXPECT_EQ(record->m_nCounter, 0);
    EXPECT_EQ(record->m_byState1, 0);
    // A text still owned at the end is freed by the destructor (LeakSanitizer).
    record->m_Texts.second[4].Set("left over");
}

TEST(PcRecordsTest, StartUpRecordsAndResetState) {
    auto pc = std::make_unique<CPcManager>();
    for (const QuestRecord& q : pc->m_QuestRecord) {
        EXPECT_EQ(q.m_bLoaded, 0);
        EXPECT_EQ(q.m_Texts.first[0].Get(), nullptr);
    }
    EXPECT_EQ(pc->m_nQuestCount, 0);
    for (const ItemRecord& r : pc->m_MyItem3) {
        ASSERT_EQ(r.nItemCode, 0);
        ASSERT_EQ(r.nNibbleLow, 0);
    }
    EXPECT_EQ(ItemRecord{}.nDurability, 0);

    // The reset puts the counters and selections back and leaves the
    // characters, items, quests and map names alone.
    pc->m_nPcCount = 9;
    pc->m_nMapWidth = 100;
    pc->m_MyEntry.nUnique = 5;
    pc->m_PcTable[200].nUnique = 6;
    pc->m_wSkillTargetPc = 3;
    pc->m_nMyGridCell = 77;
    pc->m_nQuestCount = 2;
    pc->m_nPreviewKind = 1;
    pc->m_PendingLinkId[15] = 8;
    pc->m_bBonusStatFlag = 1;
    pc->m_MyItem0[0].nItemCode = 44;
    pc->m_QuestRecord[1].m_bLoaded = 1;
    std::strcpy(pc->m_MapName[3], "port");
    pc->m_MyCharacter.m_bActive = 1;
    EXPECT_TRUE(pc->ResetState(0));
    EXPECT_EQ(pc->m_nPcCount, 0);
    EXPECT_EQ(pc->m_nMapWidth, 512);
    EXPECT_EQ(pc->m_MyEntry.nUnique, -1);
    EXPECT_EQ(pc->m_PcTable[200].nUnique, -1);
    EXPECT_EQ(pc->m_wSkillTargetPc, -1);
    EXPECT_EQ(pc->m_nMyGridCell, -1);
    EXPECT_EQ(pc->m_nQuestCount, 0);
    EXPECT_EQ(pc->m_nPreviewKind, -1);
    for (int32_t id : pc->m_PendingLinkId)
        EXPECT_EQ(id, -1);
    EXPECT_EQ(pc->m_bBonusStatFlag, 0);
    EXPECT_EQ(pc->m_MyItem0[0].nItemCode, 44);
    EXPECT_EQ(pc->m_QuestRecord[1].m_bLoaded, 1);
    EXPECT_STREQ(pc->GetMapName(3), "port");
    EXPECT_EQ(pc->m_MyCharacter.m_bActive, 1);

    pc->DestroyMapNames();
    EXPECT_STREQ(pc->GetMapName(3), "");
}

TEST(PcRecordsTest, CharactersWithStatesAreFreedWithTheManager) {
    // Set-up states in every kind of character; the destructor frees them
    // all (LeakSanitizer).
    auto pc = std::make_unique<CPcManager>();
    pc->m_MyCharacter.CreatePcState();
    pc->m_MyCharacter.CreateUniteEffect();
    pc->m_PcCharacter[0].CreatePcState();
    pc->m_PcCharacter[255].CreateUniteEffect();
    pc->m_SelectCharacter[2].CreatePcState();
    pc->m_PreviewCharacter.CreatePcState();
    pc->m_PcCharacter[255].Remove();
    EXPECT_EQ(pc->m_PcCharacter[255].m_pUniteEffect, nullptr);
    EXPECT_EQ(pc->m_PcCharacter[255].m_nTableIndex, 255); // the slot stays
    pc.reset();
}

} // namespace
