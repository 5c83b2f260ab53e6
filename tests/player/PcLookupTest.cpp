// Lookups of the player manager with their own not-found values, checked
// table indexes and the game-mode rules.
#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fills a fresh player manager with an own character, two table players and a free entry that
// still has a name, then asks it the same questions by id, by name and by table index. The tests
// pin down what comes back when nothing is found, which differs from lookup to lookup: 256, -1, 0,
// null, false or the own character's value. SetUp puts the application in world mode, and tests
// that need another mode set it themselves. Mode, camera target and select-screen records are
// globals, so TearDown puts them back for the next test.
class PcLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved first, because the next line overwrites a global that outlives the fixture.
        savedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Camera.m_vTarget = {0.0f, 0.0f, 0.0f};
        TakeObservedCalls();
        pc = std::make_unique<CPcManager>();
        Put(kOwn, -1, "me");
        // A cell number is row * 512 + column, so this one is column 9, row 7. The value 9 comes
        // back below as the column of absent players.
        pc->m_MyEntry.nCell = 7 * 512 + 9;
        pc->m_MyEntry.nGender = 1;
        pc->m_MyEntry.byVariant = 4;
        // The x translation serves as a label: 11 marks the own matrix and 33 the matrix of entry
        // 3, so a test can tell which one it was given.
        pc->m_MyCharacter.m_matWorld.m[3][0] = 11.0f;
        Put(100, 3, "alice");
        pc->m_PcTable[3].nCell = 20 * 512 + 30;
        pc->m_PcTable[3].byVariant = 2;
        pc->m_PcCharacter[3].m_matWorld.m[3][0] = 33.0f;
        pc->m_PcCharacter[3].m_fHeading = 1.5f;
        pc->m_PcCharacter[3].m_bInView = 1;
        Put(200, 5, "bob");
        // A player who left: the name stays in the free entry.
        Put(300, 7, "ghost");
        // Must come after Put, since it sets the id back to -1 but leaves szName alone. That gives
        // a free entry with a name in it, which the name lookups have to pass over.
        CPcManager::InitPcEntry(pc->m_PcTable[7]);
    }
    void TearDown() override {
        g_App.m_nGameMode = savedMode;
        g_Camera.m_vTarget = {0.0f, 0.0f, 0.0f};
        // UpgradeLevelByGameMode writes item bytes into these global records.
        std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
    }

    static constexpr int kOwn = 50;
    // A negative index writes to the own entry, any other to the table. The index is not checked,
    // so it must be below the table size.
    void Put(int id, int index, const char* name) {
        PcTableEntry& e = index < 0 ? pc->m_MyEntry : pc->m_PcTable[index];
        e.nUnique = id;
        std::memset(e.szName, 0, sizeof(e.szName));
        // The length is capped at the field size, so a name of twelve characters is stored without
        // a terminating zero.
        std::memcpy(e.szName, name, strnlen(name, sizeof(e.szName)));
    }

    int savedMode = 0;
    std::unique_ptr<CPcManager> pc;
};

TEST_F(PcLookupTest, ByUniqueId) {
    struct Case {
        int id;
        int index, cell, gender, cellX, cellY;
        bool character, visible;
        float direction, matrixX;
    };
    // Absent ids do not fail alike: the column and the matrix fall back to the own character (9
    // and 11), while the row is 0 and cell and gender are -1. FindPcIndex answers 256 for the own
    // id, as it searches the table alone; -1 matches the id stored in free entries and so gives
    // entry 0.
    const Case cases[] = {
        // id    index cell           gender cellX cellY chr    visible dir   matX
        {100, 3, 20 * 512 + 30, 0, 30, 20, true, true, 1.5f, 33.0f},
        {kOwn, 256, 7 * 512 + 9, 1, 9, 7, false, true, 0.0f, 11.0f}, // own id
        {-1, 0, 7 * 512 + 9, 1, 9, 7, false, true, 0.0f, 11.0f},     // own by -1; index: first free
        {999, 256, -1, -1, 9, 0, false, false, 0.0f, 11.0f},         // absent
        {300, 256, -1, -1, 9, 0, false, false, 0.0f, 11.0f},         // departed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(pc->FindPcIndex(c.id), c.index);
        EXPECT_EQ(pc->GetPcCell(c.id), c.cell);
        EXPECT_EQ(pc->GetPcGender(c.id), c.gender);
        EXPECT_EQ(pc->GetPcCellX(c.id), c.cellX);
        EXPECT_EQ(pc->GetPcCellY(c.id), c.cellY);
        // The own id gives null here, although the direction, matrix and visibility lookups do
        // accept it.
        EXPECT_EQ(pc->GetPcCharacter(c.id) != nullptr, c.character);
        EXPECT_EQ(pc->IsPcVisible(c.id), c.visible);
        EXPECT_EQ(pc->GetPcDirection(c.id), c.direction);
        EXPECT_EQ(pc->GetPcMatrix(c.id).m[3][0], c.matrixX);
    }
    EXPECT_EQ(pc->GetPcCharacter(100), &pc->m_PcCharacter[3]);
    // GetPcName returns the whole entry, not a string, and unlike GetPcCharacter it knows the own
    // id.
    EXPECT_EQ(pc->GetPcName(100), &pc->m_PcTable[3]);
    EXPECT_EQ(pc->GetPcName(kOwn), &pc->m_MyEntry);
    EXPECT_EQ(pc->GetPcName(999), nullptr);
    EXPECT_EQ(pc->GetPcName(300), nullptr);
}

TEST_F(PcLookupTest, FirstFreeEntryAndFullTable) {
    EXPECT_EQ(pc->FindPcIndex(-1), 0);
    // Ids run from 1000 to 1255, so 1255 sits in the last entry, 255. With no id of -1 left, the
    // search for a free entry ends at 256.
    for (int i = 0; i < CPcManager::kMaxPcs; ++i)
        pc->m_PcTable[i].nUnique = 1000 + i;
    EXPECT_EQ(pc->FindPcIndex(-1), 256);
    EXPECT_EQ(pc->FindPcIndex(1255), 255);
}

TEST_F(PcLookupTest, ByNameSkipsFreeEntries) {
    struct Case {
        const char* name;
        int pcId; // FindPcIdByName
        int id;   // FindIdByName
    };
    // The two lookups differ on the own name and on failure: FindPcIdByName ignores "me" and
    // answers 0, FindIdByName finds it and answers -1 when nothing matches. Case and full length
    // count, and an empty name must not match the blank names of unused entries.
    const Case cases[] = {
        {"alice", 100, 100}, {"bob", 200, 200}, {"me", 0, kOwn}, {"ghost", 0, -1}, {"Alice", 0, -1},
        {"alic", 0, -1},     {"alicex", 0, -1}, {"", 0, -1},     {nullptr, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(pc->FindPcIdByName(c.name), c.pcId);
        EXPECT_EQ(pc->FindIdByName(c.name), c.id);
    }
    // A name that fills all twelve bytes matches exactly, a longer one never.
    Put(400, 9, "abcdefghijkl");
    // The stored name has no terminator, so the comparison has to stop at twelve bytes and still
    // turn down a thirteenth character.
    EXPECT_EQ(pc->FindPcIdByName("abcdefghijkl"), 400);
    EXPECT_EQ(pc->FindPcIdByName("abcdefghijklm"), 0);
}

TEST_F(PcLookupTest, ByTableIndexOutOfRangeFindsNothing) {
    struct Case {
        int index;
        PcTableEntry* entry;
        int variant;
    };
    // Index 256 means the own entry for both getters. Index -1 also gives the own entry, but its
    // variant is -1 rather than 4. Entries 0 and 255 are free and hold the default variant 100, so
    // 100 means an empty entry and -1 an index without a variant.
    const Case cases[] = {
        {3, &pc->m_PcTable[3], 2},   {256, &pc->m_MyEntry, 4},        {-1, &pc->m_MyEntry, -1},
        {0, &pc->m_PcTable[0], 100}, {255, &pc->m_PcTable[255], 100}, {257, nullptr, -1},
        {-2, nullptr, -1},           {100000, nullptr, -1},           {-100000, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(pc->GetPcEntry(c.index), c.entry);
        EXPECT_EQ(pc->GetPcVariantIndex(c.index), c.variant);
        pc->SetPcMotionStage(c.index, 6); // no write outside the table
        pc->SetPcUpgradeLevel(c.index, 1, 8);
        EXPECT_FALSE(pc->IsRidingHorse(c.index));
        // The own entry already holds 6 from the 256 row, so looking at it again for -1 would tell
        // nothing.
        if (c.entry != nullptr && c.index != -1) {
            EXPECT_EQ(c.entry->byMotionStage, 6);
            EXPECT_EQ(c.entry->byPartLevel[1], 8);
        }
    }
    EXPECT_EQ(pc->m_MyEntry.byMotionStage, 6); // by 256, not by -1
    // Parts run from 0 to 5. The common level is the field watched for a stray write.
    pc->SetPcUpgradeLevel(3, 6, 9);            // part beyond 5
    pc->SetPcUpgradeLevel(3, -1, 9);
    EXPECT_EQ(pc->m_PcTable[3].byCommonLevel, 0);

    // Riding needs both values at once: horse state 1 and horse mode 0. The steps below change one
    // of them at a time and each change ends the riding.
    pc->m_PcTable[3].byHorseState = 1;
    pc->m_PcTable[3].nHorseMode = 0;
    EXPECT_TRUE(pc->IsRidingHorse(3));
    pc->m_PcTable[3].nHorseMode = 1;
    EXPECT_FALSE(pc->IsRidingHorse(3));
    pc->m_PcTable[3].nHorseMode = 0;
    pc->m_PcTable[3].byHorseState = 2;
    EXPECT_FALSE(pc->IsRidingHorse(3));

    // Values 0 to 256 pass through, with 256 for the own character, and the rest become -1. The
    // field is 16 bits wide, so 32767 is its largest value.
    const int16_t targets[] = {-1, 0, 255, 256, 257, -2, 32767};
    const int expected[] = {-1, 0, 255, 256, -1, -1, -1};
    for (size_t i = 0; i < std::size(targets); ++i) {
        pc->m_wSkillTargetPc = targets[i];
        EXPECT_EQ(pc->GetSkillTargetPc(), expected[i]) << targets[i];
    }
}

TEST_F(PcLookupTest, UpgradeLevelByGameMode) {
    pc->m_PcTable[3].byPartLevel[2] = 200;
    // 200 + 100 = 300, which wraps in eight bits to 300 - 256 = 44, the level expected for part 2
    // below.
    pc->m_PcTable[3].byCommonLevel = 100; // an 8-bit sum
    pc->m_MyEntry.byPartLevel[0] = 5;
    pc->m_MyEntry.byCommonLevel = 2;
    // Select slot 1: part 2 has level 7; part 4 is covered by the second list.
    uint8_t* record = g_Session.m_CharInfo[1];
    // Equipment takes 12 bytes a part with the level at byte 9, so part 2 has its level at offset
    // 2 * 12 + 9 = 33 of the list.
    record[kCharRecordEquipment + 2 * 12 + 9] = 7;
    record[kCharRecordEquipment + 4 * 12 + 9] = 9;
    // A nonzero code for the same part in the second list makes the level read as 0, although the
    // 9 above is still stored.
    record[kCharRecordSecondList + 4 * 12 + 4] = 0x34; // an item code
    struct Case {
        int mode, index, part, level;
    };
    // The index changes meaning with the mode: a table index in the world, a slot on the select
    // screen. So 3 gives 44 in one and 0 in the other. In the login and map loading modes the
    // level is 0 even for filled entries.
    const Case cases[] = {
        {CClientApp::kModeWorld, 3, 2, 44},          {CClientApp::kModeWorld, 256, 0, 7},
        {CClientApp::kModeWorld, -1, 0, 0},          {CClientApp::kModeWorld, 3, 6, 0},
        {CClientApp::kModeWorld, 3, -1, 0},          {CClientApp::kModeWorld, 257, 0, 0},
        {CClientApp::kModeCharacterSelect, 1, 2, 7}, {CClientApp::kModeCharacterSelect, 1, 4, 0},
        {CClientApp::kModeCharacterSelect, 3, 2, 0}, {CClientApp::kModeCharacterSelect, 256, 0, 0},
        {CClientApp::kModeLogin, 3, 2, 0},           {CClientApp::kModeLogin, 256, 0, 0},
        {CClientApp::kModeMapLoading, 3, 2, 0},
    };
    for (const Case& c : cases) {
        g_App.m_nGameMode = c.mode;
        EXPECT_EQ(pc->GetPcUpgradeLevel(c.index, c.part), c.level)
            << c.mode << " " << c.index << " " << c.part;
    }
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    pc->m_bShowOverlayItems = 0; // the second list no longer hides the level
    EXPECT_EQ(pc->GetPcUpgradeLevel(1, 4), 9);
}

TEST_F(PcLookupTest, OwnCellFromTheEntryOrTheCamera) {
    // Cells are 8 units wide in x: 803 / 8 = 100.375, cut to column 100. In world mode the camera
    // is ignored and the entry's 9 and 7 are used.
    g_Camera.m_vTarget = {803.0f, 0.0f, 800.0f};
    EXPECT_EQ(pc->GetMyCellX(0), 9);
    EXPECT_EQ(pc->GetMyCellY(0), 7);
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    EXPECT_EQ(pc->GetMyCellX(0), 100);
    EXPECT_EQ(pc->GetMyCellY(0), 80);
    EXPECT_EQ(pc->GetMyCellX(1), 9); // forced: the entry
    EXPECT_EQ(pc->GetMyCellY(1), 7);
    // The fallback for an absent id follows the mode too: the column now comes from the camera,
    // 100 instead of 9.
    EXPECT_EQ(pc->GetPcCellX(999), 100); // absent: the own column
    EXPECT_EQ(pc->GetPcCellY(999), 0);
    // Id -1 outside the world: the camera's target on the ground.
    const plat::Matrix4 m = pc->GetPcMatrix(-1);
    EXPECT_EQ(m.m[3][0], 803.0f);
    EXPECT_EQ(m.m[3][2], 800.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    // The own id still gives the character's matrix on the select screen; the camera stands in for
    // -1 alone.
    EXPECT_EQ(pc->GetPcMatrix(kOwn).m[3][0], 11.0f);
    // Map loading is not the world either, yet -1 gives the character's matrix again, so the
    // camera rule does not cover all the other modes.
    g_App.m_nGameMode = CClientApp::kModeMapLoading;
    EXPECT_EQ(pc->GetPcMatrix(-1).m[3][0], 11.0f);
    // Rows and columns are worked out with the map width, so a width of 0 must answer 0 before the
    // division.
    pc->m_nMapWidth = 0; // never divides by zero
    g_App.m_nGameMode = CClientApp::kModeWorld;
    EXPECT_EQ(pc->GetMyCellX(0), 0);
    EXPECT_EQ(pc->GetPcCellY(100), 0);
}

TEST_F(PcLookupTest, BoxesHandsAndActorPoints) {
    plat::Matrix4 out{};
    // Without a player state the call has to fail even though the character exists, so this check
    // must come before CreatePcState.
    EXPECT_FALSE(pc->GetPcHandMatrix(0, 100, out)); // no player state yet
    pc->m_PcCharacter[3].CreatePcState();
    pc->m_MyCharacter.CreatePcState();
    // The hand matrices of the last pose: main hand, off hand.
    pc->m_PcCharacter[3].m_matHand[0].m[3][0] = 34.0f;
    pc->m_MyCharacter.m_matHand[1].m[3][0] = 12.0f;
    EXPECT_TRUE(pc->GetPcHandMatrix(0, 100, out));
    EXPECT_EQ(out.m[3][0], 34.0f);
    EXPECT_TRUE(pc->GetPcHandMatrix(1, kOwn, out));
    EXPECT_EQ(out.m[3][0], 12.0f);
    // Hands are numbered 0 and 1, so 2 is refused.
    EXPECT_FALSE(pc->GetPcHandMatrix(2, 100, out));
    EXPECT_FALSE(pc->GetPcHandMatrix(0, 999, out));
    EXPECT_EQ(pc->GetPcBoxRadius(999), 0.0f);
    EXPECT_EQ(pc->GetPcHeight(999), 0.0f);
    // The x comes from the character's world matrix, 33 for entry 3. An absent id gives the own
    // character's point instead of a failure.
    const plat::Vec3 p = pc->GetActorPointAtHeight(-1, 100, 0.5f);
    EXPECT_EQ(p.x, 33.0f);
    const plat::Vec3 absent = pc->GetActorPointAtHeight(-1, 999, 0.5f);
    EXPECT_EQ(absent.x, 11.0f); // the own character
}

TEST_F(PcLookupTest, StateBytesOfOwnAndTableCharacters) {
    struct Case {
        int id, kind, on, byteIndex;
        bool sound;
    };
    // The kind is cut to its low byte: 0x111 becomes 0x11, which is 17, and sets byte 13 just as
    // the plain 17 does for the own character. The value is stored as 0 or 1, so an "on" of 5
    // reads back as 1. Kinds 16 and 24 share byte 12, and a byteIndex of -1 means that no flag may
    // change.
    const Case cases[] = {
        {100, 8, 5, 7, true},     {100, 0x111, 1, 13, false}, {100, 16, 1, 12, false},
        {100, 24, 1, 12, false},  {100, 18, 1, 14, false},    {100, 99, 1, 15, false},
        {kOwn, 17, 1, 13, false}, {999, 8, 1, -1, true},      {100, 9, 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // New states for both characters start each row with all flags 0, so a flag left by the
        // row before cannot pass for this one's.
        pc->m_PcCharacter[3].m_pPcState.reset();
        pc->m_MyCharacter.m_pPcState.reset();
        pc->m_PcCharacter[3].CreatePcState();
        pc->m_MyCharacter.CreatePcState();
        TakeObservedCalls();
        pc->SetPcStateByte(c.id, c.kind, c.on);
        // For the absent id 999 this looks at entry 3, whose flags must all stay 0.
        const CCharacter& ch = c.id == kOwn ? pc->m_MyCharacter : pc->m_PcCharacter[3];
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(ch.m_pPcState->flags[b], b == c.byteIndex ? 1 : 0) << b;
    }
    // A player without its state keeps none; the link byte still follows.
    pc->m_PcCharacter[3].m_pPcState.reset();
    pc->SetPcStateByte(100, 8, 1);
    EXPECT_EQ(pc->m_PcCharacter[3].m_pPcState, nullptr);
    EXPECT_EQ(pc->m_PcCharacter[3].m_LinkInfo.byDisplay, 1);
    // Set back to 0 so that the last check of this test sees a fresh write.
    pc->m_PcCharacter[3].m_LinkInfo.byDisplay = 0;
    // Kind 14: the display byte follows the horse link; the own character
    // tells the interface.
    MenuControl& walkButton = g_InterfaceManager.m_pInterfaceMenu[5].m_Controls[44];
    // Pressed beforehand, so that a release by the call can be seen.
    walkButton.m_nPressed = 1;
    // The display byte is the opposite of the link: link 1 gives 0 and releases the button, link 0
    // gives 1 and leaves the button pressed.
    pc->m_MyCharacter.m_LinkInfo.link = 1;
    pc->SetPcStateByte(kOwn, 14, 1);
    EXPECT_EQ(pc->m_MyCharacter.m_pPcState->flags[8], 1);
    EXPECT_EQ(pc->m_MyCharacter.m_LinkInfo.byDisplay, 0);
    EXPECT_EQ(walkButton.m_nPressed, 0) << "option 2 set to 0";
    walkButton.m_nPressed = 1;
    pc->m_MyCharacter.m_LinkInfo.link = 0;
    pc->SetPcStateByte(kOwn, 14, 1);
    EXPECT_EQ(pc->m_MyCharacter.m_LinkInfo.byDisplay, 1);
    EXPECT_EQ(walkButton.m_nPressed, 1);
    pc->SetPcStateByte(100, 8, 1);
    EXPECT_EQ(pc->m_PcCharacter[3].m_LinkInfo.byDisplay, 1);
}

} // namespace
