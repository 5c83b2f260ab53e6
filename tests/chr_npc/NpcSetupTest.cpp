// Setting characters up: the horse look tables and gear, the set-up of an
// NPC from the sample and its failures, and the on-demand NPC resources.
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/HorseLook.h"
#include "NpcFixture.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

using namespace npctest;
using chrtest::ScopedNpc;
using chrtest::ScopedPlayer;

// Checks how characters get their parts, motions and shared resources. The horse look tables are
// tried as plain functions on one byte; the other tests fill the global tables of NPCs, players,
// item models and select-screen horses, call a set-up method and read the outcome from the
// character's parts, scale and action. The load test watches the item, mesh, texture and animation
// records and the error log. The globals outlive a test, so several tests put back what they
// change. The fixture's two static members are defined here.
std::filesystem::path NpcFixture::s_dir;
std::unique_ptr<plat::NullDevice> NpcFixture::s_device;

namespace {

std::vector<std::string> g_ConsoleLines;
void CollectConsole(const char* pszText) {
    g_ConsoleLines.emplace_back(pszText);
}

// Each row is a colour, a grade and the two body items expected, with -1 for no item. Colours 13
// and 14 have a body of one piece, so only part0 is set for them.
TEST(HorseLookTest, BodyItemsByColourAndGrade) {
    struct Case {
        int colour, grade, part0, part1;
    };
    const Case cases[] = {
        {0, 0, 28, 39},
        {2, 0, 30, 41},
        {3, 0, 97, 98},
        {9, 0, 164, 165},
        {11, 0, 168, 169},
        {13, 0, 243, -1},
        {14, 0, 278, -1},
        {0, 1, 219, 220},
        {5, 2, 227, 228},
        {8, 3, 235, 236},
        {9, 4, 265, 266},
        {4, 5, 294, 295},
        {11, 6, 354, 353},
        {13, 1, 279, -1},
        {13, 5, 355, -1},
        {14, 4, 298, -1},
        {14, 5, 356, -1},
        // Outside the tables: the parts stay.
        {12, 0, -1, -1},
        {12, 3, -1, -1},
        {15, 0, -1, -1},
        {31, 2, -1, -1},
        {0, 7, -1, -1},
        {13, 6, -1, -1},
        {14, 6, -1, -1},
    };
    for (const Case& c : cases) {
        // The look byte holds the grade in its top three bits and the colour in the lower five:
        // grade 2, colour 5 is 2 << 5 | 5 = 69 and gives 227 and 228. Grade 7 still fits, as 224.
        const HorseBodyItems items = GetHorseBodyItems(static_cast<uint8_t>(c.grade << 5 | c.colour));
        EXPECT_EQ(items.part0, c.part0) << c.colour << "/" << c.grade;
        EXPECT_EQ(items.part1, c.part1) << c.colour << "/" << c.grade;
    }
}

TEST(HorseLookTest, GearVariantFollowsTheColourOnly) {
    // Runs through every value of the byte, which shows that the grade bits have no effect: looks
    // 6 and 38 (grade 1, colour 6) both want variant 4.
    for (int look = 0; look < 256; ++look) {
        const int colour = look & 31;
        const int want = colour >= 6 && colour <= 11 ? 4 : colour == 13 || colour == 14 ? 30 : 0;
        EXPECT_EQ(GetHorseGearVariant(static_cast<uint8_t>(look)), want) << look;
    }
}

class NpcSetupTest : public NpcFixture {};

TEST_F(NpcSetupTest, HorseGearByEquipmentState) {
    // A gear item model of type 3, subtype 4, number 7 and variant 4.
    CItemModel& gear = g_Player_Manager.m_ItemModels[4001];
    gear.m_Attr[CItemModel::kAttrType] = 3;
    gear.m_Attr[CItemModel::kAttrSubType] = 4;
    gear.m_Attr[CItemModel::kAttrNumber] = 7;
    // Gear is matched on the variant too, and 4 is what colours 6 to 11 ask for. Of the looks
    // below only 6 can find this model, and it does so in state 2 but not in state 4.
    gear.m_Attr[CItemModel::kAttrVariant] = 4;
    struct Case {
        const char* what;
        int kind, state, look;
        const char* name;
        int part0, part1, part2;
    };
    // Kind 295 without a name changes the body of look 3: item 243 instead of 97 and 98. Looks 14
    // and 32 (grade 1, colour 0) still get their table bodies. A name, or state 2, brings back
    // look 3's own body.
    const Case cases[] = {
        {"state 0: nothing", 6, 0, 3, "", -1, -1, -1},
        {"state 4: nothing", 6, 4, 6, "", -1, -1, -1},
        {"state 1: the look", 6, 1, 3, "", 97, 98, -1},
        {"kind 295 unnamed: body 243 only", 295, 1, 3, "", 243, -1, -1},
        {"kind 295 unnamed, look 14", 295, 1, 14, "", 278, -1, -1},
        {"kind 295 unnamed, look 32", 295, 1, 32, "", 219, 220, -1},
        {"kind 295 named", 295, 1, 3, "Bay", 97, 98, -1},
        {"kind 295, state 2", 295, 2, 3, "", 97, 98, -1},
        {"state 3, colour 12: no body", 6, 3, 12, "", -1, -1, -1},
        {"state 2, colour 6: body and gear", 6, 2, 6, "", 157, 158, 4001},
    };
    for (const Case& c : cases) {
        // A new character for each case: -1 means that a part was left alone, so nothing may carry
        // over from the case before.
        ScopedNpc npc(3, c.kind);
        NpcInfo& info = g_Map.m_NpcInfo[3];
        info.equipState = static_cast<uint8_t>(c.state);
        info.equipLook = static_cast<uint8_t>(c.look);
        info.equipItem0 = 0x3007; // type 3, number 7
        info.equipItem1 = 0x3009; // no item model: part 3 stays
        std::strcpy(info.name, c.name);
        npc.chr.SetupHorseGear();
        EXPECT_EQ(npc.chr.m_nPartItem[0], c.part0) << c.what;
        EXPECT_EQ(npc.chr.m_nPartItem[1], c.part1) << c.what;
        EXPECT_EQ(npc.chr.m_nPartItem[2], c.part2) << c.what;
        EXPECT_EQ(npc.chr.m_nPartItem[3], -1) << c.what;
    }
    // The item models are shared with later tests, where a leftover type 3 record could be matched
    // as gear.
    gear.Init();
}

TEST_F(NpcSetupTest, SelectScreenHorseOutsideTheListGetsNoGear) {
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    for (const int entry : {-1, CHorseList::kEntryCount, 1 << 20}) {
        ScopedNpc npc(3, 6);
        g_Map.m_NpcInfo[3].race = -3;
        g_Map.m_NpcInfo[3].equipItem0 = entry;
        // State 2 dresses an ordinary horse, as the table test above shows, so the parts stay at
        // -1 because of the entry number and not because of the state.
        g_Map.m_NpcInfo[3].equipState = 2;
        npc.chr.SetupHorseGear();
        npc.chr.SetupSelectHorseGear();
        for (int i = 0; i < CCharacter::kParts; ++i)
            EXPECT_EQ(npc.chr.m_nPartItem[i], -1) << entry;
    }
}

// The select screen's horse costume box (window 2, control 12) puts on the
// gear of each select horse's list entry, the alternative pieces while it is
// pressed; the horse's body keeps the look it was set up with.
TEST_F(NpcSetupTest, TheHorseCostumeBoxChangesTheSelectHorsesGearOnly) {
    const int savedMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    constexpr int kEntry = 2, kLook = 6;
    HorseInfo& entry = g_HorseList.m_Horse[kEntry];
    const HorseInfo savedEntry = entry;
    entry.look = kLook;
    entry.gear[0].m_Item.nItemCode = 0x3007; // ordinary: type 3, number 7
    entry.gear[2].m_Item.nItemCode = 0x3008; // alternative: number 8
    for (int i = 0; i < 2; ++i) {
        CItemModel& model = g_Player_Manager.m_ItemModels[4001 + i];
        model.m_Attr[CItemModel::kAttrType] = 3;
        model.m_Attr[CItemModel::kAttrSubType] = 4;
        model.m_Attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(7 + i);
        // Taken from the look, 4 for look 6, since a model of another variant would not match.
        model.m_Attr[CItemModel::kAttrVariant] = static_cast<uint8_t>(GetHorseGearVariant(kLook));
    }
    ScopedNpc horse(3, 6);
    g_Map.m_NpcInfo[3].race = -3;
    g_Map.m_NpcInfo[3].equipItem0 = kEntry;
    horse.chr.m_bActive = 1;
    // The body as the horse was set up.
    horse.chr.m_nPartItem[0] = 500;
    // 500 and 501 are not the body of look 6, which would be 157 and 158, so a body set up again
    // from the look would show.
    horse.chr.m_nPartItem[1] = 501;
    CMyCharacter& rider = g_Pc.m_SelectCharacter[0];
    const CharLinkInfo savedLink = rider.m_LinkInfo;
    const uint8_t savedUsed = g_Pc.m_SelectSlotUsed[0];
    g_Pc.m_SelectSlotUsed[0] = 1;
    rider.m_LinkInfo.link = 1;
    rider.m_LinkInfo.lkIdx = 3;

    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& select = ui.m_pInterfaceMenu[2];
    const MenuControl savedBox = select.m_Controls[12];
    const uint32_t savedCount = select.m_nControlCount;
    // Control 12 needs a count of at least 13; a menu that already has more keeps its count.
    select.m_nControlCount = std::max(select.m_nControlCount, 13u);
    MenuControl& box = select.m_Controls[12];
    box.m_bButton = 1;
    box.m_bToggle = 1;
    box.m_nPressed = 0;
    // The box is a toggle that starts unpressed: the first click presses it and brings number 8,
    // model 4002, the second lets it go and brings back number 7, model 4001.
    for (const int expected : {4002, 4001}) {
        ui.PressControl(2, 12);
        ui.OnControlClick(2, 12);
        EXPECT_EQ(horse.chr.m_nPartItem[2], expected);
        EXPECT_EQ(horse.chr.m_nPartItem[0], 500) << "the body keeps its look";
        EXPECT_EQ(horse.chr.m_nPartItem[1], 501);
    }

    select.m_Controls[12] = savedBox;
    select.m_nControlCount = savedCount;
    rider.m_LinkInfo = savedLink;
    g_Pc.m_SelectSlotUsed[0] = savedUsed;
    g_Pc.m_bSelectShowHorseCostume = 0;
    g_Pc.m_bShowHorseOverlay = 1;
    for (int i = 0; i < 2; ++i)
        g_Player_Manager.m_ItemModels[4001 + i].Init();
    entry = savedEntry;
    g_App.m_nGameMode = savedMode;
}

TEST_F(NpcSetupTest, TheSampleMountIsSetUpWithItsLook) {
    ScopedNpc npc(4, 14);
    g_Map.m_NpcInfo[4].cell = Cell(kOwnX, kOwnZ);
    g_Map.m_NpcInfo[4].equipState = 2;
    // Look 0 is colour 0 of grade 0, whose first body item is 28. The checks below follow that
    // number through item, mesh and texture, each counted from its own base.
    g_Map.m_NpcInfo[4].equipLook = 0;
    ASSERT_TRUE(npc.chr.CreateNonPlayer());
    EXPECT_EQ(npc.chr.m_bActive, 1);
    EXPECT_EQ(npc.chr.m_nPartItem[0], 28) << "look 0";
    EXPECT_EQ(npc.chr.m_nPartMesh[0], Player_Manager::kNpcMeshBase + 28);
    EXPECT_EQ(npc.chr.m_nPartTex[0], Player_Manager::kNpcTextureBase + 28);
    EXPECT_TRUE(g_Player_Manager.m_ItemModels[Player_Manager::kNpcItemBase + 28].m_bLoaded);
    const CResMesh& mesh = g_Player_Manager.m_Meshes[Player_Manager::kNpcMeshBase + 28];
    EXPECT_TRUE(mesh.m_bLoaded);
    EXPECT_FALSE(mesh.m_Vertices.empty()) << "an on-demand mesh keeps its vertex copy";
    EXPECT_TRUE(g_Player_Manager.m_Textures[Player_Manager::kNpcTextureBase + 28].IsLoaded());
    EXPECT_EQ(npc.chr.m_nMotion, 3);
    EXPECT_EQ(npc.chr.m_dwFrameStart, kNow);
    EXPECT_EQ(npc.chr.m_dwIdleTime, kNow);
    const plat::Vec3 scale = g_Player_Manager.GetModelScale(&npc.chr);
    EXPECT_EQ(npc.chr.m_vScale[0], scale.x);
    // In the sort list until removed.
    auto inSortList = [] {
        // Players and NPCs share the list and are numbered in separate tables, so an entry is this
        // NPC's only if bPC is 0 as well as tbIdx 4.
        for (int i = 0; i < Player_Manager::kSortEntryCount; ++i)
            if (g_Player_Manager.m_pSortList[i].bPC == 0 && g_Player_Manager.m_pSortList[i].tbIdx == 4)
                return true;
        return false;
    };
    EXPECT_TRUE(inSortList());
    npc.chr.Remove();
    EXPECT_FALSE(inSortList());
    EXPECT_EQ(npc.chr.m_bActive, 0);
}

TEST_F(NpcSetupTest, SummonedModel109IsScaledDown) {
    ScopedNpc npc(5, 109);
    g_Map.m_NpcInfo[5].race = -4;
    ASSERT_TRUE(npc.chr.CreateNonPlayer());
    EXPECT_EQ(npc.chr.m_vScale[0], 0.7f);
    EXPECT_EQ(npc.chr.m_vScale[2], 0.7f);
}

TEST_F(NpcSetupTest, PlayerSetUpFailuresWriteTheirConsoleLines) {
    g_ConsoleLines.clear();
    g_DebugConsole.SetTextObserver(CollectConsole);
    {
        ScopedPlayer player(7, 0);
        player.chr.m_nTableIndex = -1;
        EXPECT_FALSE(player.chr.CreateNonPlayer());
        EXPECT_NE(player.chr.m_pPcState, nullptr) << "the player state is made first";
        EXPECT_EQ(player.chr.m_bActive, 0);
    }
    {
        ScopedPlayer player(7, -1);
        EXPECT_FALSE(player.chr.CreateNonPlayer());
        EXPECT_EQ(player.chr.m_bActive, 0);
        EXPECT_EQ(player.chr.m_vScale[0], 1.0f) << "nothing else changes";
    }
    {
        // A set-up that works writes no line: the comparison at the end allows exactly the two
        // lines of the failures above.
        ScopedPlayer player(7, 1);
        EXPECT_TRUE(player.chr.CreateNonPlayer());
        EXPECT_EQ(player.chr.m_pPcState->holdBone[0], g_Player_Manager.m_ChrAttr[1].bone[0]);
        EXPECT_EQ(player.chr.m_nMotion, 0);
    }
    // Taken off before the lines are compared, so that later console text is not collected. Only
    // EXPECT checks stand above, which do not leave the test, so a failed one cannot skip this.
    g_DebugConsole.SetTextObserver(nullptr);
    EXPECT_EQ(g_ConsoleLines,
              (std::vector<std::string>{
                  "\n RuvoMsg : CreateNonPlayer() - m_nTableIndex(-1)",
                  "\n RuvoMsg : CreateNonPlayer() - g_Pc.m_PcTable[m_nTableIndex].nIndex(-1)"}));
}

TEST_F(NpcSetupTest, DieAtOnceEndsOnTheLastDeathFrame) {
    ScopedPlayer player(8, 0);
    ASSERT_TRUE(player.chr.CreateNonPlayer());
    // An attack is waiting; dying has to drop it, or it would still be queued after the death.
    player.chr.m_NextAction.code = 294;
    player.chr.DieAtOnce();
    EXPECT_EQ(player.chr.m_Action.code, 312);
    EXPECT_EQ(player.chr.m_NextAction.code, 0);
    EXPECT_EQ(player.chr.m_nMotion, 21);
    EXPECT_EQ(player.chr.m_nFrame, player.chr.m_nFrameLast);
    // Already dead: nothing changes.
    player.chr.m_nFrame = 0;
    player.chr.DieAtOnce();
    EXPECT_EQ(player.chr.m_nFrame, 0);
}

TEST_F(NpcSetupTest, EquippingFromTheEntryMakesTheUniteEffectOfUnitingKinds) {
    struct Case {
        int model, job;
        bool unite;
    };
    for (const Case& c : {Case{2, 0, true}, Case{0, 30, true}, Case{0, 35, true}, Case{1, 5, false}}) {
        ScopedPlayer player(9, c.model);
        g_Pc.m_PcTable[9].nJob = c.job;
        player.chr.EquipFromTableEntry();
        EXPECT_EQ(player.chr.m_pUniteEffect != nullptr, c.unite) << c.model << " " << c.job;
        // Made once.
        CharUniteEffect* made = player.chr.m_pUniteEffect.get();
        player.chr.EquipFromTableEntry();
        EXPECT_EQ(player.chr.m_pUniteEffect.get(), made);
    }
}

TEST_F(NpcSetupTest, LoadNpcDataLoadsASharedItemOnceAndSkipsOutOfRangeNumbers) {
    ChrModelInfo& info = g_Player_Manager.m_pNpcModelInfo[9];
    const ChrModelInfo saved = info;
    const int item = info.m_DefaultParts.at(0);
    CItemModel& model = g_Player_Manager.m_ItemModels[Player_Manager::kNpcItemBase + item];
    // An earlier test may have loaded the item; once released, it can only become loaded through
    // the call under test.
    model.Release();
    info.m_DefaultParts = {item, item, 500, -2};
    info.m_Motions.at(1).nAni = 1800;
    const size_t before = ErrorLines().size();

    g_Player_Manager.LoadNpcData(9);
    ASSERT_TRUE(model.m_bLoaded);
    EXPECT_TRUE(g_Player_Manager.m_Meshes[Player_Manager::kNpcMeshBase + model.m_nMesh].m_bLoaded);
    EXPECT_NE(g_Player_Manager.m_Meshes[Player_Manager::kNpcMeshBase + model.m_nMesh].m_pVB, nullptr)
        << "an NPC mesh has its vertex buffer";
    EXPECT_FALSE(g_Player_Manager.m_Meshes[Player_Manager::kNpcMeshBase + model.m_nMesh].m_Vertices.empty())
        << "and keeps its vertex copy";
    EXPECT_TRUE(g_Player_Manager.m_Textures[Player_Manager::kNpcTextureBase + model.m_nTexture].IsLoaded());
    EXPECT_TRUE(g_Player_Manager.m_Anis[Player_Manager::kNpcAniBase + info.m_Motions.at(0).nAni].m_bLoaded);
    std::vector<std::string> lines = ErrorLines();
    // Parts are gone through before motions: 500, then -2, then animation 1800. The repeated good
    // item adds no line. The count must hold before the lines are indexed.
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_NE(lines[before].find("item model 500 out of range"), std::string::npos) << lines[before];
    EXPECT_NE(lines[before + 1].find("item model -2 out of range"), std::string::npos) << lines[before + 1];
    EXPECT_NE(lines[before + 2].find("animation 1800 out of range"), std::string::npos) << lines[before + 2];

    // Loaded records are not read again.
    model.m_nExtra = 4242;
    // 4242 is a mark that reading the record again would replace. The bad numbers are reported
    // again all the same, with three more lines.
    g_Player_Manager.LoadNpcData(9);
    EXPECT_EQ(model.m_nExtra, 4242);

    // No model information: nothing.
    g_Player_Manager.LoadNpcData(-1);
    // The first number past the table. Neither this call nor the one with -1 adds a line, so the
    // total is 3 + 3 = 6.
    g_Player_Manager.LoadNpcData(Player_Manager::kNpcModelCount);
    EXPECT_EQ(ErrorLines().size(), before + 6);
    info = saved;
}

} // namespace
