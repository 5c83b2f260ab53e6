// The character object: its free state, its owned records, the records'
// operations and the identity queries over the player and NPC tables.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/MyCharacter.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/CharacterSlots.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Compares all 16 elements exactly, without a tolerance. That suits its use here, because a reset
// has to store the identity's own values; a matrix that is identity only up to rounding counts as
// different.
bool IsIdentity(const plat::Matrix4& m) {
    const plat::Matrix4 id = plat::Matrix4::Identity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != id.m[r][c])
                return false;
    return true;
}

// Shared check for the three ways a character gets into its free state: construction, Destroy and
// DestroyTableElement. A free character counts as a player (m_bPC 1) with table index -1, so the
// index, not m_bPC, tells it from one in use. The ASSERT in the bone loop leaves only this
// function, so the calling test still runs on after a failure there.
void ExpectFree(const CCharacter& c) {
    EXPECT_EQ(c.m_nTableIndex, -1);
    EXPECT_EQ(c.m_bPC, 1);
    EXPECT_EQ(c.m_bActive, 0);
    EXPECT_EQ(c.m_bInView, 0);
    EXPECT_EQ(c.m_nDir, 1);
    EXPECT_EQ(c.m_pPcState, nullptr);
    EXPECT_EQ(c.m_pUniteEffect, nullptr);
    // No bone posed (a bone's matrix counts only once posed).
    for (int b = 0; b < CCharacter::kBones; ++b)
        ASSERT_EQ(c.m_bBoneDone[b], 0) << b;
    EXPECT_TRUE(IsIdentity(c.m_matWorld));
    EXPECT_TRUE(IsIdentity(c.m_matHand[0]));
    EXPECT_TRUE(IsIdentity(c.m_matHand[1]));
    for (int p = 0; p < CCharacter::kParts; ++p) {
        EXPECT_EQ(c.m_nPartItem[p], -1);
        EXPECT_EQ(c.m_nPartMesh[p], -1);
        EXPECT_EQ(c.m_nPartTex[p], -1);
        EXPECT_EQ(c.m_PartFlag[p].m_byValue, 0);
    }
    EXPECT_EQ(c.m_nAniIdx, -1);
    EXPECT_EQ(c.m_nFrame, -1);
    EXPECT_EQ(c.m_nMotion, 0);
    // 0.3 has no exact binary form, so this one is compared with the float tolerance; the frame
    // times below are whole numbers that a float holds exactly.
    EXPECT_FLOAT_EQ(c.m_fFrameTime, 0.3f);
    EXPECT_EQ(c.m_fWalkFrameTime, 84.0f);
    EXPECT_EQ(c.m_fRunFrameTime, 50.0f);
    EXPECT_EQ(c.m_fRideFrameTime, 30.0f);
    EXPECT_EQ(c.m_vScale[1], 1.0f);
    EXPECT_EQ(c.m_bySpare, 1);
    EXPECT_EQ(c.m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(c.m_LinkInfo.uniteUniq, -1);
    EXPECT_EQ(c.m_Action.code, 0);
    EXPECT_EQ(c.m_Action.firstPhase, 1);
    EXPECT_EQ(c.m_nCondition[9], 0);
    EXPECT_EQ(c.m_StatusBytes[63], 0);
    EXPECT_EQ(c.m_Box.m_bBuilt, 0);
}

TEST(CharacterTest, ConstructedAndDestroyedStates) {
    // The clock has to be set before the construction, because the constructor copies the stored
    // frame time into m_dwFrameStart.
    StoreFrameTime(4321);
    auto c = std::make_unique<CCharacter>();
    ExpectFree(*c);
    EXPECT_EQ(c->m_dwFrameStart, 4321u);
    EXPECT_EQ(c->m_Pos.yaw, 0.0f);
    EXPECT_FALSE(c->m_Shadow.IsMade());

    // A set-up character with everything it may own.
    c->m_bPC = 0;
    // Each value set from here on differs from its free value, so a field that Destroy forgets
    // shows up in ExpectFree.
    c->m_nTableIndex = 12;
    c->m_bActive = c->m_bInView = 1;
    c->m_bBoneDone[200] = 1;
    c->m_matWorld.m[3][0] = 40.0f;
    c->m_matHand[1].m[3][1] = 2.0f;
    c->m_nPartItem[2] = 7;
    c->m_nCondition[0] = 354;
    c->m_StatusBytes[0] = 1;
    c->m_LinkInfo.link = 1;
    c->m_Action.code = 294;
    CharPcState& state = c->CreatePcState();
    EXPECT_EQ(&c->CreatePcState(), &state); // made once
    state.flags[0] = 1;
    // The effect and the player state are both owned by the character; ExpectFree finds both
    // pointers null after Destroy only if both were let go.
    c->CreateUniteEffect();
    EXPECT_EQ(c->Destroy(), 0);
    ExpectFree(*c);
    // Twice: nothing left to free (AddressSanitizer would report).
    EXPECT_EQ(c->Destroy(), 0);
    ExpectFree(*c);
    // The element destructor's steps on a set-up character, then the destructor.
    c->CreatePcState();
    // A destroyed character can be given a new player state, and the table's own clean-up has to
    // end in the same free state as Destroy does.
    c->DestroyTableElement();
    ExpectFree(*c);
}

TEST(CharacterTest, OwnCharacterResetsItsLocalState) {
    auto own = std::make_unique<CMyCharacter>();
    // Each part starts as opaque white except part 4, the hair, whose four colour components start
    // at 0.
    for (int p = 0; p < CCharacter::kParts; ++p) {
        const CharColour& d = own->m_PartMtrl[p].diffuse;
        if (p == 4)
            EXPECT_EQ(d.r + d.g + d.b + d.a, 0.0f);
        else
            EXPECT_TRUE(d.r == 1.0f && d.g == 1.0f && d.b == 1.0f && d.a == 1.0f) << p;
    }
    EXPECT_EQ(own->m_bStepTaken, 1);
    // Parts 0 and 4 get the same colour so that the difference comes from Destroy alone: alpha
    // 0.25 goes back to 1 for part 0 and stays 0.25 for part 4.
    own->m_PartMtrl[0].diffuse = {0.5f, 0.5f, 0.5f, 0.25f};
    own->m_PartMtrl[4].diffuse = {0.5f, 0.5f, 0.5f, 0.25f};
    own->m_nComboCount = 3;
    own->m_bStepPending = 1;
    // The free value of this flag is 1, not 0, so it has to be lowered here for the reset to be
    // visible.
    own->m_bStepTaken = 0;
    own->m_nMoveBurst = 2;
    own->m_nSkillCode = 100;
    // The derived Destroy must also do the base class's work, so a player state is made here and
    // expected to be gone at the end.
    own->CreatePcState();
    own->Destroy();
    EXPECT_EQ(own->m_PartMtrl[0].diffuse.a, 1.0f);
    EXPECT_EQ(own->m_PartMtrl[4].diffuse.a, 0.25f); // the hair keeps its colour
    EXPECT_EQ(own->m_nComboCount, 0);
    EXPECT_EQ(own->m_bStepPending, 0);
    EXPECT_EQ(own->m_bStepTaken, 1);
    EXPECT_EQ(own->m_nMoveBurst, 0);
    EXPECT_EQ(own->m_nSkillCode, 0);
    EXPECT_EQ(own->m_pPcState, nullptr);
}

// Clear resets only part of the record: skill and step outlive it, and firstPhase goes to 1 rather
// than 0. SetCode reports whether it stored the code.
TEST(CharRecordsTest, ActionClearAndDeath) {
    CharAction a{};
    a.code = 294;
    a.target = 3;
    a.kind = 9;
    a.uniq = 77;
    a.time = 5.0f;
    a.cellX = 1;
    a.cellZ = 2;
    a.skill = 41;
    // Set to 0 because Clear leaves 1 here; with the value left at 1 the check below would prove
    // nothing.
    a.firstPhase = 0;
    a.level = 6;
    a.step[0] = 1.5f;
    a.step[2] = -2.0f;
    a.Clear();
    // The fields in this sum were all set to positive numbers, 386 together, so one that is left
    // over makes the sum differ from 0.
    EXPECT_EQ(a.code + a.target + a.kind + a.uniq + a.cellX + a.cellZ, 0);
    EXPECT_EQ(a.time, 0.0f);
    EXPECT_EQ(a.firstPhase, 1);
    EXPECT_EQ(a.level, 0);
    EXPECT_EQ(a.skill, 41);
    EXPECT_EQ(a.step[0], 1.5f);
    EXPECT_EQ(a.step[2], -2.0f);

    EXPECT_TRUE(a.SetCode(312));
    EXPECT_FALSE(a.SetCode(5000)); // death is never overwritten
    EXPECT_EQ(a.code, 312);
    // The lock on code 312 binds SetCode but not Clear. Clearing puts the code back to 0, and
    // after that 257 is accepted again.
    a.Clear();
    EXPECT_TRUE(a.SetCode(257));
    EXPECT_EQ(a.code, 257);
}

// ResetMovement stops the turn and zeroes yaw and tilt with their targets and steps, but the
// tilting flag keeps its value. AdvanceStep is then run over three-cell cases, and SetCell fills
// all three cells at once.
TEST(CharRecordsTest, PositionMovementAndSteps) {
    CharPosition pos{};
    pos.step[1] = 2.0f;
    pos.yaw = pos.targetYaw = pos.yawStep = 1.0f;
    pos.tilt = pos.targetTilt = pos.tiltStep = 1.0f;
    pos.turning = 1;
    pos.tilting = 1;
    pos.turnCount = 3;
    pos.ResetMovement();
    EXPECT_EQ(pos.step[1], 0.0f);
    EXPECT_EQ(pos.yaw + pos.targetYaw + pos.yawStep + pos.tilt + pos.targetTilt + pos.tiltStep, 0.0f);
    EXPECT_EQ(pos.turning, 0);
    EXPECT_EQ(pos.turnCount, 0);
    EXPECT_EQ(pos.tilting, 1);

    // Cells [0], [1], [2] as (x, z); the answer and cell [2] afterwards.
    struct Case {
        int c0[2], c1[2], c2[2];
        bool done;
        int after2[2];
    };
    const Case cases[] = {
        {{5, 5}, {5, 5}, {5, 5}, true, {5, 5}},  // all on one cell: the last step is done
        {{5, 5}, {6, 5}, {5, 5}, false, {6, 5}}, // at the destination, the next step moves it
        {{5, 5}, {6, 5}, {7, 5}, false, {7, 5}}, // still walking
        {{5, 5}, {5, 5}, {5, 6}, false, {5, 6}}, // z differs
        {{5, 5}, {5, 9}, {5, 5}, false, {5, 9}},
    };
    // AdvanceStep returns true only when the three cells agree. Otherwise, if cell [2] has reached
    // cell [0], it takes over cell [1]: with [0] and [2] at (5,5) and [1] at (6,5), cell [2]
    // becomes (6,5) and the answer is false. If [2] is elsewhere, as at (7,5), it is left alone. A
    // difference in z alone is enough to count.
    for (const Case& c : cases) {
        CharPosition p{};
        p.cell[0] = {c.c0[0], c.c0[1], 1.0f};
        p.cell[1] = {c.c1[0], c.c1[1], 2.0f};
        p.cell[2] = {c.c2[0], c.c2[1], 3.0f};
        EXPECT_EQ(p.AdvanceStep(), c.done) << c.c1[0] << "," << c.c1[1] << " " << c.c2[0] << "," << c.c2[1];
        EXPECT_EQ(p.cell[2].cellX, c.after2[0]);
        EXPECT_EQ(p.cell[2].cellZ, c.after2[1]);
    }

    // Outside a loaded map the height is 0.
    pos.SetCell(3, 4);
    for (const CharCell& cell : pos.cell) {
        EXPECT_EQ(cell.cellX, 3);
        EXPECT_EQ(cell.cellZ, 4);
        EXPECT_EQ(cell.height, 0.0f);
    }
}

TEST(CharRecordsTest, PlayerStateResetAndHeadTurn) {
    auto s = std::make_unique<CharPcState>();
    // Fills the record with a junk pattern first, so a checked field that Reset does not write
    // keeps 0x5A bytes and fails.
    std::memset(s.get(), 0x5A, sizeof(CharPcState));
    // Reset stamps headTurnTime with the stored frame time, so the clock is set before it.
    StoreFrameTime(900);
    s->Reset();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->held[i], -1);
        EXPECT_EQ(s->holdBone[i], 0);
    }
    for (uint8_t f : s->flags)
        EXPECT_EQ(f, 0);
    EXPECT_EQ(s->byHeadTurn, 0);
    EXPECT_EQ(s->glowFrame, 0);
    EXPECT_EQ(s->headTurn, 9);
    EXPECT_EQ(s->prevHeadTurn, 9);
    EXPECT_EQ(s->headTurnTime, 900u);
    EXPECT_EQ(s->trail[1].historyCount, 0);
    EXPECT_EQ(s->trail[1].columnCount, 0);
    EXPECT_EQ(s->lastScale, 1.0f);
    StoreFrameTime(950);
    // Each call moves the current value into prevHeadTurn before storing the new one. The reset
    // value 9 is therefore pushed out by the second call: 9, then 14, then 2, which leaves 14 as
    // the previous value and 950 as the time.
    s->SetHeadTurn(14);
    s->SetHeadTurn(2);
    EXPECT_EQ(s->headTurn, 2);
    EXPECT_EQ(s->prevHeadTurn, 14);
    EXPECT_EQ(s->headTurnTime, 950u);
}

TEST(CharRecordsTest, DirectionYaw) {
    // The yaws go down by 0.78525 (a quarter of 3.141) per direction, with direction 1 at 0.
    // Direction 5 would be -3.141 but is given as +3.141, and directions 6 and 7 go on down from
    // there. The comparison is exact, so the literals must match the function's own.
    const float yaw[8] = {0.78525f, 0.0f, -0.78525f, -1.5705f, -2.35575f, 3.141f, 2.35575f, 1.5705f};
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(CCharacter::GetDirYaw(d), yaw[d]) << d;
    // A direction outside 0 to 7 gives 0, which is also the yaw of direction 1, so the result
    // alone does not tell a caller that its input was bad.
    EXPECT_EQ(CCharacter::GetDirYaw(8), 0.0f);
    EXPECT_EQ(CCharacter::GetDirYaw(-1), 0.0f);
}

// The identity queries read the process-wide tables in a game mode.
class CharacterIdentityTest : public ::testing::Test {
protected:
    // The mode decides which tables the identity queries read, so it is saved here and each test
    // starts in the world mode.
    void SetUp() override {
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
    }
    // The tables outlive the test, so what the tests write to the own entry, the preview kind, the
    // select slots, the map width and the own link is put back here. A new test that changes
    // another global field has to restore it itself.
    void TearDown() override {
        g_App.m_nGameMode = m_nSavedMode;
        CPcManager::InitPcEntry(g_Pc.m_MyEntry);
        g_Pc.m_nPreviewKind = -1;
        for (int32_t& m : g_Pc.m_SelectBodyModel)
            m = 0;
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    }

    int m_nSavedMode = 0;
};

TEST_F(CharacterIdentityTest, ModelIndexInTheWorldAndOnTheSelectScreen) {
    chrtest::ScopedPlayer player(20, 3);
    chrtest::ScopedNpc npc(30, 41);
    chrtest::ScopedNpc item(31, 500);
    // In the world, race -2 makes the model index 2 whatever the kind is, so kind 500 does not
    // come through there.
    g_Map.m_NpcInfo[31].race = -2; // a live item
    g_Pc.m_MyEntry.nIndex = 1;
    CCharacter& own = g_Pc.m_MyCharacter;
    EXPECT_EQ(own.GetModelIndex(), 1);
    EXPECT_EQ(player.chr.GetModelIndex(), 3);
    EXPECT_EQ(npc.chr.GetModelIndex(), 41);
    EXPECT_EQ(item.chr.GetModelIndex(), 2);
    EXPECT_EQ(item.chr.GetNpcModelIndex(), 2);
    EXPECT_EQ(npc.chr.GetNpcModelIndex(), 41);
    // The NPC query answers for NPCs only: a player gets -1 although it has model 3.
    EXPECT_EQ(player.chr.GetNpcModelIndex(), -1);

    // Select screen: NPCs by kind (a live item too), 256 the preview's kind,
    // the select slots' stored models.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    g_Pc.m_nPreviewKind = 4;
    g_Pc.m_SelectBodyModel[0] = 2;
    g_Pc.m_SelectBodyModel[2] = 3;
    EXPECT_EQ(npc.chr.GetModelIndex(), 41);
    EXPECT_EQ(item.chr.GetModelIndex(), 500);
    EXPECT_EQ(own.GetModelIndex(), 4);
    EXPECT_EQ(g_Pc.m_PreviewCharacter.GetModelIndex(), -1); // not set up: no index
    auto select = std::make_unique<CMyCharacter>();
    for (int slot : {0, 2}) {
        // On the select screen the table index picks the slot in m_SelectBodyModel, so the same
        // object answers 2 for slot 0 and 3 for slot 2.
        select->m_nTableIndex = slot;
        EXPECT_EQ(select->GetModelIndex(), g_Pc.m_SelectBodyModel[slot]) << slot;
    }
    EXPECT_EQ(player.chr.GetModelIndex(), -1); // slot 20 is no select slot
}

TEST_F(CharacterIdentityTest, UniteKindJobsAndModes) {
    chrtest::ScopedNpc item(31, 500);
    g_Map.m_NpcInfo[31].race = -2;
    EXPECT_EQ(item.chr.m_LinkInfo.link, 0);
    EXPECT_EQ(item.chr.GetUniteKind(), 100); // not linked, still a live item
    EXPECT_FALSE(item.chr.IsUniteLinked());
    item.chr.m_LinkInfo.link = 1;
    EXPECT_TRUE(item.chr.IsUniteLinked());

    chrtest::ScopedPlayer player(20, 0);
    // Jobs 35, 36, 50 and 51 give kind 101. The rows on either side (34, 37, 49, 52) pin both ends
    // of the two ranges.
    const struct {
        int job, kind;
    } jobs[] = {{35, 101}, {36, 101}, {50, 101}, {51, 101}, {34, 0}, {37, 0}, {49, 0}, {52, 0}, {0, 0}};
    for (const auto& j : jobs) {
        g_Pc.m_PcTable[20].nJob = j.job;
        EXPECT_EQ(player.chr.GetUniteKind(), j.kind) << j.job;
        EXPECT_EQ(player.chr.GetJob(), j.job);
    }
    // The loop's last row left job 0, which gave kind 0 with the earlier body model, so the 100
    // below comes from the model.
    player.SetModel(2); // body model 2 unites whatever the job
    EXPECT_EQ(player.chr.GetUniteKind(), 100);
    EXPECT_EQ(item.chr.GetJob(), -1);

    g_Pc.m_PcTable[20].nUnique = 700;
    g_Pc.m_PcTable[20].byState = 1;
    g_Pc.m_PcTable[20].byMarkState = 6;
    g_Map.m_NpcInfo[31].uniq = 900;
    g_Map.m_NpcInfo[31].state = 3;
    g_Pc.m_MyEntry.nUnique = 55;
    g_Pc.m_MyEntry.byState = 2;
    EXPECT_EQ(player.chr.GetUniqueId(), 700);
    EXPECT_EQ(item.chr.GetUniqueId(), 900);
    EXPECT_EQ(g_Pc.m_MyCharacter.GetUniqueId(), 55);
    EXPECT_EQ(player.chr.GetMode(), 1);
    EXPECT_EQ(player.chr.GetMarkKind(), 6);
    EXPECT_EQ(item.chr.GetMarkKind(), 0);
    EXPECT_EQ(item.chr.GetMode(), 3);
    g_Pc.m_MyCharacter.m_LinkInfo.link = 1; // the NPC the own character rides takes the own mode
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 31;
    // Slot 31 still stores state 3; the 2 is the own entry's byState, reached through the link set
    // above. The link's index has to name this slot.
    EXPECT_EQ(item.chr.GetMode(), 2);

    EXPECT_FALSE(player.chr.IsPlayerNotResting()); // no player state
    CharPcState& state = player.chr.CreatePcState();
    EXPECT_TRUE(player.chr.IsPlayerNotResting());
    // flags[1] is what makes a player count as resting; without a player state the answer is false
    // as well, so false alone does not mean that the character rests.
    state.flags[1] = 1;
    EXPECT_FALSE(player.chr.IsPlayerNotResting());
    EXPECT_FALSE(item.chr.IsPlayerNotResting());
}

TEST_F(CharacterIdentityTest, BodyClassOfNpcModels) {
    chrtest::ScopedNpc npc(30, 0);
    // Each row is a model and its class: 0 to 2 give 0, 3 and 4 give 1, and the values just
    // outside on both sides give -1.
    const int classes[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, -1}, {-1, -1}};
    for (const auto& c : classes) {
        npc.SetModel(c[0]);
        EXPECT_EQ(npc.chr.GetNpcBodyClass(), c[1]) << c[0];
    }
    chrtest::ScopedPlayer player(20, 1);
    // Model 1 would be class 0 for an NPC, so the -1 here comes from the character being a player.
    EXPECT_EQ(player.chr.GetNpcBodyClass(), -1);
}

TEST_F(CharacterIdentityTest, NearTheOwnCell) {
    chrtest::ScopedPlayer player(20, 0);
    chrtest::ScopedNpc npc(30, 7);
    const int w = 512;
    // A cell number is row times map width plus column, so this is row 100, column 100.
    g_Pc.m_MyEntry.nCell = 100 * w + 100;
    struct Case {
        int mode;
        bool isNpc;
        int col, row, limit;
        bool near;
    };
    // The limit holds for columns and rows separately and includes its own value. Column 131 is 31
    // away from 100 and near, 132 is not. At (108,92) both distances are 8, so the diagonal counts
    // as near, while (109,92) fails on the column alone and (92,91) on the row alone.
    const Case cases[] = {
        {CClientApp::kModeWorld, false, 131, 100, 31, true},
        {CClientApp::kModeWorld, false, 132, 100, 31, false},
        {CClientApp::kModeWorld, false, 100, 69, 31, true},
        {CClientApp::kModeWorld, false, 100, 68, 31, false},
        {CClientApp::kModeWorld, true, 108, 92, 8, true},
        {CClientApp::kModeWorld, true, 109, 92, 8, false},
        {CClientApp::kModeWorld, true, 92, 91, 8, false},
        {CClientApp::kModeWorld, true, 92, 108, 8, true},
        {CClientApp::kModeCharacterSelect, true, 400, 400, 8, true}, // outside the world: always
        {CClientApp::kModeMapLoading, false, 0, 0, 31, true},
    };
    for (const Case& c : cases) {
        g_App.m_nGameMode = c.mode;
        const int cell = c.row * w + c.col;
        g_Pc.m_PcTable[20].nCell = cell;
        g_Map.m_NpcInfo[30].cell = cell;
        const CCharacter& chr = c.isNpc ? npc.chr : player.chr;
        EXPECT_EQ(chr.IsNearOwn(c.limit), c.near) << c.mode << " " << c.col << "," << c.row << " " << c.limit;
    }
    // The own character is always near; another map width moves the columns.
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_PcTable[20].nCell = 0;
    EXPECT_TRUE(g_Pc.m_MyCharacter.IsNearOwn(0));
    EXPECT_FALSE(player.chr.IsNearOwn(31));
    g_Pc.m_nMapWidth = 256;
    // With width 256 the own cell is row 10, column 5, and the other player's is row 12, column 1.
    // They are 2 rows and 4 columns apart, so limit 4 reaches and limit 3 does not.
    g_Pc.m_MyEntry.nCell = 10 * 256 + 5;
    g_Pc.m_PcTable[20].nCell = 12 * 256 + 1;
    EXPECT_TRUE(player.chr.IsNearOwn(4));
    EXPECT_FALSE(player.chr.IsNearOwn(3));
}

TEST_F(CharacterIdentityTest, AFreeCharacterAnswersNothing) {
    auto free = std::make_unique<CCharacter>();
    for (int mode : {CClientApp::kModeWorld, CClientApp::kModeCharacterSelect}) {
        g_App.m_nGameMode = mode;
        EXPECT_EQ(free->GetModelIndex(), -1) << mode;
    }
    g_App.m_nGameMode = CClientApp::kModeWorld;
    EXPECT_EQ(free->GetUniqueId(), -1);
    EXPECT_EQ(free->GetJob(), -1);
    EXPECT_EQ(free->GetUniteKind(), 0);
    EXPECT_EQ(free->GetMode(), 0);
    EXPECT_EQ(free->GetMarkKind(), 0);
    EXPECT_FALSE(free->IsNearOwn(31));
    EXPECT_FALSE(free->IsPlayerNotResting());
    // The same index -1 is now asked through the NPC branch, which has to refuse it before reading
    // a slot.
    free->m_bPC = 0;
    EXPECT_EQ(free->GetModelIndex(), -1);
    EXPECT_EQ(free->GetNpcModelIndex(), -1);
    EXPECT_EQ(free->GetUniqueId(), -1);
    free->m_nTableIndex = 256; // beyond the NPC slots
    EXPECT_EQ(free->GetModelIndex(), -1);
    EXPECT_EQ(free->GetMode(), 0);

    // The resource lookups refuse its model index -1.
    auto pm = std::make_unique<Player_Manager>();
    // Both model tables are filled in so that the refusals below come from the index -1 and not
    // from a missing table.
    pm->m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
    pm->m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    free->m_bPC = 1;
    free->m_nTableIndex = -1;
    EXPECT_EQ(pm->GetBoundMax(free.get()).y, 0.0f);
    EXPECT_EQ(pm->GetMotionAni(free.get(), 0), -1);
    EXPECT_EQ(pm->GetPartCount(free.get(), 0), -1);
    EXPECT_EQ(pm->GetPlayerMotionAni(-1, 0), -1);
}

TEST_F(CharacterIdentityTest, SetUpMakesTheStateAndTheUniteEffect) {
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    auto select = std::make_unique<CMyCharacter>();
    const struct {
        int model;
        bool unite;
    } cases[] = {{2, true}, {0, false}};
    for (const auto& c : cases) {
        g_Pc.m_SelectBodyModel[1] = c.model;
        // Set again in each round, because Destroy leaves a character's table index at -1, and on
        // the select screen this index picks the model.
        select->m_nTableIndex = 1;
        select->CreatePlayer(1);
        ASSERT_NE(select->m_pPcState, nullptr);
        EXPECT_EQ(select->m_pPcState->held[0], -1);
        EXPECT_EQ(select->m_pUniteEffect != nullptr, c.unite) << c.model;
        EXPECT_EQ(select->m_nModelIndex, c.model);
        EXPECT_EQ(select->m_bActive, 1);
        // The same object is set up again with model 0, which expects no effect, so the effect
        // made for model 2 has to go here.
        select->Destroy();
    }
}

} // namespace
