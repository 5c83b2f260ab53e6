// The character list through the dispatcher and the select and creation
// screens of the player manager. The characters' world matrices show the
// spots and angles; the placeholders' calls show the other steps.
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/GameRules.h"
#include "e2e/ChildProcess.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/SampleFolder.h"
#include "platform/NullDevice.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// Resets the entry before filling it, so a field such as look goes back to its default and has to
// be set after this call. The owner id ties the horse to the character record that carries the
// same id.
void SetHorse(int nEntry, int32_t nOwner, uint8_t byState) {
    g_HorseList.m_Horse[nEntry] = HorseInfo{};
    g_HorseList.m_Horse[nEntry].ownerId = static_cast<uint32_t>(nOwner);
    g_HorseList.m_Horse[nEntry].state = byState;
}

// Fields not named here start at zero. The name is cut to the size of szName, and an id of 100
// gives "pc100".
CharacterRecord Record(int32_t id, uint8_t job, uint8_t gender, uint32_t style = 0) {
    CharacterRecord r = {};
    r.nUnique = id;
    std::snprintf(r.szName, sizeof(r.szName), "pc%d", id);
    r.byJob = job;
    r.byGender = gender;
    r.dwAppearance = style;
    return r;
}

// Builds a 130-byte message that carries one record: the list's total at offset 8 and the record
// from offset 16. The first 8 bytes stay as PatternMessage made them and the gap at 12 to 15 is
// zero. The record has to fit in the 114 bytes after offset 16.
Bytes CharacterInfo(int total, const CharacterRecord& record) {
    Bytes m = PatternMessage(130);
    std::fill(m.begin() + 8, m.end(), 0);
    std::memcpy(m.data() + 8, &total, 4);
    std::memcpy(m.data() + 16, &record, sizeof(record));
    return m;
}

// The horse NPCs in the map's table.
int HorseNpcs() {
    int n = 0;
    for (const NpcInfo& info : g_Map.m_NpcInfo)
        n += info.race == -3;
    return n;
}

// Writes an expected place in the text form that SpotOf produces, so a test compares whole
// strings. The numbers must have SpotOf's digits: two decimals for the place, five for the
// heading.
std::string Spot(int index, const char* xyz, const char* angle) {
    return std::to_string(index) + "," + xyz + "," + angle;
}

// Where a character stands (table index, x, height, z, heading), its cell
// taken from the position.
std::string SpotOf(const CCharacter& c) {
    const plat::Matrix4& m = c.m_matWorld;
    // A cell is 8 units wide and the division is cut to a whole number: x 2075 gives 259.375 and
    // so cell 259, z 1908 gives 238.5 and so cell 238. A mismatch is reported from here, but the
    // text is still returned to the caller.
    EXPECT_EQ(c.m_Pos.cell[0].cellX, static_cast<int>(m.m[3][0] / 8.0f));
    EXPECT_EQ(c.m_Pos.cell[0].cellZ, static_cast<int>(m.m[3][2] / 8.0f));
    char text[96];
    // The heading comes back out of the rotation part of the matrix. Adding 0.0f turns a negative
    // zero into a plain one, which would otherwise print as "-0.00000" and fail the comparison
    // with "0.00000".
    std::snprintf(text, sizeof(text), "%d,%.2f,%.2f,%.2f,%.5f", c.m_nTableIndex, m.m[3][0], m.m[3][1],
                  m.m[3][2], std::atan2(-m.m[0][2], m.m[0][0]) + 0.0f);
    return text;
}

Calls SelectSpots() {
    Calls out;
    for (const CCharacter& c : g_Pc.m_SelectCharacter)
        out.push_back(SpotOf(c));
    return out;
}

// A select or preview character set up for its body model and standing.
::testing::AssertionResult IsSetUp(const CCharacter& c, int nModel) {
    // The motion must be 0, the standing one. A failed check returns the values found, so the test
    // that asked prints them with its own message.
    if (c.m_bActive != 1 || c.m_pPcState == nullptr || c.m_nModelIndex != nModel || c.m_nMotion != 0)
        return ::testing::AssertionFailure() << "active " << int{c.m_bActive} << ", model " << c.m_nModelIndex
                                             << ", motion " << c.m_nMotion;
    return ::testing::AssertionSuccess();
}

// Compares the raw bytes of the stored record with the one sent, so a change in any field shows,
// not just in the id.
bool RecordIs(int slot, const CharacterRecord& r) {
    return std::memcmp(g_Session.m_CharInfo[slot], &r, sizeof(r)) == 0;
}

// Works on the global app state, so it keeps the mode and resolution index found at the start and
// puts them back at the end. The tests change both freely in between.
class SelectCharactersTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        m_nSavedResolution = g_App.m_nResolutionIndex;
        g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
        // The expected spots depend on this index. The literals around x 2075 and height 91 hold
        // for index 2; index 8 shifts them.
        g_App.m_nResolutionIndex = 2;
    }
    void TearDown() override {
        g_App.m_nGameMode = m_nSavedMode;
        g_App.m_nResolutionIndex = m_nSavedResolution;
        SessionTest::TearDown();
    }
    // Three records of the given class and body, ids 100, 101, 102.
    void ReceiveThree(uint8_t job, uint8_t gender) {
        // Each message carries one record but the full total of 3, so the list is complete only
        // after the third. The records are kept in m_Records for later comparison with what the
        // session stored.
        for (int i = 0; i < 3; ++i) {
            m_Records[i] = Record(100 + i, job, gender);
            Dispatch(CharacterInfo(3, m_Records[i]));
        }
    }

    CharacterRecord m_Records[3] = {};
    int m_nSavedMode = 0;
    int m_nSavedResolution = 0;
};

TEST_F(SelectCharactersTest, TheListThroughTheDispatcher) {
    // No characters: nothing is built, the screen advances.
    g_InterfaceManager.m_nScreenMode = 1;
    // With a total of 0 the record in the message is not used, and the list counts as finished at
    // once: the screen mode goes from 1 to 2.
    Dispatch(CharacterInfo(0, Record(0, 0, 0)));
    EXPECT_EQ(g_Session.m_nCharCount, 0);
    EXPECT_EQ(g_InterfaceManager.m_nScreenMode, 2);
    TakeObservedCalls();
    EXPECT_EQ(g_Pc.FirstFreeSelectSlot(), 0);

    // Three characters, one of each creatable class: one slot each, in order.
    const CharacterRecord sent[3] = {Record(7, 0, 1, 0x0421), Record(8, 4, 0, 0x7FFF), Record(9, 30, 1, 0)};
    for (const CharacterRecord& r : sent)
        Dispatch(CharacterInfo(3, r));
    EXPECT_EQ(g_Session.m_nCharCount, 3);
    // The body model follows from job and gender together: job 0 with gender 1 gives 1, job 4 with
    // gender 0 gives 2, job 30 with gender 1 gives 4. The other tests add job 0 with gender 0 as 0
    // and job 30 with gender 0 as 3.
    const int bodies[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(RecordIs(i, sent[i])) << i;
        EXPECT_EQ(g_Pc.m_SelectSlotUsed[i], 1);
        EXPECT_EQ(g_Pc.m_SelectBodyModel[i], bodies[i]);
        EXPECT_EQ(g_Pc.m_SelectCharacter[i].m_nTableIndex, i);
        EXPECT_EQ(g_Pc.m_SelectCharacter[i].GetModelIndex(), bodies[i]);
        EXPECT_TRUE(IsSetUp(g_Pc.m_SelectCharacter[i], bodies[i])) << i;
    }
    TakeObservedCalls();
    // The three stand 18 units apart in x, and the outer two are turned by 15 degrees either way:
    // 15 * 0.01745 = 0.26175.
    EXPECT_EQ(SelectSpots(), (Calls{Spot(0, "2075.00,91.00,1908.00", "-0.26175"),
                                    Spot(1, "2093.00,91.00,1908.00", "0.00000"),
                                    Spot(2, "2111.00,91.00,1908.00", "0.26175")}));
    EXPECT_TRUE(TakeSent().empty()) << "no item repeats"; // the check after the last record

    // A fourth is ignored.
    Dispatch(CharacterInfo(4, Record(10, 0, 0)));
    // The count stays at 3 although this message gives a total of 4, because three slots are the
    // limit whatever the total says.
    EXPECT_EQ(g_Session.m_nCharCount, 3);
    EXPECT_TRUE(RecordIs(2, sent[2]));
    EXPECT_TRUE(TakeObservedCalls().empty());
}

TEST_F(SelectCharactersTest, SpotsByBodyScreenAndHorse) {
    struct Case {
        int screen;
        uint8_t job; // 0: body model 0, 30: body model 3
        bool horse;
        Calls spots;
    };
    // A horse moves the spots only for body model 3; model 0 keeps the plain ones with or without
    // it. Index 8 takes 1.5 off x and 3 off the height in both layouts, but adds 29 to z only in
    // the mounted one: 1916 becomes 1945, while 1908 stays.
    const Case cases[] = {
        {2,
         0,
         false,
         {Spot(0, "2075.00,91.00,1908.00", "-0.26175"), Spot(1, "2093.00,91.00,1908.00", "0.00000"),
          Spot(2, "2111.00,91.00,1908.00", "0.26175")}},
        {2,
         0,
         true,
         {Spot(0, "2075.00,91.00,1908.00", "-0.26175"), Spot(1, "2093.00,91.00,1908.00", "0.00000"),
          Spot(2, "2111.00,91.00,1908.00", "0.26175")}},
        {2,
         30,
         false,
         {Spot(0, "2075.00,91.00,1908.00", "-0.26175"), Spot(1, "2093.00,91.00,1908.00", "0.00000"),
          Spot(2, "2111.00,91.00,1908.00", "0.26175")}},
        {2,
         30,
         true,
         {Spot(0, "2072.00,90.00,1916.00", "-0.26175"), Spot(1, "2092.60,90.00,1917.00", "0.00000"),
          Spot(2, "2113.30,90.00,1918.00", "0.26175")}},
        // Screen 8: m9 -1.5, m10 -3, m11 29; the plain spot keeps z 1908.
        {8,
         0,
         true,
         {Spot(0, "2073.50,88.00,1908.00", "-0.26175"), Spot(1, "2091.50,88.00,1908.00", "0.00000"),
          Spot(2, "2109.50,88.00,1908.00", "0.26175")}},
        {8,
         30,
         false,
         {Spot(0, "2073.50,88.00,1908.00", "-0.26175"), Spot(1, "2091.50,88.00,1908.00", "0.00000"),
          Spot(2, "2109.50,88.00,1908.00", "0.26175")}},
        {8,
         30,
         true,
         {Spot(0, "2070.50,87.00,1945.00", "-0.26175"), Spot(1, "2091.10,87.00,1946.00", "0.00000"),
          Spot(2, "2111.80,87.00,1947.00", "0.26175")}},
    };
    for (const Case& c : cases) {
        ResetSession();
        g_App.m_nResolutionIndex = c.screen;
        // The horses must be in the list before the records arrive, because the horse is looked up
        // while a character is built. Entries 4 to 6 differ from slots 0 to 2, so a lookup by slot
        // instead of by owner id would fail here.
        for (int i = 0; c.horse && i < 3; ++i)
            SetHorse(4 + i, 100 + i, 0);
        ReceiveThree(c.job, 0);
        const Calls calls = TakeObservedCalls();
        const std::string what =
            std::to_string(c.screen) + " job " + std::to_string(c.job) + (c.horse ? " horse" : "");
        EXPECT_EQ(SelectSpots(), c.spots) << what;
        // With a horse the horse NPC takes the same matrix as its rider.
        for (const CCharacter& rider : g_Pc.m_SelectCharacter) {
            EXPECT_EQ(rider.m_LinkInfo.link, c.horse ? 1 : 0) << what;
            if (c.horse) {
                // These two stop the test before the link index is used to read the NPC table.
                ASSERT_GE(rider.m_LinkInfo.lkIdx, 0) << what;
                ASSERT_LT(rider.m_LinkInfo.lkIdx, CMapBase::kNpcSlots) << what;
                const std::string horse = SpotOf(g_Map.m_NpcTable[rider.m_LinkInfo.lkIdx]);
                const std::string own = SpotOf(rider);
                // Cuts both texts at the first comma, since the table index in front differs
                // between horse and rider while place and heading must match.
                EXPECT_EQ(horse.substr(horse.find(',')), own.substr(own.find(','))) << what;
            }
        }
        EXPECT_EQ(HorseNpcs(), c.horse ? 3 : 0) << what;
    }
}

// Shows which horse states put a horse under a select character, and how the rider's class changes
// the horse that is made.
TEST_F(SelectCharactersTest, HorsesAndTheirGate) {
    struct Case {
        uint8_t job;
        uint8_t state;
        bool horse; // a horse NPC is made
        bool unite; // body model 2 rides united
    };
    // States 0 and 1 give a horse; 2, 5 and 25 give none.
    const Case cases[] = {
        {0, 0, true, false},    {0, 1, true, false},  {0, 2, false, false},
        {30, 25, false, false}, {0, 5, false, false}, {4, 0, true, true},
    };
    for (const Case& c : cases) {
        ResetSession();
        SetHorse(3, 100, c.state);
        // This horse belongs to id 101, which is not sent in this test. It must add no NPC, so the
        // counts below stay at 1 or 0.
        SetHorse(7, 101, 0);
        m_Records[0] = Record(100, c.job, 0);
        // Only one record of the announced three is sent, so the list is still open and slot 0
        // alone is filled.
        Dispatch(CharacterInfo(3, m_Records[0]));
        const Calls calls = TakeObservedCalls();
        const CharLinkInfo& link = g_Pc.m_SelectCharacter[0].m_LinkInfo;
        const std::string what = "job " + std::to_string(c.job) + " state " + std::to_string(c.state);
        if (!c.horse) {
            EXPECT_EQ(HorseNpcs(), 0) << what;
            EXPECT_EQ(link.link, 0) << what;
            continue;
        }
        EXPECT_EQ(HorseNpcs(), 1) << what;
        // Has to hold before lkIdx is used as an index in the lines below.
        ASSERT_EQ(link.link, 1) << what;
        const NpcInfo& npc = g_Map.m_NpcInfo[link.lkIdx];
        EXPECT_EQ(npc.idx, c.job == 4 ? 182 : 6) << "the rider's class chooses the ridden horse code";
        EXPECT_EQ(g_Map.m_NpcTable[link.lkIdx].m_bInView, 1) << "shown at once outside the world";
        EXPECT_EQ(npc.race, -3);
        EXPECT_EQ(npc.uniq, 0);
        EXPECT_EQ(npc.equipItem0, 3);
        EXPECT_EQ(g_Pc.m_SelectCharacter[0].m_nMotion, 0);
        // For the united rider the cell is one packed number, 240 * 512 + 259 = 123139. The
        // ordinary rider's horse keeps 0.
        EXPECT_EQ(npc.cell, c.unite ? 240 * 512 + 259 : 0) << what;
        // A united rider hovers as the small companion.
        EXPECT_EQ(g_Pc.m_SelectCharacter[0].m_vScale[0] == 0.5f, c.unite) << what;
    }
}

TEST_F(SelectCharactersTest, ClearingOneSlotOrAll) {
    for (int i = 0; i < 3; ++i)
        SetHorse(i, 100 + i, 0);
    ReceiveThree(0, 0);
    // The link indices are taken before anything is cleared, so the same NPC entries can be looked
    // at afterwards.
    int horse[3];
    for (int i = 0; i < 3; ++i)
        horse[i] = g_Pc.m_SelectCharacter[i].m_LinkInfo.lkIdx;
    TakeObservedCalls();

    // 0: the slot marked for deletion goes with its horse and its record.
    g_InterfaceManager.m_nDeleteSlot = 1;
    // With argument 0 the slot to clear is read from m_nDeleteSlot, which must be set first. The
    // call sets it back to -1, so a second call finds nothing marked.
    g_Pc.ClearSelectCharacters(0);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(g_Pc.m_SelectCharacter[1].m_bActive, 0);
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[1], 0);
    EXPECT_EQ(g_Map.m_NpcInfo[horse[1]].idx, -1);
    EXPECT_EQ(g_Map.m_NpcInfo[horse[1]].uniq, -1);
    EXPECT_EQ(g_Map.m_NpcInfo[horse[1]].race, -1);
    EXPECT_EQ(g_InterfaceManager.m_nDeleteSlot, -1);
    EXPECT_EQ(g_Session.m_CharInfo[1][0], 0);
    EXPECT_TRUE(RecordIs(0, m_Records[0]));
    EXPECT_TRUE(RecordIs(2, m_Records[2]));
    EXPECT_EQ(g_Session.m_nCharCount, 3) << "the dispatcher lowers the count";
    // The neighbours keep their slots and horses: clearing the middle one moves nothing up.
    for (int i : {0, 2}) {
        EXPECT_EQ(g_Pc.m_SelectSlotUsed[i], 1);
        EXPECT_EQ(g_Map.m_NpcInfo[horse[i]].race, -3);
    }

    // Without a marked slot nothing goes.
    g_Pc.ClearSelectCharacters(0);
    EXPECT_TRUE(TakeObservedCalls().empty());

    // 1: all of them; the count is 0, the records stay.
    g_Pc.ClearSelectCharacters(1);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(g_Pc.m_SelectCharacter[0].m_bActive, 0);
    EXPECT_EQ(g_Pc.m_SelectCharacter[2].m_bActive, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_Pc.m_SelectSlotUsed[i], 0);
        EXPECT_EQ(g_Map.m_NpcInfo[horse[i]].idx, -1);
    }
    // The zero count alone makes the list empty. Record 2 can still be read after this, so
    // leftover bytes in the session don't mean that a character exists.
    EXPECT_EQ(g_Session.m_nCharCount, 0);
    EXPECT_TRUE(RecordIs(2, m_Records[2]));
}

TEST_F(SelectCharactersTest, DeletionInTheMiddleThenANewRecord) {
    ReceiveThree(0, 0);
    // The slot must be marked before the answer arrives, because the answer itself names none: its
    // body holds just the code at offset 8.
    g_InterfaceManager.m_nDeleteSlot = 0;
    Bytes error = PatternMessage(128);
    std::fill(error.begin() + 8, error.end(), 0);
    const int32_t code = 141;
    std::memcpy(error.data() + 8, &code, 4);
    Dispatch(error);
    EXPECT_EQ(g_Session.m_nCharCount, 2);
    EXPECT_EQ(g_Pc.m_SelectSlotUsed[0], 0);
    TakeObservedCalls();

    const CharacterRecord fresh = Record(200, 30, 1, 0x1234);
    // The new record goes to slot 0, the first free one, and not to index 2 as the count would
    // suggest. Stored by count it would overwrite the record of id 102.
    Dispatch(CharacterInfo(3, fresh));
    EXPECT_EQ(g_Session.m_nCharCount, 3);
    EXPECT_TRUE(RecordIs(0, fresh));
    EXPECT_TRUE(RecordIs(1, m_Records[1]));
    EXPECT_TRUE(RecordIs(2, m_Records[2]));
    EXPECT_EQ(g_Pc.m_SelectBodyModel[0], 4);
    EXPECT_EQ(g_Pc.m_SelectBodyModel[1], 0);
    TakeObservedCalls();
    EXPECT_TRUE(IsSetUp(g_Pc.m_SelectCharacter[0], 4));
    EXPECT_EQ(SpotOf(g_Pc.m_SelectCharacter[0]), Spot(0, "2075.00,91.00,1908.00", "-0.26175"));

    // A deletion answer with no slot marked frees nothing: the next record
    // finds no free slot and overwrites nothing.
    Dispatch(error);
    // The count drops from 3 to 2 even though no slot was freed, so count and used slots now
    // disagree. The next record passes the limit of three but finds all slots taken, and the count
    // stays at 2.
    EXPECT_EQ(g_Session.m_nCharCount, 2);
    Dispatch(CharacterInfo(3, Record(300, 0, 0)));
    EXPECT_EQ(g_Session.m_nCharCount, 2);
    EXPECT_TRUE(RecordIs(0, fresh));
    EXPECT_TRUE(RecordIs(1, m_Records[1]));
    EXPECT_TRUE(RecordIs(2, m_Records[2]));

    // The count never goes below 0.
    g_Session.m_nCharCount = 0;
    Dispatch(error);
    EXPECT_EQ(g_Session.m_nCharCount, 0);
}

TEST_F(SelectCharactersTest, AListSentAgainIsBuiltAnew) {
    // After a new character the client counts from 0 and the server sends
    // the whole list again.
    ReceiveThree(0, 0);
    // Only the count is reset; the three slots are still marked used. The first record that
    // arrives at count 0 must therefore release them, or the new list would find no free slot.
    g_Session.m_nCharCount = 0;
    TakeObservedCalls();
    const CharacterRecord again[3] = {Record(500, 30, 0), Record(501, 4, 0), Record(502, 0, 1)};
    for (const CharacterRecord& r : again)
        Dispatch(CharacterInfo(3, r));
    EXPECT_EQ(g_Session.m_nCharCount, 3);
    // The new list mixes other jobs and genders than the first, whose bodies were all 0, so a slot
    // left over from the old list shows up as a wrong model.
    const int bodies[3] = {3, 2, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(RecordIs(i, again[i])) << i;
        EXPECT_EQ(g_Pc.m_SelectBodyModel[i], bodies[i]) << i;
        EXPECT_TRUE(IsSetUp(g_Pc.m_SelectCharacter[i], bodies[i])) << i;
    }
    TakeObservedCalls();
}

// The word holds three fields of five bits: face in bits 0 to 4, hair in 5 to 9, colour in 10 to
// 14. The last case has 3 << 10 | 5 << 5 | 2 = 3072 + 160 + 2 = 3234 in its low bits and reads
// back as 2, 5 and 3.
TEST_F(SelectCharactersTest, StyleWordBitFields) {
    struct Case {
        uint32_t word;
        int face, hair, colour;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {0x1F, 31, 0, 0},
        {0x3E0, 0, 31, 0},
        {0x7C00, 0, 0, 31},
        {0xFFFF8000u | (3 << 10) | (5 << 5) | 2, 2, 5, 3}, // bits 15 and up are not read
    };
    // Gives the own character id 55 and the player in table entry 9 id 66, so that world mode can
    // find each of them by id.
    g_Pc.m_MyEntry.nUnique = 55;
    g_Pc.m_PcTable[9].nUnique = 66;
    // Body model 0 for all three targets, since the expected meshes below are looked up for model
    // 0.
    g_Pc.m_MyEntry.nIndex = g_Pc.m_PcTable[9].nIndex = g_Pc.m_SelectBodyModel[2] = 0;
    g_Pc.m_MyCharacter.m_nTableIndex = 256;
    g_Pc.m_SelectCharacter[2].m_nTableIndex = 2;
    // The looks a character shows: face and hair meshes and the hair colour
    // (-1 and black where a value was refused).
    struct Looks {
        int face, hair;
        float red;
        bool operator==(const Looks&) const = default;
    };
    // Reads the looks and then wipes them, so each check sees just what the call before it set. A
    // value that is refused shows as the wiped -1 or black instead of the previous case's result.
    const auto looks = [](CCharacter& c) {
        const Looks l{c.m_nPartItem[3], c.m_nPartItem[4], c.m_PartMtrl[4].diffuse.r};
        c.m_nPartItem[3] = c.m_nPartItem[4] = -1;
        c.m_PartMtrl[4] = {};
        return l;
    };
    // Colours from 10 up are refused and leave black: 0x7C00 asks for colour 31 and gives red 0.
    // Of the colour only the red part is compared.
    const auto expect = [](const Case& c) {
        return Looks{g_GameRules.GetFaceStyleMesh(0, c.face), g_GameRules.GetHairStyleMesh(0, c.hair),
                     c.colour < 10 ? g_GameRules.GetPartColour(c.colour).r : 0.0f};
    };
    CCharacter& slot = g_Pc.m_SelectCharacter[2];
    CCharacter& own = g_Pc.m_MyCharacter;
    CCharacter& other = g_Pc.m_PcCharacter[9];
    for (CCharacter* c : {&slot, &own, &other})
        looks(*c);
    for (const Case& c : cases) {
        g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
        // The second argument changes its meaning with the game mode: on the select screen it is a
        // slot from 0 to 2, in the world it is a character's unique id.
        g_Pc.ApplyStyleWord(c.word, 2);
        EXPECT_EQ(looks(slot), expect(c)) << c.word;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Pc.ApplyStyleWord(c.word, 55);
        EXPECT_EQ(looks(own), expect(c)) << c.word;
        g_Pc.ApplyStyleWord(c.word, 66);
        EXPECT_EQ(looks(other), expect(c)) << c.word;
    }
    // Nobody: an absent id, a slot outside 0..2.
    g_Pc.ApplyStyleWord(1, 77);
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    g_Pc.ApplyStyleWord(1, 3);
    g_Pc.ApplyStyleWord(1, -1);
    for (CCharacter* c : {&slot, &own, &other})
        EXPECT_EQ(looks(*c), (Looks{-1, -1, 0.0f}));

    // SetPcAppearance: low bytes; a table player's hair is refused under a helmet (flag 1).
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_PcTable[9].nPartItem[0] = 0x1000;
    // The arguments are colour, hair, face and the id. Only their low bytes count: 0x104 gives
    // colour 4, 0x205 hair 5 and 0x302 face 2. The refused hair does not stop the face and colour
    // from being applied.
    g_Pc.SetPcAppearance(0x104, 0x205, 0x302, 66);
    EXPECT_EQ(looks(other), (Looks{g_GameRules.GetFaceStyleMesh(0, 2), -1, g_GameRules.GetPartColour(4).r}));
    g_Pc.m_PcTable[9].nPartItem[0] = 0;
    g_Pc.SetPcAppearance(0x104, 0x205, 0x302, 66);
    EXPECT_EQ(looks(other).hair, g_GameRules.GetHairStyleMesh(0, 5));
    // Takes the ids 55 and 66 away again, so a later lookup does not find these entries.
    g_Pc.m_PcTable[9].nUnique = -1;
    g_Pc.m_MyEntry.nUnique = -1;
}

TEST_F(SelectCharactersTest, PreviewHidesAndBringsBackTheSelectCharacters) {
    ReceiveThree(0, 0);
    TakeObservedCalls();

    g_Pc.SetPreviewCharacter(3);
    EXPECT_EQ(g_Pc.m_nPreviewKind, 3);
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_TRUE(IsSetUp(g_Pc.m_PreviewCharacter, 3));
    EXPECT_EQ(SpotOf(g_Pc.m_PreviewCharacter), "256,2085.50,93.50,1893.00,-0.26175");
    // Dressed in the kind's first styles.
    EXPECT_EQ(g_Pc.m_PreviewCharacter.m_nPartItem[3], g_GameRules.GetFaceStyleMesh(3, 0));
    EXPECT_EQ(g_Pc.m_PreviewCharacter.m_nPartItem[4], g_GameRules.GetHairStyleMesh(3, 0));
    EXPECT_EQ(g_Pc.m_PreviewCharacter.GetModelIndex(), 3);
    g_Pc.SetPreviewCharacter(3); // the same kind: nothing
    EXPECT_TRUE(TakeObservedCalls().empty());

    // While the preview shows, only it is drawn.
    plat::NullDevice device{plat::GfxCreateParams{}};
    // The global pointer refers to a local device from here on and must be put back before the
    // test returns. The checks in between are of the kind that carries on after a failure, so the
    // line that restores it is reached.
    plat::GfxDevice* const savedDevice = g_pDevice;
    g_pDevice = &device;
    // The counter runs on across calls, so a draw is measured as the difference from the value
    // kept here.
    uint32_t drawn = CCharacter::s_nDrawnCount;
    g_Pc.RenderSelectCharacters();
    g_Pc.RenderPreviewCharacter();
    EXPECT_TRUE(TakeObservedCalls().empty());
    EXPECT_EQ(CCharacter::s_nDrawnCount - drawn, 1u);
    EXPECT_EQ(g_Pc.m_PreviewCharacter.m_bDrawn, 1);

    g_Pc.TurnPreviewCharacter(90);
    EXPECT_TRUE(TakeObservedCalls().empty());
    // The angle is set, not added: 90 * 0.01745 = 1.57050, where adding to the old -0.26175 would
    // give 1.30875.
    EXPECT_EQ(SpotOf(g_Pc.m_PreviewCharacter), "256,2085.50,93.50,1893.00,1.57050");

    // -1: the preview is hidden but kept; the select characters come back.
    g_Pc.SetPreviewCharacter(-1);
    EXPECT_EQ(g_Pc.m_nPreviewKind, -1);
    EXPECT_EQ(g_Pc.m_PreviewCharacter.m_bActive, 1);
    EXPECT_EQ(g_Pc.m_PreviewCharacter.m_nModelIndex, 3);
    // For the preview this call follows m_nPreviewKind, now -1, while m_nModelIndex still holds
    // the model 3 that was built.
    EXPECT_EQ(g_Pc.m_PreviewCharacter.GetModelIndex(), -1); // the preview's kind
    const std::string turned = SpotOf(g_Pc.m_PreviewCharacter);
    g_Pc.TurnPreviewCharacter(10);
    // A hidden preview does not turn; it keeps the heading it had.
    EXPECT_EQ(SpotOf(g_Pc.m_PreviewCharacter), turned);
    drawn = CCharacter::s_nDrawnCount;
    g_Pc.RenderPreviewCharacter();
    g_Pc.RenderSelectCharacters();
    // Collected while the test's device is still set, but checked only after the global pointer is
    // back.
    Calls calls = TakeObservedCalls();
    EXPECT_EQ(CCharacter::s_nDrawnCount - drawn, 3u);
    for (const CCharacter& c : g_Pc.m_SelectCharacter)
        EXPECT_EQ(c.m_bDrawn, 1);
    g_pDevice = savedDevice;
    EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);

    // Outside the select screen nothing of it runs.
    g_App.m_nGameMode = CClientApp::kModeLogin;
    g_Pc.SetPreviewCharacter(1);
    g_Pc.RenderSelectCharacters();
    // The request for kind 1 is dropped in this mode, so the kind stays at -1 from before.
    EXPECT_EQ(g_Pc.m_nPreviewKind, -1);
    EXPECT_TRUE(TakeObservedCalls().empty());
}

// The bones that the last pose of a character computed.
int PosedBones(const CCharacter& c) {
    int n = 0;
    for (uint8_t done : c.m_bBoneDone)
        n += done != 0;
    return n;
}

TEST_F(SelectCharactersTest, TheHorsesTakeTheirPoseStepWithTheirRiders) {
    // The sample's tables: the ridden horse kinds have their model with its
    // meshes and motions, and every body that a look puts on them.
    e2e::TempFolder dir{"verholt-select-horses"};
    // Stands before the guard below is made, so when the sample cannot be opened the test ends
    // with the globals still untouched.
    ASSERT_TRUE(fixtures::OpenSampleFolder(dir.path / "sample"));
    plat::NullDevice device{plat::GfxCreateParams{}};
    // The characters, the device and the tables as the other tests find them.
    struct Restore {
        plat::GfxDevice* saved = g_pDevice;
        ~Restore() {
            g_Pc.ClearSelectCharacters(1);
            g_pDevice = saved;
            CCharacter::ReleaseSharedPartBuffers();
            // Destroying and constructing the global in place drops the loaded tables and leaves a
            // fresh object, which must exist because the program destroys it at exit.
            std::destroy_at(&g_Player_Manager);
            std::construct_at(&g_Player_Manager);
        }
    } restore;
    // The player meshes keep their vertices only when a device takes their buffers.
    g_pDevice = &device;
    g_Player_Manager.Create("");

    struct Case {
        // Packs grade and colour in one byte: 1 << 5 | 2 = 34 is grade 1 above the low five bits
        // and colour 2 in them.
        uint8_t look;
        const char* what;
    };
    // Look 0 gives the unnamed kind-295 horse its own body (item 243); the
    // sample account hero's horse Dun has grade 1 and colour 2.
    const Case cases[] = {{0, "plain look"}, {1 << 5 | 2, "grade 1, colour 2"}};
    for (const Case& c : cases) {
        g_Pc.ClearSelectCharacters(1);
        ResetSession();
        for (int i = 0; i < 3; ++i) {
            SetHorse(i, 100 + i, 0);
            // Set after SetHorse, which resets the entry, and before the records are sent, since
            // the horses are made as those arrive.
            g_HorseList.m_Horse[i].look = c.look;
        }
        m_Records[0] = Record(100, 0, 0);  // ridden horse kind 6
        m_Records[1] = Record(101, 4, 0);  // kind 182
        m_Records[2] = Record(102, 30, 1); // kind 295
        for (const CharacterRecord& r : m_Records)
            Dispatch(CharacterInfo(3, r));
        TakeObservedCalls();
        ASSERT_EQ(HorseNpcs(), 3) << c.what;
        constexpr int kKinds[3] = {6, 182, 295};
        int horses[3];
        for (int i = 0; i < 3; ++i) {
            horses[i] = g_Pc.m_SelectCharacter[i].m_LinkInfo.lkIdx;
            ASSERT_GE(horses[i], 0) << c.what;
            ASSERT_LT(horses[i], CMapBase::kNpcSlots) << c.what;
            EXPECT_EQ(g_Map.m_NpcInfo[horses[i]].idx, kKinds[i]) << c.what;
            EXPECT_NE(g_Player_Manager.GetNpcModelInfo(g_Map.m_NpcTable[horses[i]].GetModelIndex()), nullptr)
                << c.what << " " << i;
        }

        g_Pc.RenderSelectCharacters(); // the first call only marks itself
        // Taken after the first call, so the difference covers one full pass: three riders and
        // three horses make 6.
        const uint32_t drawn = CCharacter::s_nDrawnCount;
        g_Pc.RenderSelectCharacters();
        EXPECT_EQ(CCharacter::s_nDrawnCount - drawn, 6u) << c.what << ": the three riders and their horses";
        EXPECT_EQ(HorseNpcs(), 3) << c.what << ": a posed horse stays in the table";
        for (int i = 0; i < 3; ++i) {
            const std::string what = std::string(c.what) + ", kind " + std::to_string(kKinds[i]);
            const CCharacter& rider = g_Pc.m_SelectCharacter[i];
            const CCharacter& horse = g_Map.m_NpcTable[horses[i]];
            EXPECT_EQ(rider.m_LinkInfo.link, 1) << what;
            EXPECT_EQ(rider.m_LinkInfo.lkIdx, horses[i]) << what;
            EXPECT_EQ(horse.m_bActive, 1) << what;
            EXPECT_NE(horse.m_nAniIdx, -1) << what << ": the horse has a motion to pose";
            EXPECT_EQ(horse.m_bDrawn, 1) << what << ": its world transform was set";
            // Its body has a mesh, whose bones the pose computed.
            const int mesh = g_Player_Manager.GetPartMesh(&horse, 0);
            EXPECT_GE(mesh, 0) << what << ": body item " << horse.m_nPartItem[0];
            EXPECT_LT(mesh, Player_Manager::kMeshCount) << what;
            // Repeats the range just checked, because EXPECT carries on after a failure and a bad
            // index would read outside the mesh array.
            if (mesh >= 0 && mesh < Player_Manager::kMeshCount) {
                EXPECT_FALSE(g_Player_Manager.m_Meshes[mesh].m_Vertices.empty()) << what;
            }
            EXPECT_GE(PosedBones(horse), 6) << what << ": body, head and four legs";
            // The rider must be posed in the same pass, so the matrices compared below come from
            // one step for both.
            EXPECT_GT(PosedBones(rider), 0) << what;
            // The horse stands on its rider's spot, facing the same way.
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    EXPECT_FLOAT_EQ(horse.m_matWorld.m[r][k], rider.m_matWorld.m[r][k])
                        << what << " " << r << k;
        }
    }
}

// Item bytes: serial, code, attributes, nibbles, position.
void PutItem(uint8_t* list, int i, int32_t serial, int32_t code, uint8_t a0, uint8_t a1, uint8_t nib,
             uint8_t pos) {
    // An entry is 12 bytes: serial and code of four bytes each, then four single bytes, with the
    // position last at offset 11. Entries are written 12 bytes apart, so i is the place in the
    // list and need not equal the position byte.
    PackedItem p = {serial, code, a0, a1, nib, pos};
    std::memcpy(list + 12 * i, &p, sizeof(p));
}

TEST_F(SelectCharactersTest, MyItemsOfTwoCharactersInTurn) {
    uint8_t inv[145 * 12], eq[10 * 12], second[8 * 12], third[8 * 12];
    const auto clear = [&] {
        std::memset(inv, 0, sizeof(inv));
        std::memset(eq, 0, sizeof(eq));
        std::memset(second, 0, sizeof(second));
        std::memset(third, 0, sizeof(third));
        // An empty entry is zero with 0xFF as its position byte. The same mark is set in each of
        // the four lists, whose lengths are 145, 10, 8 and 8.
        for (int i = 0; i < 145; ++i)
            inv[12 * i + 11] = 0xFF;
        for (int i = 0; i < 10; ++i)
            eq[12 * i + 11] = 0xFF;
        for (int i = 0; i < 8; ++i)
            second[12 * i + 11] = third[12 * i + 11] = 0xFF;
    };
    clear();
    PutItem(eq, 0, 11, 3000, 90, 5, 0x21, 0);
    // List place 0 but position 4: the item must end up in record 0, so the place in the list
    // decides where it goes.
    PutItem(inv, 0, 12, 3001, 80, 0, 0, 4);
    // For this code the last four bytes form one number, lowest byte first: 0x78, 0x56, 0x34, 0x12
    // become 0x12345678. The position byte is part of that value here. Entry 144 is also the last
    // of the list.
    PutItem(inv, 144, 13, kValueItemA, 0x78, 0x56, 0x34, 0x12);
    PutItem(second, 7, 14, 3010, 1, 2, 3, 7);
    PutItem(third, 2, 15, 3020, 1, 2, 3, 2);
    // The four lists end up in different tables: inv in m_MyItem3, eq in m_MyItem0, second in
    // m_MyItem1 and third in m_MyItem2.
    g_Pc.SetMyItems(inv, eq, second, third);
    EXPECT_EQ(g_Pc.m_MyItem0[0].nItemCode, 3000);
    EXPECT_EQ(g_Pc.m_MyItem0[0].nUpgradeLevel, 5);
    EXPECT_EQ(g_Pc.m_MyItem3[0].nSerial, 12);
    EXPECT_EQ(g_Pc.m_MyItem3[144].nNibbleHigh, 0x12345678);
    EXPECT_EQ(g_Pc.m_MyItem1[7].nItemCode, 3010);
    EXPECT_EQ(g_Pc.m_MyItem2[2].nItemCode, 3020);
    EXPECT_EQ(g_Pc.m_MyItem0[1].nPosition, 0) << "an empty entry stays empty";

    // The second character has fewer items: nothing of the first stays.
    clear();
    // Uses entry 1, which the first character left empty, so each entry filled before is now empty
    // in the new lists.
    PutItem(inv, 1, 21, 3000, 9, 0, 0, 1);
    g_Pc.SetMyItems(inv, eq, second, third);
    EXPECT_EQ(g_Pc.m_MyItem3[1].nSerial, 21);
    const ItemRecord empty = {};
    // These are the five records the first character filled, from all four tables. Each must be
    // zero in every byte, including the 0xFF position byte of the empty entry, which is not
    // copied.
    for (const ItemRecord* r : {&g_Pc.m_MyItem0[0], &g_Pc.m_MyItem3[0], &g_Pc.m_MyItem3[144],
                                &g_Pc.m_MyItem1[7], &g_Pc.m_MyItem2[2]})
        EXPECT_EQ(std::memcmp(r, &empty, sizeof(empty)), 0);
}

} // namespace
