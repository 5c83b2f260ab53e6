// Entering the world: the own entry from the chosen record, the own
// character and its horse, and its placing after each map load.
#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/PathFinder.h"
#include "app/ClientApp.h"
#include "effect/BillboardManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The character stands on cell (x, z): its cell and its world position.
bool PlacedAt(const CCharacter& c, int x, int z) {
    // A cell is 8 units wide and a character stands in its middle: cell (210, 2) lies at x = 1684,
    // z = 20. Such small whole numbers are exact in a float, so a plain comparison works.
    return c.m_Pos.cell[0].cellX == x && c.m_Pos.cell[0].cellZ == z &&
           c.m_matWorld.m[3][0] == static_cast<float>(x) * 8.0f + 4.0f &&
           c.m_matWorld.m[3][2] == static_cast<float>(z) * 8.0f + 4.0f;
}

CharacterRecord SampleRecord() {
    CharacterRecord r = {};
    r.nUnique = 1001;
    std::memcpy(r.szName, "Aria", 4);
    r.wLevel = 12;
    r.byJob = 0;
    r.byGender = 1;
    r.byClassStep = 2;
    r.nGuild = 7;
    r.byLevel = 12;
    // Map and cell share one number, map * 10000000 + cell. 30001234 splits into map 3 and cell
    // 1234.
    r.nPosition = 3 * 10000000 + 1234;
    // Three looks packed from the lowest bit up: face 3 in the first five bits, hair style 5 in
    // the next five, hair colour 9 above them.
    r.dwAppearance = 3 | 5 << 5 | 9 << 10;
    // Item and level differ from slot to slot, 3000 with level 1 up to 3009 with level 10, so an
    // entry that reads the wrong slot is noticed.
    for (int i = 0; i < 10; ++i)
        r.equipment[i] = {100 + i, 3000 + i, 30, static_cast<uint8_t>(i + 1), 0, static_cast<uint8_t>(i)};
    return r;
}

class PcWorldEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test works on its own manager, but effects and billboards look players up in the
        // global one. That is why g_Pc is given the same own id, 1001, further down.
        pc = std::make_unique<CPcManager>();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeZoneLoading;
        for (HorseInfo& horse : g_HorseList.m_Horse)
            horse = HorseInfo{};
        for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
            g_Map.m_NpcInfo[i] = NpcInfo{};
            g_Map.m_NpcTable[i].Init();
        }
        g_Map.ClearGroundMarks();
        g_InterfaceManager.m_nTradePartner = -1;
        // Billboard kinds 0..30 on mesh 1; their targets are looked up in g_Pc.
        g_BillboardManager.m_BillboardData = std::make_unique<CBillboardData[]>(31);
        for (int i = 0; i < 31; ++i) {
            CBillboardData& data = g_BillboardManager.m_BillboardData[i];
            // The attributes are zeroed before three fields are set, so the placing code reads no
            // leftover values from the rest of them.
            std::memset(&data.m_Attr, 0, sizeof(data.m_Attr));
            data.m_Attr.m_iNumber = i;
            data.m_Attr.m_iType = 1;
            data.m_bPresent = 1;
        }
        g_BillboardManager.m_nDataCount = g_BillboardManager.m_iBillboard_Data_Count = 31;
        m_nSavedOwnId = g_Pc.m_MyEntry.nUnique;
        g_Pc.m_MyEntry.nUnique = 1001;
        TakeObservedCalls();
    }
    void TearDown() override {
        // The billboard data was allocated in SetUp and belongs to a global, so it is released
        // here before the next test allocates its own.
        g_BillboardManager.ReleaseData();
        g_Pc.m_MyEntry.nUnique = m_nSavedOwnId;
        g_App.m_nGameMode = m_nSavedMode;
        g_InterfaceManager.m_nPlaySlot = -1;
        std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
        for (HorseInfo& horse : g_HorseList.m_Horse)
            horse = HorseInfo{};
        g_HorseList.m_nCurrent = -1;
        g_Map.ClearGroundMarks();
        TakeObservedCalls();
    }
    // The record as the chosen slot 0 of the character list.
    void Choose(const CharacterRecord& record) {
        // The session keeps the character list as raw records, so the bytes are copied in as they
        // are. The slot number must be set as well, since it tells which record was chosen.
        std::memcpy(g_Session.m_CharInfo[0], &record, sizeof(record));
        g_InterfaceManager.m_nPlaySlot = 0;
    }

    // The kinds of the billboards on the own character (id 1001) with delay
    // 1.0 and no owner, in order; the list is emptied.
    static std::vector<int> TakeOwnBillboards() {
        // Only billboards that match all four conditions are listed, but the whole list is emptied
        // afterwards, so a second call does not report the first one's kinds.
        std::vector<int> kinds;
        for (const auto& b : g_BillboardManager.m_vecBillboard)
            if (b->m_lTargetUnique == 1001 && b->m_nTargetIndex == -1 && b->m_fDelay == 1.0f &&
                b->m_nOwner == -1)
                kinds.push_back(b->m_pBillboardData->m_Attr.m_iNumber);
        g_BillboardManager.RemoveAllBillboards();
        return kinds;
    }

    std::unique_ptr<CPcManager> pc;
    int m_nSavedMode = 0;
    int m_nSavedOwnId = -1;
};

// With the second argument 1, an item in the third list gives the part its level, and a slot with
// only a second-list item gets level 0. Slots with neither keep the equipment's level.
TEST_F(PcWorldEntryTest, EntryFromTheRecordWithTheOverlayRule) {
    CharacterRecord r = SampleRecord();
    r.thirdList[0] = {1, 5000, 0, 9, 0, 0};  // an overlay item: its level
    r.secondList[1] = {2, 5001, 0, 8, 0, 0}; // only a second-list item: level 0
    const PcTableEntry e = CPcManager::EntryFromRecord(r, 1);
    EXPECT_STREQ(e.szName, "Aria");
    EXPECT_EQ(e.nJob, 0);
    EXPECT_EQ(e.nGender, 1);
    EXPECT_EQ(e.nClassStep, 2);
    EXPECT_EQ(e.byFace, 3);
    EXPECT_EQ(e.byHairStyle, 5);
    EXPECT_EQ(e.byHairColour, 9);
    EXPECT_EQ(e.nUnique, 1001);
    EXPECT_EQ(e.nGuild, 7);
    EXPECT_EQ(e.nMap, 3);
    EXPECT_EQ(e.nCell, 1234);
    EXPECT_EQ(e.nPrevCell, 1234);
    EXPECT_EQ(e.byLevel, 12);
    EXPECT_EQ(e.byVariant, 100);
    EXPECT_EQ(e.byShowBody, 1);
    // The body model is not decided here. It stays -1 until CreateMyCharacter works it out, which
    // gives 1 for this record.
    EXPECT_EQ(e.nIndex, -1);
    EXPECT_EQ(e.byHorseState, 0);
    EXPECT_EQ(e.nHorseKind, -1);
    EXPECT_EQ(e.dwUniteTime, 0u);
    EXPECT_EQ(e.byState, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(e.nPartItem[i], 3000 + i) << i;
    // Slot 0 takes 9 from the third list and slot 1 drops to 0 because of its second-list item.
    // The others keep i + 1.
    EXPECT_EQ((std::vector<int>(e.byPartLevel, e.byPartLevel + 6)), (std::vector<int>{9, 0, 3, 4, 5, 6}));

    // With 0 the two extra lists are ignored and all six levels come from the equipment.
    const PcTableEntry plain = CPcManager::EntryFromRecord(r, 0);
    EXPECT_EQ((std::vector<int>(plain.byPartLevel, plain.byPartLevel + 6)),
              (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(PcWorldEntryTest, CreateMyCharacterPlacesItAndClearsTheGuildSkins) {
    const CharacterRecord r = SampleRecord();
    Choose(r);
    const int npcsBefore = g_Map.m_nNpcCount;
    // Four slots are put in use although only three are cleared on entry, so the fourth shows
    // where the clearing stops.
    for (int i = 0; i < 4; ++i)
        g_GuildSkinSlots[i].AddUser(70 + i, 1);
    pc->CreateMyCharacter(CPcManager::EntryFromRecord(r, 1));
    TakeObservedCalls();
    // The first three slots start empty again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_GuildSkinSlots[i].IsInUse(), i == 3) << i;
    // The slots are global and the fourth is left in use by design, so the test empties it itself.
    g_GuildSkinSlots[3].ClearUsers();
    EXPECT_EQ(pc->m_MyEntry.nUnique, 1001);
    EXPECT_EQ(pc->m_MyEntry.nIndex, 1) << "class 0, body 1";
    EXPECT_EQ(pc->m_nMyGridCell, 1234);
    EXPECT_EQ(pc->m_wSkillTargetPc, -1);
    EXPECT_EQ(pc->m_MyCharacter.m_bActive, 1);
    EXPECT_NE(pc->m_MyCharacter.m_pPcState, nullptr);
    EXPECT_TRUE(g_PathFinder.IsStepSearchReady());
    // The map is 512 cells wide here, so 1234 / 512 is row 2 and the remainder 210 is the column.
    EXPECT_TRUE(PlacedAt(pc->m_MyCharacter, 210, 2)) << "1234 = 2 * 512 + 210";
    for (int i = 0; i < CObjManager::kTitleCount; ++i)
        EXPECT_EQ(g_ObjManager.GetTitleTexture(i), nullptr) << "the title textures go " << i;
    EXPECT_EQ(g_Map.m_nNpcCount, npcsBefore) << "no horse";
}

TEST_F(PcWorldEntryTest, HorseComesOutOnlyInStateZeroOrOne) {
    for (const uint8_t state : {0, 1, 2, 5}) {
        // Each state starts from a new manager and an empty horse list, so the fixture's setup and
        // teardown are run by hand inside the loop.
        SetUp();
        const CharacterRecord r = SampleRecord();
        Choose(r);
        // The horse sits in slot 2, not 0, so the current horse has to be found by its owner id
        // and not taken from the front of the list.
        HorseInfo& horse = g_HorseList.m_Horse[2];
        horse.ownerId = 1001;
        horse.state = state;
        horse.pace = 85;
        horse.look = 3;
        horse.loaded = 1;
        std::memcpy(horse.name, "Swift", 6);
        // The NPC count is global and may not start at 0, so only the difference is compared.
        const int npcsBefore = g_Map.m_nNpcCount;
        pc->CreateMyCharacter(CPcManager::EntryFromRecord(r, 1));
        TakeObservedCalls();
        const bool out = state <= 1;
        // The horse becomes the current one in all four states. Only its appearance on the map as
        // an NPC depends on the state.
        EXPECT_EQ(g_HorseList.m_nCurrent, 2) << int(state);
        EXPECT_EQ(pc->m_MyEntry.byHorseState, out ? 1 : 0) << int(state);
        EXPECT_EQ(pc->m_MyCharacter.m_LinkInfo.link, out ? 1 : 0) << int(state);
        EXPECT_EQ(g_Map.m_nNpcCount - npcsBefore, out ? 1 : 0) << int(state);
        if (out) {
            const int npc = pc->m_MyCharacter.m_LinkInfo.lkIdx;
            // The link index is checked against the table before it is used to read from it.
            ASSERT_GE(npc, 0);
            ASSERT_LT(npc, CMapBase::kNpcSlots);
            EXPECT_EQ(g_Map.m_NpcTable[npc].m_LinkInfo.lkIdx, 256);
            EXPECT_EQ(g_Map.m_NpcTable[npc].m_LinkInfo.byDisplay, 1) << "level 80 or more";
            EXPECT_STREQ(g_Map.m_NpcInfo[npc].name, "Swift");
            EXPECT_EQ(pc->m_MyEntry.nHorseMode, 0);
            // The own horse wears the look of its entry: colour 3, grade 0.
            EXPECT_EQ(g_Map.m_NpcTable[npc].m_bActive, 1);
            EXPECT_EQ(g_Map.m_NpcTable[npc].m_nPartItem[0], 97);
            EXPECT_EQ(g_Map.m_NpcTable[npc].m_nPartItem[1], 98);
        }
        TearDown();
    }
}

// The display state in the entry decides what is started when the character is placed: effects, a
// ground mark or nothing. States 9 and 99 leave a mark whose type is the state's own number, and
// 150 adds two effects in a fixed order.
TEST_F(PcWorldEntryTest, DisplayStateEffectsAtPlacing) {
    struct Case {
        uint8_t state;
        Calls effects;   // CEffectManager::AddEffect calls
        int nGroundMark; // the mark type under the character, -2 none
    };
    const Case cases[] = {
        {0, {}, -2},
        {5, {}, -2},
        {4, {"CEffectManager::AddEffect(0.00,48,0,101.0,1001,-1)"}, -2},
        {8, {"CEffectManager::AddEffect(1.00,88,18,101.0,1001,-1)"}, -2},
        {17, {"CEffectManager::AddEffect(0.00,198,98,101.0,1001,-1)"}, -2},
        {20, {"CEffectManager::AddEffect(0.00,208,0,101.0,1001,-1)"}, -2},
        {150,
         {"CEffectManager::AddEffect(0.25,45,17,101.0,1001,-1)",
          "CEffectManager::AddEffect(0.25,46,0,101.0,1001,-1)"},
         -2},
        {9, {}, 9},
        {99, {}, 99},
    };
    for (const Case& c : cases) {
        // The mark of the case before would still be found under the same id, so the marks are
        // cleared each time.
        g_Map.ClearGroundMarks();
        pc->m_PcCharacter[3].m_Pos.SetCell(0, 0);
        PcTableEntry entry = CPcManager::EntryFromRecord(SampleRecord(), 1);
        entry.nIndex = 0;
        entry.byState = c.state;
        // Effects added earlier are thrown away, so the list compared below holds only those of
        // this placing.
        effecttest::TakeAddedEffects();
        pc->PlaceMyCharacterOnMap(entry);
        EXPECT_EQ(effecttest::TakeAddedEffects(), c.effects) << int(c.state);
        const int mark = g_Map.FindGroundMark(-1, 1001);
        EXPECT_EQ(mark >= 0 ? g_Map.m_GroundMarks[mark].nType : -2, c.nGroundMark) << int(c.state);
    }
}

TEST_F(PcWorldEntryTest, PlacingAfterAWarp) {
    PcTableEntry entry = CPcManager::EntryFromRecord(SampleRecord(), 1);
    entry.nIndex = 0;
    g_InterfaceManager.m_nTradePartner = 55;
    // Both the running and the waiting action are given a code, so the zeros expected below show
    // that placing stops them.
    pc->m_MyCharacter.m_Action.code = 294;
    pc->m_MyCharacter.m_NextAction.code = 257;
    pc->PlaceMyCharacterOnMap(entry);
    const Calls calls = TakeObservedCalls();
    EXPECT_EQ(pc->m_MyEntry.nCell, 1234);
    EXPECT_EQ(pc->m_nMyGridCell, 1234);
    EXPECT_EQ(pc->m_MyCharacter.m_Action.code, 0);
    EXPECT_EQ(pc->m_MyCharacter.m_NextAction.code, 0);
    EXPECT_TRUE(PlacedAt(pc->m_MyCharacter, 210, 2));
    // Model 0 gets only these four kinds. Model 2, further down, gets 29 and 30 ahead of them.
    EXPECT_EQ(TakeOwnBillboards(), (std::vector<int>{16, 17, 18, 19}));
    EXPECT_TRUE(g_ParticleManager.m_vecParticleSystem.empty()) << "body model 0";
    // The trade is left: CM_271 kind 5 went out.
    std::vector<uint16_t> types;
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        types.push_back(static_cast<uint16_t>(slot.data[0] | slot.data[1] << 8));
    }
    // One message is expected in total, so placing must not send anything besides leaving the
    // trade.
    EXPECT_EQ(types, (std::vector<uint16_t>{271}));

    // Body model 2: its particle system and billboards.
    g_ParticleManager.m_pParticleData = std::make_unique<CParticleData[]>(8);
    g_ParticleManager.m_nDataCount = g_ParticleManager.m_iParticle_Data_Count = 8;
    const int nSavedOwn = g_Pc.m_MyEntry.nUnique;
    g_Pc.m_MyEntry.nUnique = entry.nUnique; // the particle manager finds players through g_Pc
    entry.nIndex = 2;
    g_InterfaceManager.m_nTradePartner = -1;
    pc->PlaceMyCharacterOnMap(entry);
    const Calls model2 = TakeObservedCalls();
    // The test has to stop here if the list is empty, because its first element is taken by
    // reference next.
    ASSERT_EQ(g_ParticleManager.m_vecParticleSystem.size(), 1u);
    const CParticleSystem& aura = *g_ParticleManager.m_vecParticleSystem[0];
    EXPECT_EQ(aura.m_pData, g_ParticleManager.GetData(7));
    EXPECT_EQ(aura.m_lTargetUnique, entry.nUnique);
    EXPECT_EQ(aura.m_nTargetIndex, -1);
    EXPECT_EQ(aura.m_fLife, 100.0f) << "endless";
    // The scale comes from the size of the player in g_Pc, not in the manager under test, which is
    // why the id was copied over above.
    EXPECT_FLOAT_EQ(aura.m_fScale, g_Pc.GetPcBoxRadius(entry.nUnique) * 0.1200708f);
    g_ParticleManager.ReleaseData();
    g_Pc.m_MyEntry.nUnique = nSavedOwn;
    EXPECT_EQ(TakeOwnBillboards(), (std::vector<int>{29, 30, 16, 17, 18, 19}));
    EXPECT_FALSE(g_Session.m_NetClient.TakeQueuedSend(slot)) << "no trade partner: nothing sent";
}

TEST_F(PcWorldEntryTest, WarpWhileUnitedMovesThePartnerUnlessBodyModelTwo) {
    for (const int body : {0, 2}) {
        // Drops the partner of the round before, so the second body starts with the same table as
        // the first.
        pc->ResetPcTable();
        pc->m_PcTable[3].nUnique = 77;
        // Cell 9 differs from the target 1234, and the partner's character is set to (0, 0) below,
        // so a move shows in both the table and the position.
        pc->m_PcTable[3].nCell = pc->m_PcTable[3].nPrevCell = 9;
        pc->m_MyCharacter.m_LinkInfo.uniteUniq = 77;
        g_Map.ClearGroundMarks();
        pc->m_PcCharacter[3].m_Pos.SetCell(0, 0);
        PcTableEntry entry = CPcManager::EntryFromRecord(SampleRecord(), 1);
        entry.nIndex = body;
        TakeObservedCalls();
        pc->PlaceMyCharacterOnMap(entry);
        const Calls calls = TakeObservedCalls();
        const bool moved = body != 2;
        EXPECT_EQ(pc->m_PcTable[3].nCell, moved ? 1234 : 9) << body;
        EXPECT_EQ(pc->m_PcTable[3].nPrevCell, moved ? 1234 : 9) << body;
        EXPECT_EQ(PlacedAt(pc->m_PcCharacter[3], 210, 2), moved) << body;
        const int mark = g_Map.FindGroundMark(-1, 1001);
        // The mark under the own character is placed for both bodies. Only the partner's move
        // depends on the model.
        ASSERT_GE(mark, 0) << body;
        EXPECT_EQ(g_Map.m_GroundMarks[mark].nType, 1) << body;
    }
}

TEST_F(PcWorldEntryTest, CellOutsideTheMapKeepsThePlace) {
    // Valid cells run from 0 to 262143. The cases are one below, the first one past the end, and a
    // number far beyond it.
    for (const int cell : {-1, 512 * 512, 2000000000}) {
        PcTableEntry entry = CPcManager::EntryFromRecord(SampleRecord(), 1);
        entry.nIndex = 0;
        entry.nCell = cell;
        // A known starting place makes "not moved" something that can be checked: the character
        // has to be at (7, 9) afterwards.
        pc->m_MyCharacter.PlaceAtCell(7, 9);
        pc->PlaceMyCharacterOnMap(entry);
        EXPECT_TRUE(PlacedAt(pc->m_MyCharacter, 7, 9)) << cell;
    }
    // Row and column come from dividing by the width, so with a width of 0 the placing has to stop
    // before that. The character stays at (7, 9) from the loop.
    pc->m_nMapWidth = 0; // no map: nothing divides by its width
    PcTableEntry entry = CPcManager::EntryFromRecord(SampleRecord(), 1);
    pc->PlaceMyCharacterOnMap(entry);
    EXPECT_TRUE(PlacedAt(pc->m_MyCharacter, 7, 9));
}

TEST_F(PcWorldEntryTest, ClearAllPcsEmptiesTheTable) {
    pc->m_PcTable[0].nUnique = 5;
    // Indexes 0 and 255 are both filled, so a clearing loop that starts late or ends early is
    // caught.
    pc->m_PcTable[255].nUnique = 6;
    pc->m_PcCharacter[0].m_bActive = 1;
    // The count is set by hand to match the two entries, and it must go to 0 together with them.
    pc->m_nPcCount = 2;
    pc->ClearAllPcs();
    EXPECT_EQ(pc->m_PcTable[0].nUnique, -1);
    EXPECT_EQ(pc->m_PcTable[255].nUnique, -1);
    EXPECT_EQ(pc->m_PcCharacter[0].m_bActive, 0);
    EXPECT_EQ(pc->m_nPcCount, 0);
}

} // namespace
