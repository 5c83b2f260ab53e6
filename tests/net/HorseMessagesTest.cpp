// The horse messages through the dispatcher on a small map (16 cells a
// row): gear and looks (338), mounting (370), leaving (368), another
// rider's horse (428), naming (427) and sending a horse away (429).
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"
#include "world/OccupancyCell.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

constexpr int kMapW = 16;
constexpr int kMe = 5100;
constexpr int kOther = 7001;
// The id names a player in messages, while this index is the place in the player table, which the
// horse NPC stores as its rider.
constexpr int kOtherIndex = 5;
// A cell is row * 16 + column, so this is cell 52 at row 3, column 4. The other rider's cell is
// 105, at row 6, column 9. Row and column differ in both, so swapped indices would miss.
constexpr int kMyCell = 3 * kMapW + 4;
constexpr int kOtherCell = 6 * kMapW + 9;

// Gear item codes (type 12 or 13, number 7..9) and the item models the
// horse gear keys find for them (variant 0).
constexpr int kSaddle = 0xC007, kSaddle2 = 0xC008, kBridle = 0xD009;
constexpr int kSaddleModel = 4001, kSaddle2Model = 4002, kBridleModel = 4003;

// The type takes the first two bytes, low byte first: 338 is 0x152, stored as 52 01. Bytes 2 to 7
// stay 0, and the builders below put their fields from 8 on.
Bytes HorseMsg(uint16_t type, size_t size) {
    Bytes m(size, 0);
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    return m;
}

void PutInt(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}

// The sub code at 12 decides what the value at 16 means, such as a gear code, a state or a look.
// The kind at 20 selects the rider code that gear is looked up for; 0 stands for code 6, the own
// horse here.
Bytes Msg338(int id, int sub, int value, int kind = 0) {
    Bytes m = HorseMsg(338, 24);
    PutInt(m, 8, id);
    m[12] = static_cast<uint8_t>(sub);
    PutInt(m, 16, value);
    m[20] = static_cast<uint8_t>(kind);
    return m;
}

// 370 (a rider mounts) and 428 (its horse changes) share their layout.
struct Ride {
    int id = kMe;
    const char* name = "Dun";
    // Kept apart from the name so that a test can send all twelve bytes without a NUL. A test that
    // changes the name must set this too, or three bytes go out.
    size_t nameLen = 3;
    uint8_t look = 0, mode = 3;
    // Named after their offsets, as their use depends on the message: 370 puts int 32 into
    // equipItem0 and int 28 into equipItem1, and 428 does the reverse.
    int item28 = 0, item32 = 0;
};

Bytes MsgRide(uint16_t type, const Ride& r) {
    Bytes m = HorseMsg(type, 36);
    PutInt(m, 8, r.id);
    std::memcpy(m.data() + 12, r.name, std::min<size_t>(r.nameLen, 12));
    m[24] = r.look;
    m[25] = r.mode;
    PutInt(m, 28, r.item28);
    PutInt(m, 32, r.item32);
    return m;
}

Bytes MsgId(uint16_t type, int id) {
    Bytes m = HorseMsg(type, 12);
    PutInt(m, 8, id);
    return m;
}

// From byte 8 the fields lie as in the 132-byte horse record: the name at 8 + 4, the state at 8 +
// 16, the level at 8 + 17. The look goes to 8 + 23 = 31, where the record has its colour. The gear
// bytes stay 0, which the naming test relies on.
Bytes Msg427(uint8_t state, const char* name, uint8_t look = 0, uint8_t level = 0) {
    Bytes m = HorseMsg(427, 144);
    PutInt(m, 8, kMe);
    std::memcpy(m.data() + 12, name, std::min<size_t>(std::strlen(name), 12));
    m[24] = state;
    m[25] = level;
    m[31] = look;
    return m;
}

// A 132-byte record of an own horse with its four gear codes.
std::vector<uint8_t> OwnRecord(const char* name, uint8_t state, uint8_t pace, const int (&gear)[4]) {
    std::vector<uint8_t> r(132, 0);
    std::memcpy(r.data(), &kMe, 4);
    // The length is not capped here, so a name may have at most 12 bytes before it runs into the
    // state at 16.
    std::memcpy(r.data() + 4, name, std::strlen(name));
    r[16] = state;
    r[18] = pace;
    // Gear items take 12 bytes each from 36 on, with the code 4 bytes in: item 2 has its code at
    // 36 + 24 + 4 = 64.
    for (int k = 0; k < 4; ++k)
        std::memcpy(r.data() + 36 + 12 * k + 4, &gear[k], 4);
    return r;
}

// The placeholder calls so far that start with one of the prefixes.
Calls Taken(std::initializer_list<const char*> prefixes) {
    // Taking the calls empties the record, so those that match no prefix are gone afterwards. A
    // test that needs two kinds of call must ask for both at once.
    Calls out;
    for (const std::string& c : TakeObservedCalls())
        if (std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return c.rfind(p, 0) == 0; }))
            out.push_back(c);
    return out;
}

class HorseMessagesTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ResetSelectScreen();
        // Kept for TearDown. Some tests call the pair by hand, and since each such SetUp follows a
        // TearDown, the mode saved here is still the one from before the test.
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Pc.m_nMapWidth = kMapW;
        g_Map.m_nMapSize = kMapW / 2;
        g_Map.m_nNpcCount = 0;
        g_Map.ClearOccupancy();
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_byCount = 0;
        g_Pc.m_MyEntry.nUnique = kMe;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nJob = 0; // rides code 6
        g_Pc.m_MyEntry.nCell = kMyCell;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
        g_Pc.m_MyCharacter.CreatePcState();
        const std::pair<int, int> models[] = {
            {kSaddleModel, kSaddle}, {kSaddle2Model, kSaddle2}, {kBridleModel, kBridle}};
        for (const auto& [model, code] : models) {
            // The gear lookup finds a model by these attributes. For 0xC007 the type is 12 and the
            // number is 0xC007 & 0xFF = 7. Variant 0 goes with horses of code 6; a gear code
            // without a matching model shows no part.
            uint8_t* attr = g_Player_Manager.m_ItemModels[model].m_Attr;
            attr[CItemModel::kAttrType] = static_cast<uint8_t>(Player_Manager::GetItemType(code));
            attr[CItemModel::kAttrSubType] = 4;
            attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(code & 0xFF);
            attr[CItemModel::kAttrVariant] = 0;
        }
        g_Pc.ClearAllPcs();
        AddOther(kOther, kOtherIndex, kOtherCell);
        TakeObservedCalls();
    }
    void TearDown() override {
        // The item models are global, and the test for another rider's gear changes one of them
        // further, so all three are put back.
        for (int model : {kSaddleModel, kSaddle2Model, kBridleModel})
            g_Player_Manager.m_ItemModels[model].Init();
        g_Pc.ClearAllPcs();
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_nMapWidth = 512;
        g_Map.ClearOccupancy();
        g_Map.m_nMapSize = 0;
        g_Map.m_nNpcCount = 0;
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_byCount = 0;
        g_InterfaceManager.m_HeldItem = CItemSlot{};
        g_InterfaceManager.m_bWaitingReply = 0;
        g_InterfaceManager.ReleaseItemTable();
        g_App.m_nGameMode = m_nSavedMode;
        ResetSelectScreen();
        SessionTest::TearDown();
    }

    // Another player in the table, its character in use.
    static void AddOther(int id, int index, int cell) {
        PcTableEntry& e = g_Pc.m_PcTable[index];
        CPcManager::InitPcEntry(e);
        e.nUnique = id;
        e.nIndex = 0;
        e.nJob = 4; // rides code 182
        e.nCell = cell;
        CCharacter& chr = g_Pc.m_PcCharacter[index];
        chr.m_bPC = 1;
        chr.m_nTableIndex = index;
        // A mount message for a table entry whose character is not active removes the player
        // instead, so a rider that is to stay needs this flag.
        chr.m_bActive = 1;
        chr.m_LinkInfo.Clear();
    }
    // The own horse "Dun" loaded into an entry with its gear; current.
    static HorseInfo& OwnHorse(int index, uint8_t state, uint8_t pace = 0,
                               const int (&gear)[4] = {kSaddle, 0, kSaddle2, 0}) {
        // Loading a named record also makes the entry current. The reference points into the
        // global list, so a test can go on reading the entry after messages have changed it.
        g_HorseList.LoadEntry(OwnRecord("Dun", state, pace, gear).data(), index);
        return g_HorseList.m_Horse[index];
    }
    // The own character mounts its current horse: its NPC slot.
    static int Mount(uint8_t mode = 3) {
        // The default name Dun is the one OwnHorse loads, so the handler finds that entry. The
        // default mode 3 takes an entry from state 4 to 0, which later checks build on. The result
        // is -1 if no horse was linked.
        Dispatch(MsgRide(370, {.mode = mode}));
        return g_Pc.m_MyCharacter.m_LinkInfo.lkIdx;
    }

    int m_nSavedMode = 0;
};

// Mounting lowers the stored state by an amount that depends on the mode: mode 3 leads from 4 to
// 0, mode 2 from 3 to 1, and mode 0 changes nothing. A state already at 0 stays there.
TEST_F(HorseMessagesTest, OwnRiderMountsTheNamedEntry) {
    struct Case {
        const char* what;
        uint8_t state, pace, mode;
        uint8_t stateAfter;
        // Expected in the first case alone, with pace 80 and the state brought to 0. Pace 90 does
        // not give it while the state stays 4.
        uint8_t walk;
        int text; // entry of the first long list in the notice
    };
    const Case cases[] = {
        {"mode 3 from state 4", 4, 80, 3, 0, 1, 46},
        {"mode 2 from state 3", 3, 79, 2, 1, 0, 45},
        {"mode 3 from state 0 does not wrap", 0, 0, 3, 0, 0, 46},
        {"mode 0 keeps the state", 4, 90, 0, 4, 0, -1},
    };
    for (const Case& c : cases) {
        // GoogleTest calls the pair once per test, so each case ends the last setup and begins a
        // new one; otherwise the link and horse NPC of the case before could still be there. This
        // order keeps the calls paired up to the final TearDown.
        TearDown();
        SetUp();
        OwnHorse(0, 5);
        HorseInfo& h = OwnHorse(2, c.state, c.pace);
        // Both entries were loaded as Dun. Entry 0 is also where an unknown name leads, so once it
        // is renamed, an index of 2 shows that the names were compared.
        std::strcpy(g_HorseList.m_Horse[0].name, "Ash");
        g_HorseList.m_nCurrent = 2;
        TakeObservedCalls();
        const int slot = Mount(c.mode);
        // The slot indexes two tables below, so a bad one has to end the test here.
        ASSERT_GE(slot, 0) << c.what;
        ASSERT_LT(slot, CMapBase::kNpcSlots) << c.what;
        EXPECT_EQ(g_HorseList.m_nCurrent, 2) << c.what;
        EXPECT_EQ(h.state, c.stateAfter) << c.what;
        const NpcInfo& info = g_Map.m_NpcInfo[slot];
        const CCharacter& horse = g_Map.m_NpcTable[slot];
        EXPECT_EQ(info.idx, 6) << c.what;
        EXPECT_EQ(info.uniq, kMe) << c.what;
        EXPECT_EQ(info.cell, kMyCell) << c.what;
        EXPECT_STREQ(info.name, "Dun") << c.what;
        EXPECT_EQ(horse.m_LinkInfo.lkIdx, CCharacter::kOwnIndex) << c.what;
        EXPECT_EQ(horse.m_LinkInfo.byDisplay, c.walk) << c.what << ": walking pace";
        EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.link, 1) << c.what;
        EXPECT_TRUE(g_Pc.m_MyCharacter.IsRiding()) << c.what;
        EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 1) << c.what;
        EXPECT_EQ(g_Pc.m_MyEntry.nHorseMode, 0) << c.what;
        // The grid is indexed by column, then row: cell 52 gives 52 % 16 = 4 and 52 / 16 = 3.
        EXPECT_EQ(g_Map.m_OccupancyGrid[kMyCell % kMapW][kMyCell / kMapW].type, 0)
            << c.what << ": the own horse leaves its cell free";
        const std::string notice =
            "CInterfaceManager::PostNotice(Dun " +
            std::string(c.text < 0 ? "" : g_InterfaceManager.GetInterfaceText(1, c.text)) + ",0)";
        EXPECT_EQ(Taken({"CInterfaceManager::PostNotice"}), c.text < 0 ? Calls{} : Calls{notice}) << c.what;
    }

    // A name that no entry has takes entry 0; an empty entry stays empty.
    TearDown();
    SetUp();
    Dispatch(MsgRide(370, {.name = "Nobody", .nameLen = 6, .mode = 3}));
    EXPECT_EQ(g_HorseList.m_nCurrent, 0);
    EXPECT_EQ(g_HorseList.m_Horse[0].state, 255);
}

// Another rider's horse takes its name, look and gear from the message, not from the own list, and
// unlike the own horse it marks its cell.
TEST_F(HorseMessagesTest, AnotherRiderMountsAndItsHorseChanges) {
    // A name of twelve bytes without its NUL.
    Dispatch(MsgRide(370, {.id = kOther,
                           .name = "Greymanefoal",
                           .nameLen = 12,
                           .look = 9,
                           .mode = 1,
                           .item28 = kBridle,
                           .item32 = kSaddle}));
    const CCharacter& rider = g_Pc.m_PcCharacter[kOtherIndex];
    const int slot = rider.m_LinkInfo.lkIdx;
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, CMapBase::kNpcSlots);
    EXPECT_EQ(rider.m_LinkInfo.link, 1);
    const NpcInfo& info = g_Map.m_NpcInfo[slot];
    EXPECT_EQ(info.idx, 182);
    EXPECT_EQ(info.uniq, kOther);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_LinkInfo.lkIdx, kOtherIndex);
    EXPECT_EQ(info.equipItem0, kSaddle) << "int 32";
    EXPECT_EQ(info.equipItem1, kBridle) << "int 28";
    EXPECT_EQ(info.equipLook, 9);
    EXPECT_EQ(info.equipState, 1);
    // All twelve characters arrive, one more than an entry of the own list keeps.
    EXPECT_STREQ(info.name, "Greymanefoal");
    EXPECT_EQ(g_Pc.m_PcTable[kOtherIndex].byHorseState, 1);
    EXPECT_EQ(g_Pc.m_PcTable[kOtherIndex].nHorseMode, 0);
    const OccupancyCell& cell = g_Map.m_OccupancyGrid[kOtherCell % kMapW][kOtherCell / kMapW];
    EXPECT_EQ(cell.type, 12);
    EXPECT_EQ(cell.secondId, kOther);
    EXPECT_EQ(g_HorseList.m_nCurrent, -1) << "the own list is not touched";

    // 428: the item ints the other way round.
    Dispatch(MsgRide(
        428, {.id = kOther, .name = "Mist", .nameLen = 4, .look = 10, .item28 = 0x333, .item32 = 0x444}));
    EXPECT_EQ(info.equipItem0, 0x333);
    EXPECT_EQ(info.equipItem1, 0x444);
    EXPECT_EQ(info.equipLook, 10);
    EXPECT_STREQ(info.name, "Mist");
    // 428 for the own id or an absent rider changes nothing.
    for (int id : {kMe, 7999, -1})
        Dispatch(MsgRide(428, {.id = id, .name = "X", .nameLen = 1, .item28 = 1, .item32 = 2}));
    // Each of those messages carries 1 and 2 as items, so the old 0x333 shows that none of them
    // reached this record.
    EXPECT_EQ(info.equipItem0, 0x333);
    EXPECT_STREQ(info.name, "Mist");
}

TEST_F(HorseMessagesTest, AMountOfAnAbsentOrOffMapRiderSpawnsNothing) {
    // A table entry whose character is not in use: the player is removed.
    g_Pc.m_PcCharacter[kOtherIndex].m_bActive = 0;
    Dispatch(MsgRide(370, {.id = kOther, .mode = 1}));
    // For an id that is not in the table the search answers kMaxPcs, not -1.
    EXPECT_EQ(g_Pc.FindPcIndex(kOther), CPcManager::kMaxPcs);
    // A rider whose cell lies outside the map.
    AddOther(7002, 6, kMapW * kMapW + 3);
    // Cell 16 * 16 + 3 = 259 would lie in row 16, while the rows of this map end at 15.
    Dispatch(MsgRide(370, {.id = 7002, .mode = 1}));
    EXPECT_EQ(g_Pc.m_PcCharacter[6].m_LinkInfo.link, 0);
    // Looks through every slot, since without a link nothing tells where a horse spawned by
    // mistake would be. An id of -1 marks a free slot.
    for (const NpcInfo& info : g_Map.m_NpcInfo)
        EXPECT_EQ(info.uniq, -1);
}

TEST_F(HorseMessagesTest, LeavingTheHorseRemovesItsNpc) {
    // The own rider: the current entry grows by 4, the horse goes.
    HorseInfo& h = OwnHorse(1, 4);
    const int slot = Mount();
    ASSERT_NE(slot, -1);
    TakeObservedCalls();
    Dispatch(MsgId(368, kMe));
    // Mounting took the state from 4 to 0, and leaving adds the 4 again.
    EXPECT_EQ(h.state, 4);
    EXPECT_EQ(g_HorseList.m_nCurrent, 1) << "the own entry by owner";
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.link, 0);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 0);
    // Leaving puts -1 here, whereas sending the horse away puts 0 into the same field.
    EXPECT_EQ(g_Pc.m_MyEntry.nHorseMode, -1);
    EXPECT_EQ(g_Pc.m_MyEntry.nHorseTamed, -1);
    EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, -1);
    EXPECT_EQ(g_Map.m_NpcTable[slot].m_bActive, 0);
    EXPECT_EQ(Taken({"CInterfaceManager::ShowSystemMessage"}),
              Calls{"CInterfaceManager::ShowSystemMessage(103)"});

    // Another rider.
    Dispatch(MsgRide(370, {.id = kOther, .mode = 1}));
    const int other = g_Pc.m_PcCharacter[kOtherIndex].m_LinkInfo.lkIdx;
    ASSERT_NE(other, -1);
    Dispatch(MsgId(368, kOther));
    EXPECT_EQ(g_Pc.m_PcCharacter[kOtherIndex].m_LinkInfo.link, 0);
    EXPECT_EQ(g_Pc.m_PcCharacter[kOtherIndex].m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(g_Pc.m_PcTable[kOtherIndex].byHorseState, 0);
    EXPECT_EQ(g_Pc.m_PcTable[kOtherIndex].nHorseKind, -1);
    EXPECT_EQ(g_Map.m_NpcInfo[other].uniq, -1);
    EXPECT_EQ(g_Map.m_nNpcCount, 0);

    // No current entry and no horse: the list stays, the message still shows.
    g_HorseList.m_nCurrent = -1;
    h.state = 252;
    Dispatch(MsgId(368, kMe));
    EXPECT_EQ(h.state, 252);
    EXPECT_EQ(g_HorseList.m_nCurrent, -1) << "state 252 is no own horse of 0..5";
    // A state near the top stops at 254; an empty entry stays empty.
    g_HorseList.m_nCurrent = 1;
    // 252 + 4 is 256, which would wrap to 0 in a byte. The limit is one below 255 because that
    // value marks an empty entry.
    Dispatch(MsgId(368, kMe));
    EXPECT_EQ(h.state, 254);
    h.Reset();
    g_HorseList.m_nCurrent = 1;
    Dispatch(MsgId(368, kMe));
    EXPECT_EQ(h.state, 255);
    Dispatch(MsgId(368, 7999)); // absent: nothing
}

TEST_F(HorseMessagesTest, SendingAHorseAway) {
    HorseInfo& h = OwnHorse(3, 4);
    // Starting at 2 tells the step down to 1 apart from a reset to 0.
    g_HorseList.m_byCount = 2;
    const int slot = Mount();
    ASSERT_NE(slot, -1);
    TakeObservedCalls();
    g_NpcTalk.m_bTalkOpen = 1;
    Dispatch(MsgId(429, kMe));
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0) << "the conversation closes";
    EXPECT_EQ(h.state, 255);
    EXPECT_EQ(h.ownerId, 0u);
    EXPECT_EQ(g_HorseList.m_nCurrent, -1);
    EXPECT_EQ(g_HorseList.m_byCount, 1);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.link, 0);
    EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, 0);
    EXPECT_EQ(g_Pc.m_MyEntry.nHorseMode, 0);
    EXPECT_EQ(g_Map.m_NpcInfo[slot].uniq, -1);
    EXPECT_EQ(Taken({"CInterfaceManager::ShowSystemMessage"}),
              (Calls{"CInterfaceManager::ShowSystemMessage(106)"}));

    // Again without a current entry or a horse: the count does not wrap.
    g_HorseList.m_byCount = 0;
    Dispatch(MsgId(429, kMe));
    EXPECT_EQ(g_HorseList.m_byCount, 0);

    // Another rider loses its horse; the own list stays.
    OwnHorse(0, 0);
    Dispatch(MsgRide(370, {.id = kOther, .mode = 1}));
    const int other = g_Pc.m_PcCharacter[kOtherIndex].m_LinkInfo.lkIdx;
    ASSERT_NE(other, -1);
    Dispatch(MsgId(429, kOther));
    EXPECT_EQ(g_Pc.m_PcCharacter[kOtherIndex].m_LinkInfo.lkIdx, -1);
    EXPECT_EQ(g_Pc.m_PcTable[kOtherIndex].byHorseState, 0);
    EXPECT_EQ(g_Map.m_NpcInfo[other].uniq, -1);
    // Loading entry 0 made it current, and it must stay so, since the message names another rider.
    EXPECT_EQ(g_HorseList.m_nCurrent, 0);
    EXPECT_EQ(g_HorseList.m_Horse[0].state, 0);
}

TEST_F(HorseMessagesTest, NamingAnswer) {
    // Refused: the name box is emptied.
    g_InterfaceManager.m_EditBox[2].SetText("Bad");
    // The refusal has to end the wait, or RequestSetName would send no further name.
    g_InterfaceManager.m_bWaitingReply = 1;
    Dispatch(Msg427(255, "Bad"));
    EXPECT_STREQ(g_InterfaceManager.m_EditBox[2].GetText(), "");
    EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0);
    EXPECT_EQ(g_HorseList.m_byCount, 0);
    EXPECT_EQ(Taken({"CInterfaceManager::ShowSystemMessage"}),
              Calls{"CInterfaceManager::ShowSystemMessage(104)"});

    // Accepted: the current entry takes the record with the look byte as
    // sent, and the ridden horse its name.
    HorseInfo& h = OwnHorse(2, 4);
    g_HorseList.m_byCount = 1;
    // Mounting gives the entry an NPC with its own copy of the name, which the answer must change
    // as well.
    const int slot = Mount();
    ASSERT_NE(slot, -1);
    TakeObservedCalls();
    // 0x47 is 64 + 7, the value LoadEntry packs from grade 2 and colour 7. Here the byte comes
    // ready made and must not be packed again.
    Dispatch(Msg427(0, "Storm cloud", 0x47, 5));
    EXPECT_EQ(g_HorseList.m_byCount, 2);
    EXPECT_STREQ(h.name, "Storm");
    EXPECT_EQ(h.look, 0x47);
    EXPECT_EQ(h.level, 5);
    EXPECT_EQ(h.expNext, HorseExpNext(5));
    // The message has zeros where a record keeps its gear, so reading them would have cleared the
    // saddle.
    EXPECT_EQ(h.gear[0].m_Item.nItemCode, kSaddle) << "the record's gear is not read";
    EXPECT_STREQ(g_Map.m_NpcInfo[slot].name, "Storm");
    EXPECT_EQ(Taken({"CInterfaceManager::ShowSystemMessage"}),
              Calls{"CInterfaceManager::ShowSystemMessage(105)"});

    // Without a current entry only the count grows.
    g_HorseList.m_nCurrent = -1;
    Dispatch(Msg427(1, "Other"));
    EXPECT_EQ(g_HorseList.m_byCount, 3);
    EXPECT_STREQ(h.name, "Storm");
    EXPECT_TRUE(Taken({"CInterfaceManager::ShowSystemMessage"}).empty());
}

// Slots 0 and 2 share part 2 of the horse, slots 1 and 3 share part 3. Sub codes 0 and 1 put gear
// into the slot of that number, or two higher when the item index gives the item a dex value of 1.
// Sub codes 5 to 7 with value 0 empty slot sub - 5, and its partner slot is shown instead.
TEST_F(HorseMessagesTest, GearAndLookOfTheOwnHorse) {
    struct Case {
        const char* what;
        int sub, value;
        int heldCode;     // the item on the cursor
        int gear[4];      // codes afterwards
        int part2, part3; // the horse's gear parts afterwards (-1 none)
        uint8_t state, look;
    };
    // Before: gear {saddle, -, saddle 2, -}, parts unset (-1), state 0, look 0.
    const Case cases[] = {
        {"7, value 0: slot 2 goes, slot 0 shows", 7, 0, 0, {kSaddle, 0, 0, 0}, kSaddleModel, -1, 0, 0},
        {"5, value 0: slot 0 goes, slot 2 shows", 5, 0, 0, {0, 0, kSaddle2, 0}, kSaddle2Model, -1, 0, 0},
        {"6, value 0: slot 1 goes, slot 3 empty", 6, 0, 0, {kSaddle, 0, kSaddle2, 0}, -1, -1, 0, 0},
        {"5..8 with a value: nothing", 5, 7, 0, {kSaddle, 0, kSaddle2, 0}, -1, -1, 0, 0},
        {"8 with a value: nothing", 8, 7, 0, {kSaddle, 0, kSaddle2, 0}, -1, -1, 0, 0},
        {"9: nothing", 9, 0, 0, {kSaddle, 0, kSaddle2, 0}, -1, -1, 0, 0},
        {"0: the ordinary slot", 0, kSaddle2, kSaddle2, {kSaddle2, 0, kSaddle2, 0}, kSaddle2Model, -1, 0, 0},
        {"1: the alternative slot by the dex value",
         1,
         kBridle,
         kBridle,
         {kSaddle, 0, kSaddle2, kBridle},
         -1,
         kBridleModel,
         0,
         0},
        {"0, value 0, held item of dex 1: slot 2 emptied", 0, 0, kBridle, {kSaddle, 0, 0, 0}, -1, -1, 0, 0},
        {"0 without an item model: nothing", 0, 0xC0FF, 0xC0FF, {kSaddle, 0, kSaddle2, 0}, -1, -1, 0, 0},
        {"3: the state", 3, 2, 0, {kSaddle, 0, kSaddle2, 0}, -1, -1, 2, 0},
        {"4: the look", 4, 0x23, 0, {kSaddle, 0, kSaddle2, 0}, -1, -1, 0, 0x23},
    };
    // Traced for sub 1: the bridle has a dex value of 1, so slot 1 + 2 = 3 takes it and part 3
    // shows model 4003. With sub 0 and value 0 the held bridle points to slot 0 + 2, so slot 2 is
    // emptied and not slot 0.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The index has one record, for the bridle. The saddles are not in it and go to the
        // ordinary slot.
        g_InterfaceManager.m_pItemIndex = std::make_unique<ItemIndexRecord[]>(1);
        g_InterfaceManager.m_pItemIndex[0].code = kBridle;
        g_InterfaceManager.m_pItemIndex[0].dexRequired = 1; // the alternative slot
        g_InterfaceManager.m_nItemIndexCount = 1;
        HorseInfo& h = OwnHorse(0, 4);
        const int slot = Mount();
        ASSERT_NE(slot, -1) << c.what;
        CCharacter& horse = g_Map.m_NpcTable[slot];
        // Mounting may already have set the parts. From -1, a part that shows a model afterwards
        // got it from the message under test.
        horse.m_nPartItem[2] = horse.m_nPartItem[3] = -1;
        // The message carries just the code; the serial comes from the held item, so 42 is looked
        // for in the slot afterwards.
        g_InterfaceManager.m_HeldItem.m_Item = {c.heldCode, 42, 0, 0, {}};
        // Mounting posted a notice of its own, which must not count in the check at the end.
        TakeObservedCalls();
        Dispatch(Msg338(kMe, c.sub, c.value));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(h.gear[k].m_Item.nItemCode, c.gear[k]) << c.what << ", slot " << k;
        EXPECT_EQ(horse.m_nPartItem[2], c.part2) << c.what;
        EXPECT_EQ(horse.m_nPartItem[3], c.part3) << c.what;
        // The mount has brought state 4 to 0, so 0 means unchanged here.
        EXPECT_EQ(h.state, c.state) << c.what;
        EXPECT_EQ(h.look, c.look) << c.what;
        if (c.sub == 1 && c.value != 0) {
            EXPECT_EQ(h.gear[3].m_Item.nSerial, 42) << "the held item's record";
            EXPECT_EQ(h.gear[3].m_nState, CItemSlot::kOnHorse);
        }
        if (c.sub == 7) {
            EXPECT_EQ(h.gear[2].m_Item.nPosition, CItemSlot::kNoSlot);
            EXPECT_EQ(h.gear[2].m_nState, CItemSlot::kEmpty);
        }
        const Calls notices = Taken({"CInterfaceManager::PostNotice"});
        EXPECT_EQ(notices.size(), c.sub == 3 || c.sub == 4 ? 1u : 0u) << c.what;
    }
}

TEST_F(HorseMessagesTest, GearOfAnotherRidersHorse) {
    Dispatch(MsgRide(370, {.id = kOther, .look = 1, .mode = 1, .item28 = 0, .item32 = 0}));
    const int slot = g_Pc.m_PcCharacter[kOtherIndex].m_LinkInfo.lkIdx;
    ASSERT_NE(slot, -1);
    NpcInfo& info = g_Map.m_NpcInfo[slot];
    CCharacter& horse = g_Map.m_NpcTable[slot];
    // The own entry has a saddle, so mixing up the two riders would show: when gear is removed
    // below, that saddle must not appear on this horse.
    OwnHorse(0, 0);
    struct Case {
        int sub, value, kind;
        int item0, item1, part2;
    };
    // Code 182 (horse kinds 6..11): gear types 14 and 15, variant 4.
    const Case cases[] = {
        {0, 0xE007, 6, 0xE007, 0, kSaddleModel},
        {1, 0xF007, 9, 0xE007, 0, kSaddleModel}, // no item model of type 15: nothing
        {0, 0xE00A, 0, 0xE007, 0, kSaddleModel}, // kind 0 looks for code 6: not this horse
        {7, 0, 6, 0xE007, 0, -1},                // value 0: the own entry's gear is not shown
        {4, 3, 6, 0xE007, 0, -1},                // the look: the record stays
    };
    // The first model is changed to answer to 0xE007, which is type 14, number 7. No model of type
    // 15 is set up, so the second case finds nothing and leaves the record alone.
    uint8_t* attr = g_Player_Manager.m_ItemModels[kSaddleModel].m_Attr;
    attr[CItemModel::kAttrType] = 14;
    attr[CItemModel::kAttrNumber] = 7;
    attr[CItemModel::kAttrVariant] = 4;
    // The cases build on each other without a reset: 0xE007 from the first stays in equipItem0 to
    // the end, and part 2 is -1 from the fourth on. Another order would need other expected
    // values.
    for (const Case& c : cases) {
        Dispatch(Msg338(kOther, c.sub, c.value, c.kind));
        EXPECT_EQ(info.equipItem0, c.item0) << c.sub << "/" << c.kind;
        EXPECT_EQ(info.equipItem1, c.item1) << c.sub << "/" << c.kind;
        EXPECT_EQ(horse.m_nPartItem[2], c.part2) << c.sub << "/" << c.kind;
    }
    EXPECT_EQ(g_HorseList.m_Horse[0].look, 0) << "the own entry is not touched";
    EXPECT_EQ(g_HorseList.m_Horse[0].gear[0].m_Item.nItemCode, kSaddle);
}

} // namespace
