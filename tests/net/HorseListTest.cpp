// The own-horse list: the code tables, filling it from the server's
// records, the riding state and the requests of the horse window.
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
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

using sessiontest::Bytes;
using sessiontest::TakeSent;
using Calls = std::vector<std::string>;

constexpr int kHorseOwnId = 5100;

// A 132-byte horse record with the fields the tests set.
struct HorseRec {
    int owner = kHorseOwnId;
    const char* name = "Dun";
    uint8_t state = 0, level = 0, pace = 0, grade = 0, colour = 0;
    int gearCode = 0;
};

// Builds the record by byte offset: the owner at 0, the name at 4 to 15, single bytes from 16 on
// and gear items of 12 bytes from 36, so gear item 1 begins at 36 + 12 = 48. Bytes that are not
// set stay 0.
std::vector<uint8_t> MakeHorseRecord(const HorseRec& h) {
    std::vector<uint8_t> r(132, 0);
    std::memcpy(r.data(), &h.owner, 4);
    // The cap of 12 keeps a long name out of the state byte at 16. A shorter name is ended by the
    // zero fill, while one of exactly 12 bytes has no NUL, a case that LoadEntry must handle.
    std::memcpy(r.data() + 4, h.name, std::min<size_t>(std::strlen(h.name), 12));
    r[16] = h.state;
    r[17] = h.level;
    r[18] = h.pace;
    r[21] = h.grade;
    r[23] = h.colour;
    // Gear item 1: serial 77, the code, durability 9, value 5, nibbles 0x3A, position 2.
    std::memcpy(r.data() + 48, "\x4D\0\0\0", 4);
    std::memcpy(r.data() + 52, &h.gearCode, 4);
    r[56] = 9;
    r[57] = 5;
    r[58] = 0x3A;
    r[59] = 2;
    return r;
}

// Finds the first message of a type, read from its first two bytes with the low byte first: 427 is
// 0x1AB, so it starts with AB 01. The result is empty when there is none, which the tests take as
// not sent. Each message must have at least two bytes.
Bytes SentOf(const std::vector<Bytes>& sent, int type) {
    for (const Bytes& m : sent)
        if ((m[0] | (m[1] << 8)) == type)
            return m;
    return {};
}

// Copies the bytes out, since the offset need not suit an int's alignment. The length is not
// checked here, so callers assert the message size first.
int SentInt(const Bytes& m, size_t offset) {
    int32_t v;
    std::memcpy(&v, m.data() + offset, 4);
    return v;
}

// The tests work on the global list, player and interface objects, so whatever one test leaves
// there could reach the next. A test that touches more than SetUp and TearDown reset, such as a
// map slot or the inventory, puts that back itself.
class HorseListTest : public sessiontest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        Clear();
        g_Pc.m_MyEntry.nUnique = kHorseOwnId;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.CreatePcState();
        // While this flag is set RequestSetName sends nothing, so a value left over from before
        // would make the naming checks fail.
        g_InterfaceManager.m_bWaitingReply = 0;
    }
    void TearDown() override {
        Clear();
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyEntry.nUnique = -1;
        SessionTest::TearDown();
    }
    // Puts default entries and the empty markers into the global list but leaves m_Preview as it
    // is. Tests that loop over cases call it too, so that no case sees the entries of the one
    // before.
    static void Clear() {
        for (HorseInfo& h : g_HorseList.m_Horse)
            h = HorseInfo{};
        g_HorseList.m_nCurrent = -1;
        g_HorseList.m_byCount = 0;
        g_HorseList.m_nShownPage = -1;
    }
    // Entry i loaded for the own character in a state.
    static HorseInfo& Own(int i, uint8_t state) {
        // The record keeps the default name Dun, and a load with a name also makes the entry
        // current. A second call therefore moves m_nCurrent, and tests that need the first entry
        // set the index back by hand.
        g_HorseList.LoadEntry(MakeHorseRecord({.state = state}).data(), i);
        return g_HorseList.m_Horse[i];
    }
};

// A code outside the first table comes back unchanged (7 gives 7) and -1 gives 0, while an input
// outside the second falls back to 5.
TEST_F(HorseListTest, CodeTables) {
    struct Pair {
        int in, out;
    };
    for (const Pair p : {Pair{5, 6},
                         {19, 6},
                         {20, 6},
                         {179, 182},
                         {180, 182},
                         {181, 182},
                         {294, 295},
                         {7, 7},
                         {6, 6},
                         {-1, 0}})
        EXPECT_EQ(GetFreeNpcToLinkNpc(p.in), p.out) << p.in;
    for (const Pair p :
         {Pair{1, 19}, {2, 19}, {6, 179}, {7, 180}, {8, 181}, {13, 294}, {0, 5}, {9, 5}, {255, 5}})
        EXPECT_EQ(GetFreeHorseNpc(p.in), p.out) << p.in;
    const int saved = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    // The jobs lie on both sides of the changes: 36 still gives 295 while 37 gives 6, 45 gives 182
    // while 46 gives 295, and 51 gives 295 while 52 is back at 6.
    for (const Pair p : {Pair{4, 182},
                         {12, 182},
                         {44, 182},
                         {45, 182},
                         {30, 295},
                         {36, 295},
                         {46, 295},
                         {51, 295},
                         {0, 6},
                         {37, 6},
                         {52, 6}}) {
        g_Pc.m_MyEntry.nJob = p.in;
        EXPECT_EQ(GetLinkChrIdx(CPcManager::kOwnIndex), p.out) << "job " << p.in;
        EXPECT_EQ(GetLinkChrIdxById(kHorseOwnId), p.out) << "job " << p.in;
    }
    EXPECT_EQ(GetLinkChrIdx(-1), -1);
    g_App.m_nGameMode = saved;
}

TEST_F(HorseListTest, StatesAndExperience) {
    // A stored 23 reads as 23 - 20 = 3, while 19 lies below the offset and stays 19. The 255 of an
    // empty entry is not reduced either, or it would read as 235 and no longer be known as empty.
    g_HorseList.m_Horse[0].state = 23;
    g_HorseList.m_Horse[1].state = 255;
    g_HorseList.m_Horse[2].state = 19;
    EXPECT_EQ(GetHorseState(0), 3);
    EXPECT_EQ(GetHorseState(1), 255);
    EXPECT_EQ(GetHorseState(2), 19);
    EXPECT_EQ(GetHorseStateRaw(0), 23);
    EXPECT_EQ(GetHorseState(11), 0);
    EXPECT_EQ(HorseExpNext(0), 0u);
    EXPECT_EQ(HorseExpNext(1), 3599u);
    EXPECT_EQ(HorseExpNext(28), 1824783099u);
    // Level 40 is the top of the table: 41 gives the same figure.
    EXPECT_EQ(HorseExpNext(40), 2007261409u);
    EXPECT_EQ(HorseExpNext(41), 2007261409u);
}

TEST_F(HorseListTest, LoadEntryFillsTheFieldsAndTheFirstWord) {
    const auto rec = MakeHorseRecord({.name = "Swift wind",
                                      .state = 1,
                                      .level = 3,
                                      .pace = 81,
                                      .grade = 2,
                                      .colour = 7,
                                      .gearCode = 0x1000C001});
    g_HorseList.LoadEntry(rec.data(), 4);
    const HorseInfo& h = g_HorseList.m_Horse[4];
    EXPECT_EQ(h.ownerId, static_cast<uint32_t>(kHorseOwnId));
    EXPECT_STREQ(h.name, "Swift");
    // Grade and colour are packed into one byte: 2 << 5 is 64, plus 7 gives 71, so the colour has
    // the low five bits. The grade is also kept on its own.
    EXPECT_EQ(h.look, (2 << 5) | 7);
    EXPECT_EQ(h.grade, 2);
    EXPECT_EQ(h.pace, 81);
    EXPECT_EQ(h.loaded, 1);
    EXPECT_EQ(h.expNext, HorseExpNext(3));
    EXPECT_EQ(g_HorseList.m_nCurrent, 4);
    // The gear item comes from bytes 48 to 59: the serial, the code, then single bytes for
    // durability, upgrade level, the nibble pair and the position. Byte 58 holds 0x3A, which
    // splits into 3 and 0xA.
    EXPECT_EQ(h.gear[1].m_Item.nItemCode, 0x1000C001);
    EXPECT_EQ(h.gear[1].m_Item.nSerial, 77);
    EXPECT_EQ(h.gear[1].m_Item.nPosition, 2);
    EXPECT_EQ(h.gear[1].m_Item.nDurability, 9);
    EXPECT_EQ(h.gear[1].m_Item.nNibbleHigh, 3);
    EXPECT_EQ(h.gear[1].m_Item.nUpgradeLevel, 5);
    EXPECT_EQ(h.gear[1].m_Item.nNibbleLow, 0xA);

    // An empty name fills the fields but keeps the old name and the current entry.
    g_HorseList.LoadEntry(MakeHorseRecord({.name = "  ", .level = 9}).data(), 5);
    EXPECT_EQ(g_HorseList.m_Horse[5].level, 9);
    EXPECT_STREQ(g_HorseList.m_Horse[5].name, "");
    EXPECT_EQ(g_HorseList.m_nCurrent, 4);
    // Index 11 and beyond change nothing.
    g_HorseList.LoadEntry(MakeHorseRecord({.owner = 1}).data(), 11);
    for (const HorseInfo& e : g_HorseList.m_Horse)
        EXPECT_NE(e.ownerId, 1u);
    // A name of twelve bytes without its NUL keeps eleven.
    g_HorseList.LoadEntry(MakeHorseRecord({.name = "abcdefghijkl"}).data(), 6);
    EXPECT_STREQ(g_HorseList.m_Horse[6].name, "abcdefghijk");
}

// The first call finds no entry of this owner and takes a free one; the last finds that entry by
// its owner and, as the record has no name, empties it. Each step starts from what the one before
// left, so their order matters.
TEST_F(HorseListTest, UpdateEntryFindsTheOwnEntryOrAFreeOne) {
    g_HorseList.UpdateEntry(MakeHorseRecord({.name = "Ash", .level = 2}).data());
    EXPECT_STREQ(g_HorseList.m_Horse[0].name, "Ash") << "the first free of entries 0..2";
    EXPECT_EQ(g_HorseList.m_nCurrent, 0);
    EXPECT_EQ(g_HorseList.CollectOwnHorses(), 1);

    // Another owner with no entry while entries 0..2 are taken: nothing.
    g_Pc.m_MyEntry.nUnique = 6000;
    // Setting the owner alone is enough for these entries to count as taken. Entries from 3 on are
    // still free, so a record that finds no place shows that the search ends at entry 2.
    g_HorseList.m_Horse[1].ownerId = 11;
    g_HorseList.m_Horse[2].ownerId = 12;
    g_HorseList.UpdateEntry(MakeHorseRecord({.owner = 6000, .name = "New"}).data());
    for (const HorseInfo& e : g_HorseList.m_Horse)
        EXPECT_NE(e.ownerId, 6000u);

    // Without a word the own entry is emptied and the list reset.
    g_Pc.m_MyEntry.nUnique = kHorseOwnId;
    g_HorseList.m_nShownPage = 2;
    g_HorseList.UpdateEntry(MakeHorseRecord({.name = ""}).data());
    EXPECT_EQ(g_HorseList.m_Horse[0].state, 255);
    EXPECT_EQ(g_HorseList.m_nCurrent, -1);
    EXPECT_EQ(g_HorseList.m_nShownPage, -1);
    EXPECT_EQ(g_HorseList.m_byCount, 0);
}

TEST_F(HorseListTest, RideState) {
    EXPECT_EQ(g_HorseList.GetRideState(), -2);
    Own(3, 1);
    CharLinkInfo& link = g_Pc.m_MyCharacter.m_LinkInfo;
    link.link = 1;
    link.lkIdx = 9;
    g_HorseList.m_Horse[3].loaded = 0;
    EXPECT_EQ(g_HorseList.GetRideState(), -1) << "riding an entry not loaded";
    g_HorseList.m_Horse[3].loaded = 1;
    EXPECT_EQ(g_HorseList.GetRideState(), 1);
    Own(7, 24); // model 2 keeps it 20 higher
    // Loading entry 7 made it current. With the index back at 3, whose state is 1, the expected 4
    // can only come from a search over the own entries, where 24 reads as 24 - 20 = 4.
    g_HorseList.m_nCurrent = 3;
    EXPECT_EQ(g_HorseList.GetRideState(), 4) << "an own entry in state 2..5 first";
}

// Ride states 0 and 1 keep the rider linked and bring the horse into view. With a second own entry
// in state 2 or 5 the link is cut on both sides, the ridden entry is emptied and the other entry
// becomes current.
TEST_F(HorseListTest, ReleaseRiddenHorseByRideState) {
    struct Case {
        uint8_t state; // of a second own entry (0: none)
        int current;   // after
        bool unlinked;
        bool emptied; // the ridden entry
    };
    // Traced for state 5: entry 4 decides the ride state, entry 2 goes to 255, m_nCurrent moves
    // from 2 to 4, both lkIdx fields become -1 and byHorseState 0. As 5 is at least 4, the NPC
    // also gets the walking pace and is in view; in state 2 neither happens.
    for (const Case c : {Case{0, 2, false, false}, Case{1, 2, false, false}, Case{2, 4, true, true},
                         Case{5, 4, true, true}}) {
        Clear();
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        // State 1 belongs to the ridden entry itself; a second entry is loaded from state 2 on.
        Own(2, c.state == 1 ? 1 : 0);
        if (c.state >= 2)
            Own(4, c.state);
        g_HorseList.m_nCurrent = 2;
        // The link is held on both sides: the rider names NPC slot 9 and the slot names the own
        // character. Both are set up because the release has to undo both.
        g_Pc.m_MyCharacter.m_LinkInfo.link = 1;
        g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 9;
        g_Map.m_NpcTable[9].m_LinkInfo.lkIdx = CCharacter::kOwnIndex;
        g_Map.m_NpcTable[9].m_LinkInfo.byDisplay = 0;
        g_Map.m_NpcTable[9].m_bInView = 0;
        g_Pc.m_MyEntry.byHorseState = 1;
        g_HorseList.ReleaseRiddenHorse();
        const std::string what = "state " + std::to_string(c.state);
        EXPECT_EQ(g_HorseList.m_nCurrent, c.current) << what;
        EXPECT_EQ(g_Map.m_NpcTable[9].m_LinkInfo.byDisplay, c.state >= 4 ? 1 : 0) << what << ": walking pace";
        EXPECT_EQ(g_Pc.m_MyCharacter.m_LinkInfo.lkIdx, c.unlinked ? -1 : 9) << what;
        EXPECT_EQ(g_Map.m_NpcTable[9].m_LinkInfo.lkIdx, c.unlinked ? -1 : CCharacter::kOwnIndex) << what;
        EXPECT_EQ(g_Pc.m_MyEntry.byHorseState, c.unlinked ? 0 : 1) << what;
        EXPECT_EQ(g_HorseList.m_Horse[2].state == 255, c.emptied) << what;
        EXPECT_EQ(g_Map.m_NpcTable[9].m_bInView, c.state == 2 ? 0 : 1)
            << what << ": shown unless it went away";
    }
    // Clear resets the horse list alone, so the NPC slot is put back separately.
    g_Map.m_NpcTable[9].Init();
    Clear();
    g_HorseList.ReleaseRiddenHorse(); // no current entry: nothing
}

TEST_F(HorseListTest, LevelMessageAndValue) {
    Own(1, 0);
    g_HorseList.OnSM_313(kHorseOwnId, 12);
    EXPECT_EQ(g_HorseList.m_Horse[1].level, 12);
    EXPECT_EQ(g_HorseList.m_Horse[1].expNext, HorseExpNext(12));
    g_HorseList.SetCurrentValue(345);
    EXPECT_EQ(g_HorseList.m_Horse[1].value28, 345);
    g_HorseList.OnSM_313(77, 30); // another player: only the sound
    EXPECT_EQ(g_HorseList.m_Horse[1].level, 12);
    g_HorseList.RenameCurrent("Blaze");
    EXPECT_STREQ(g_HorseList.m_Horse[1].name, "Blaze");
}

// Kinds 0 and 1 take the name from the text. Kind 2 ignores the text and sends the name of the
// current horse, which needs the player to be riding. A refusal gives a system message and no
// request.
TEST_F(HorseListTest, RequestSetNameChecksTheName) {
    struct Case {
        const char* text;
        int kind;
        bool riding;
        const char* sent; // null: nothing sent
        Calls calls;
    };
    // A blank ends the name, so a leading blank leaves no word and is refused with 143. Twelve
    // characters meet the same message, as they leave no room for a NUL in the 12-byte field,
    // while eleven pass. An empty text has its own message, 107.
    const Case cases[] = {
        {"Swift wind", 0, false, "Swift", {}},
        {" Swift", 0, false, nullptr, {"CInterfaceManager::ShowSystemMessage(143)"}},
        {"abcdefghijkl", 1, false, nullptr, {"CInterfaceManager::ShowSystemMessage(143)"}},
        {"abcdefghijk", 1, false, "abcdefghijk", {}},
        {"", 0, false, nullptr, {"CInterfaceManager::ShowSystemMessage(107)"}},
        {"x", 2, false, nullptr, {"CInterfaceManager::ShowSystemMessage(214)"}},
        {"x", 2, true, "Dun", {}},
    };
    for (const Case& c : cases) {
        Clear();
        Own(0, 0);
        // A request of kind 0 or 1 that was sent sets this flag, which would block the cases after
        // it.
        g_InterfaceManager.m_bWaitingReply = 0;
        g_Pc.m_MyCharacter.m_LinkInfo.link = c.riding ? 1 : 0;
        TakeObservedCalls();
        g_HorseList.RequestSetName(c.text, c.kind);
        Calls calls = TakeObservedCalls();
        std::erase_if(calls,
                      [](const std::string& s) { return s.rfind("CInterfaceManager::ShowSystem", 0) != 0; });
        EXPECT_EQ(calls, c.calls) << c.text;
        const Bytes m = SentOf(TakeSent(), 427);
        if (c.sent == nullptr) {
            EXPECT_TRUE(m.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(m.size(), 24u) << c.text;
        EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + 8), c.sent) << c.text;
        EXPECT_EQ(m[20], c.kind);
        EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, c.kind != 2 ? 1 : 0) << c.text;
    }
    // Waiting for an answer: nothing more goes.
    g_InterfaceManager.m_bWaitingReply = 1;
    g_HorseList.RequestSetName("Other", 0);
    EXPECT_TRUE(SentOf(TakeSent(), 427).empty());
}

// Each kind fits certain states of the current entry: in these cases kind 0 passes in 0 and 1,
// kind 1 in 4 and 5, kind 2 in 2 and 3. Kind 3 and the own mode 24 send nothing.
TEST_F(HorseListTest, HorseActionsByKindAndRideState) {
    struct Case {
        int kind;
        uint8_t state;    // of the current entry
        uint8_t ownState; // the own mode byte
        int model, job;
        int skill; // 376 sent first, 0 none
        bool sent; // 369
    };
    // In own mode 1 the skill depends on model and job: 0 with 0 gives 52, 3 with 33 gives 353 and
    // 4 with 34 gives 411. Model 3 with job 1 has none, yet the action still goes. Mode 8 gives
    // 54, which is aimed at the own id.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, true},   {0, 1, 0, 0, 0, 0, true},    {0, 2, 0, 0, 0, 0, false},
        {1, 4, 1, 0, 0, 52, true},  {1, 5, 1, 3, 33, 353, true}, {1, 4, 1, 4, 34, 411, true},
        {1, 4, 1, 3, 1, 0, true},   {2, 2, 8, 0, 0, 54, true},   {2, 3, 0, 0, 0, 0, true},
        {1, 1, 0, 0, 0, 0, false},  {2, 4, 0, 0, 0, 0, false},   {3, 0, 0, 0, 0, 0, false},
        {0, 0, 24, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Clear();
        Own(0, c.state);
        g_Pc.m_MyEntry.byState = c.ownState;
        g_Pc.m_MyEntry.nIndex = c.model;
        g_Pc.m_MyEntry.nJob = c.job;
        g_HorseList.RequestHorseAction(c.kind, 0);
        const std::vector<Bytes> sent = TakeSent();
        const std::string what = "kind " + std::to_string(c.kind) + " state " + std::to_string(c.state);
        const Bytes skill = SentOf(sent, 376);
        if (c.skill != 0) {
            ASSERT_EQ(skill.size(), 24u) << what;
            EXPECT_EQ(SentInt(skill, 12), c.skill) << what;
            EXPECT_EQ(SentInt(skill, 16), -1);
            EXPECT_EQ(SentInt(skill, 20), c.skill == 54 ? kHorseOwnId : -1) << what;
        } else {
            EXPECT_TRUE(skill.empty()) << what;
        }
        const Bytes action = SentOf(sent, 369);
        EXPECT_EQ(!action.empty(), c.sent) << what;
        if (!action.empty()) {
            EXPECT_EQ(action.size(), 24u);
            EXPECT_EQ(action[8], c.kind);
            EXPECT_STREQ(reinterpret_cast<const char*>(action.data() + 9), "Dun");
        }
    }
    // A resting pose is ended by the mode change instead of a skill.
    Clear();
    Own(0, 4);
    g_Pc.m_MyEntry.byState = 1;
    // Model and job are still 0 from the last case, so without this flag the same request would
    // send skill 52, as the fourth case shows.
    g_Pc.m_MyCharacter.m_pPcState->flags[1] = 1;
    g_HorseList.RequestHorseAction(1, 0);
    const std::vector<Bytes> sent = TakeSent();
    ASSERT_FALSE(SentOf(sent, 407).empty());
    EXPECT_EQ(SentOf(sent, 407)[8], 5);
    EXPECT_TRUE(SentOf(sent, 376).empty());
    g_Pc.m_MyCharacter.m_pPcState->flags[1] = 0;
}

// UseHorseItem returns true when it has dealt with the item, even if that meant a refusal message
// and no request. False is left for an item that is no horse item or does not fit the model.
TEST_F(HorseListTest, HorseItems) {
    EXPECT_TRUE(g_HorseList.UseHorseItem(0x10009D0A, 31));
    Bytes m = SentOf(TakeSent(), 319);
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(SentInt(m, 8), 4);
    EXPECT_EQ(SentInt(m, 12), 31);

    const int saddle = 0x0000C000; // class 0, type 12
    g_Pc.m_MyEntry.nIndex = 2;
    EXPECT_FALSE(g_HorseList.UseHorseItem(saddle, 5)) << "a model it does not fit";
    EXPECT_FALSE(g_HorseList.UseHorseItem(0x00005000, 5)) << "not a horse item";
    g_Pc.m_MyEntry.nIndex = 0;
    // Riding is checked before the inventory: the item is not there yet, and still message 212
    // comes rather than the 139 of the next step.
    g_Pc.m_MyCharacter.m_LinkInfo.link = 1;
    TakeObservedCalls();
    EXPECT_TRUE(g_HorseList.UseHorseItem(saddle, 5));
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(212)"});
    g_Pc.m_MyCharacter.m_LinkInfo.link = 0;
    EXPECT_TRUE(g_HorseList.UseHorseItem(saddle, 5));
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(139)"});
    // The request needs the item in the inventory. The second field, 5, is the serial that the
    // call names and the message carries at offset 8.
    g_InterfaceManager.m_Inventory[1].slots[4].m_Item = {saddle, 5, 52, 1, {}};
    EXPECT_TRUE(g_HorseList.UseHorseItem(saddle, 5));
    m = SentOf(TakeSent(), 338);
    ASSERT_EQ(m.size(), 12u);
    EXPECT_EQ(SentInt(m, 8), 5);
    g_InterfaceManager.m_Inventory[1].slots[4] = CItemSlot{};
    EXPECT_TRUE(TakeObservedCalls().empty());
}

TEST_F(HorseListTest, ANewListIsEmptyWithAFreePreview) {
    // A separate list is built because the fixture has already written to the global one; this
    // shows what the constructor alone leaves.
    auto list = std::make_unique<CHorseList>();
    EXPECT_EQ(list->m_nShownPage, -1);
    EXPECT_EQ(list->m_nCurrent, -1);
    EXPECT_EQ(list->m_byCount, 0);
    for (const HorseInfo& h : list->m_Horse) {
        EXPECT_EQ(h.state, 255);
        EXPECT_EQ(h.ownerId, 0u);
        EXPECT_EQ(h.gear[3].m_Item.nPosition, CItemSlot::kNoSlot);
    }
    EXPECT_EQ(list->m_Preview.m_bActive, 0);
    EXPECT_EQ(list->m_Preview.m_nTableIndex, -1);
    EXPECT_EQ(list->m_Preview.m_LinkInfo.lkIdx, -1);
    // The preview's owned records go with the list (the leak check sees them).
    list->m_Preview.CreatePcState();
    list->m_Preview.CreateUniteEffect();
    list.reset();
}

// Each of the first four cases misses one condition and meets the rest; the last meets those four
// and is stopped by the missing pose.
TEST_F(HorseListTest, TheRiderHorseDrawNeedsAModel2RiderOnAnActiveHorse) {
    constexpr int kRider = 5, kHorse = 7;
    struct Case {
        const char* what;
        int model, link, slot;
        uint8_t active;
    } cases[] = {
        {"model 0", 0, 1, kHorse, 1},
        {"not linked", 2, 0, kHorse, 1},
        {"no horse slot", 2, 1, -1, 1},
        {"the horse not in use", 2, 1, kHorse, 0},
        {"a horse without a pose", 2, 1, kHorse, 1},
    };
    CCharacter& rider = g_Pc.m_PcCharacter[kRider];
    CCharacter& horse = g_Map.m_NpcTable[kHorse];
    for (const Case& c : cases) {
        g_Pc.m_PcTable[kRider].nIndex = c.model;
        rider.m_nTableIndex = kRider;
        rider.m_LinkInfo.link = static_cast<uint8_t>(c.link);
        rider.m_LinkInfo.lkIdx = c.slot;
        horse.m_bPC = 0;
        horse.m_nTableIndex = kHorse;
        horse.m_bActive = c.active;
        EXPECT_FALSE(g_HorseList.DrawRiderHorse(rider)) << c.what;
    }
    // Rider and horse are slots of global tables, so they are emptied for the tests that follow.
    rider.Destroy();
    rider.m_LinkInfo.Clear();
    horse.Destroy();
    g_Pc.m_PcTable[kRider].nIndex = 0;
}

} // namespace
