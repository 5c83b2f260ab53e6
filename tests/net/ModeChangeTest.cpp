// Mode switches: the own requests by the current action and by each mode's
// rule, and the server's answers (state flags, server options, operator
// mode) for the own character and other players.
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/GameFunctions.h"
#include "effect/EffectManager.h"
#include "fixtures/ObservedCalls.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace modechangetest {

using namespace sessiontest;
using Calls = std::vector<std::string>;

constexpr int kMe = 5200;
constexpr int kOther = 7002;
// One index serves both m_PcTable and m_PcCharacter, so the entry and the character set up there
// belong to the same player.
constexpr int kOtherIndex = 6;
constexpr int kHeldModel = 4100; // an item model the tests give a type

// Builds a message of type 407 with 16 bytes: the type in the first two bytes, low byte first, the
// id at +8 in host order, the mode at +12 and the flag at +13; the rest stays 0. As 407 is 0x197,
// m[0] becomes 0x97 and m[1] becomes 1.
Bytes ModeMsg(int id, int mode, int flag) {
    Bytes m(16, 0);
    m[0] = 407 & 0xFF;
    m[1] = 407 >> 8;
    std::memcpy(m.data() + 8, &id, 4);
    m[12] = static_cast<uint8_t>(mode);
    m[13] = static_cast<uint8_t>(flag);
    return m;
}

// The modes sent since the last look (CM_MODE_CHANGE, the mode byte at +8).
std::vector<int> SentModes() {
    // Messages of other types are taken as well and dropped here, so a test that needs them has to
    // look before it calls this.
    std::vector<int> out;
    for (const Bytes& m : TakeSent())
        if ((m[0] | m[1] << 8) == 407)
            out.push_back(m[8]);
    return out;
}

// The placeholder calls so far that start with the prefix.
Calls Taken(const std::string& prefix) {
    // Calls with another prefix are lost to a later look. A test that wants two prefixes has to
    // filter one taken list itself, as the server option test does.
    Calls out;
    for (const std::string& c : TakeObservedCalls())
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

// Puts the own character and one other player into a known state in the world. The objects are
// globals, so whatever a test changes would reach the next one if SetUp and TearDown did not reset
// it. The pair can also be called inside a test, which the test of the modes' rules does to start
// each case afresh.
class ModeChangeTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        m_dwSavedFrameTime = g_dwFrameTime;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // With a width of 16, the cell number 4 * 16 + 4 = 68 set below is the same place as
        // SetCell(4, 4).
        g_Pc.m_nMapWidth = 16;
        CPcManager::InitPcEntry(g_Pc.m_MyEntry);
        g_Pc.m_MyEntry.nUnique = kMe;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nCell = 4 * 16 + 4;
        g_Pc.m_MyEntry.byLevel = 20;
        g_Pc.m_bOperatorMode = 0;
        g_dwPlayerCombatTime = 0;
        g_HorseList.m_nCurrent = -1;
        CMyCharacter& me = g_Pc.m_MyCharacter;
        me.m_nTableIndex = CCharacter::kOwnIndex;
        me.m_LinkInfo.Clear();
        me.CreatePcState();
        // The cases rely on this to drop the flags and held items of the case before.
        me.m_pPcState->Reset();
        me.ResetActions();
        me.m_Pos.SetCell(4, 4);
        g_Player_Manager.m_ItemModels[kHeldModel].Init();
        g_InterfaceManager.m_bRestModeRefused = 0;
        std::memset(g_InterfaceManager.m_byModeFlag, 0, sizeof(g_InterfaceManager.m_byModeFlag));
        // The whole table is cleared before the one slot is filled; the other way round the new
        // player would be wiped again.
        g_Pc.ClearAllPcs();
        PcTableEntry& e = g_Pc.m_PcTable[kOtherIndex];
        CPcManager::InitPcEntry(e);
        e.nUnique = kOther;
        // Body model 2, which the mode 4 test for other players needs to get its effect.
        e.nIndex = 2;
        CCharacter& chr = g_Pc.m_PcCharacter[kOtherIndex];
        chr.m_bPC = 1;
        chr.m_nTableIndex = kOtherIndex;
        chr.m_bActive = 1;
        chr.m_LinkInfo.Clear();
        chr.CreatePcState();
        chr.m_pPcState->Reset();
        // Calls and messages caused by the setup are dropped, so a test compares with its own
        // alone.
        TakeObservedCalls();
        TakeSent();
    }
    void TearDown() override {
        g_Pc.ClearAllPcs();
        g_Pc.m_MyCharacter.ResetActions();
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        if (g_Pc.m_MyCharacter.m_pPcState != nullptr)
            g_Pc.m_MyCharacter.m_pPcState->Reset();
        g_Pc.m_MyEntry.nUnique = -1;
        // The width and the fields around it go back to fixed values; just the game mode and the
        // frame time are saved and restored.
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_bOperatorMode = 0;
        g_dwPlayerCombatTime = 0;
        g_Player_Manager.m_ItemModels[kHeldModel].Init();
        g_InterfaceManager.m_bRestModeRefused = 0;
        g_App.m_nGameMode = m_nSavedMode;
        StoreFrameTime(m_dwSavedFrameTime);
        SessionTest::TearDown();
    }
    // The own character holds the test's item model in a hand; its type.
    static void Hold(int nHand, int nType) {
        // Hand 0 is the main hand and 1 the off hand. Both share the one model, so a second call
        // with another type also changes the item that the first call put into a hand.
        g_Player_Manager.m_ItemModels[kHeldModel].m_Attr[CItemModel::kAttrType] = static_cast<uint8_t>(nType);
        g_Pc.m_MyCharacter.m_pPcState->held[nHand] = kHeldModel;
    }

    int m_nSavedMode = 0;
    uint32_t m_dwSavedFrameTime = 0;
};

// Each row sets the current action, requests a mode and looks at two results: the mode sent at
// once and the action left in m_NextAction. A sent request leaves code 407 with kind -1, a request
// put off leaves 407 with the mode as its kind, and a dropped one leaves the queue empty. So mode
// 15 is sent during action 0, waits as kind 15 during action 257 and is dropped during action 312.
TEST_F(ModeChangeTest, RequestByTheCurrentAction) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const struct {
        int action, mode;
        std::vector<int> sent;
        int queuedCode, queuedKind; // the queued action afterwards
    } cases[] = {
        {0, 15, {15}, 407, -1}, {5000, 15, {15}, 407, -1}, {5002, 15, {15}, 407, -1},
        {407, 15, {}, 0, 0},    {312, 15, {}, 0, 0},       {257, 2, {}, 407, 2}, // sent at the walk's end
        {257, 15, {}, 407, 15}, {294, 15, {15}, 407, -1},  {294, 1, {}, 407, 1}, // 1 is refused: it waits
        {294, 2, {}, 0, 0},     {3, 3, {3}, 407, -1},      {341, 15, {}, 0, 0},
    };
    for (const auto& c : cases) {
        me.m_Action.Clear();
        // A queued action left by the row before would be taken for this row's result.
        me.m_NextAction.Clear();
        me.m_Action.code = c.action;
        g_Pc.RequestModeChange(c.mode);
        const std::string what = std::to_string(c.action) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(SentModes(), c.sent) << what;
        EXPECT_EQ(me.m_NextAction.code, c.queuedCode) << what;
        if (c.queuedCode != 0) {
            EXPECT_EQ(me.m_NextAction.kind, c.queuedKind) << what;
        }
    }
    // Only in the world.
    me.m_Action.Clear();
    // The first row sent this same mode with no action running, so the empty result now comes from
    // the game mode.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    g_Pc.RequestModeChange(15);
    EXPECT_TRUE(SentModes().empty());
}

// Checks for each mode which state of the character lets a request through. Rows for the same mode
// mostly differ in one point, so a failing row names the condition that broke.
TEST_F(ModeChangeTest, RequestByTheModesRule) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    // Bound once but used in rows that follow further SetUp calls, so it relies on CreatePcState
    // keeping the object it made before.
    CharPcState& state = *me.m_pPcState;
    const struct {
        const char* what;
        int mode;
        std::function<void()> setup;
        bool sent;
    } cases[] = {
        {"1 with a type-3 second item", 1, [] { Hold(1, 3); }, true},
        {"1 with a type-1 second item", 1, [] { Hold(1, 1); }, false},
        {"1 without items", 1, [] {}, false},
        {"1 riding", 1,
         [] {
             Hold(1, 3);
             g_Pc.m_MyEntry.byHorseState = 1;
             g_Pc.m_MyEntry.nHorseMode = 0;
         },
         true /* dismounted below */},
        {"1 on body model 2", 1,
         [] {
             // The same item let the first row through, so the refusal comes from the body model.
             Hold(1, 3);
             g_Pc.m_MyEntry.nIndex = 2;
         },
         false},
        {"2 on foot", 2, [] {}, true},
        {"2 on a horse without an entry", 2, [&] { me.m_LinkInfo.link = 1; }, true},
        {"3 with the flag clear", 3, [] {}, true},
        {"4 with a weapon in the main hand", 4, [] { Hold(0, 0); }, true},
        {"4 with a shield type in the off hand", 4, [] { Hold(1, 1); }, true},
        {"4 without a weapon", 4, [] { Hold(1, 0); }, false},
        {"4 while locked", 4,
         [] {
             // The same item was enough two rows up with no state set, so it is byState 2 that
             // refuses here.
             Hold(0, 0);
             g_Pc.m_MyEntry.byState = 2;
         },
         false},
        {"5", 5, [] {}, true},
        {"5 refused by the interface", 5, [] { g_InterfaceManager.m_bRestModeRefused = 1; }, false},
        {"5 in state 6", 5, [] { g_Pc.m_MyEntry.byState = 6; }, false},
        {"5 in state 19", 5, [] { g_Pc.m_MyEntry.byState = 19; }, false},
        {"5 united, standing", 5,
         [&] {
             g_Pc.m_MyEntry.nIndex = 2;
             me.m_LinkInfo.unite = 1;
         },
         false},
        {"5 united, resting", 5,
         [&] {
             // This row differs from the one above in flags[1] alone: with the rest flag set, the
             // united character may send mode 5 again.
             g_Pc.m_MyEntry.nIndex = 2;
             me.m_LinkInfo.unite = 1;
             state.flags[1] = 1;
         },
         true},
        {"6", 6, [] {}, false},
        {"10", 10, [] {}, false},
        {"14", 14, [] {}, false},
        {"15", 15, [] {}, true},
        {"16", 16, [] {}, false},
    };
    for (const auto& c : cases) {
        // TearDown has to come first. A second SetUp alone would save the test's own game mode as
        // the one to restore at the end.
        TearDown();
        SetUp();
        c.setup();
        g_Pc.RequestModeChange(c.mode);
        // For the riding row nothing may be sent at first although its sent value is true; that
        // value then applies to the second request below.
        const bool riding = g_Pc.m_MyEntry.byHorseState == 1;
        EXPECT_EQ(SentModes(), c.sent && !riding ? std::vector<int>{c.mode} : std::vector<int>{}) << c.what;
        if (riding) {
            // The horse stands beside: mode 1 is allowed again.
            g_Pc.m_MyEntry.nHorseMode = 1;
            // Clears what the first request may have queued, so the second is judged by itself.
            me.m_NextAction.Clear();
            g_Pc.RequestModeChange(c.mode);
            EXPECT_EQ(SentModes(), std::vector<int>{c.mode}) << c.what;
        }
    }
    // A ridden horse of a fast pace keeps its walk (mode 2).
    TearDown();
    SetUp();
    g_HorseList.m_nCurrent = 0;
    // The limit lies between 79 and 80: with the same link and horse entry, pace 80 holds mode 2
    // back and pace 79 lets it go.
    g_HorseList.m_Horse[0].pace = 80;
    me.m_LinkInfo.link = 1;
    g_Pc.RequestModeChange(2);
    EXPECT_TRUE(SentModes().empty());
    g_HorseList.m_Horse[0].pace = 79;
    g_Pc.RequestModeChange(2);
    EXPECT_EQ(SentModes(), std::vector<int>{2});
    // The fixture resets m_nCurrent but not the pace, so the test clears it here.
    g_HorseList.m_Horse[0].pace = 0;
    g_HorseList.m_nCurrent = -1;
}

// While the flag is on, two limits apply: the time since the fight and the level. The request is
// refused after 179999 ms and sent after 180000. With the time long past, levels 30 and 60 are
// refused, while their neighbours 29 and 61 pass.
TEST_F(ModeChangeTest, ModeThreeWaitsAfterAFightAndByLevel) {
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const uint32_t fight = 50'000;
    const struct {
        uint32_t since; // ms since the last fight against a player
        int level;
        bool sent;
    } cases[] = {
        {179'999, 20, false}, {180'000, 20, true},  {400'000, 29, true},
        {400'000, 30, false}, {400'000, 60, false}, {400'000, 61, true},
    };
    for (const auto& c : cases) {
        me.m_pPcState->flags[0] = 1; // the mode-3 flag is on
        g_Pc.m_MyEntry.byLevel = static_cast<uint8_t>(c.level);
        g_dwPlayerCombatTime = fight;
        // The rule measures against the frame time, so no real waiting is needed: the first row
        // stores 50000 + 179999 = 229999.
        StoreFrameTime(fight + c.since);
        me.m_NextAction.Clear();
        TakeObservedCalls();
        g_Pc.RequestModeChange(3);
        const std::string what = std::to_string(c.since) + " ms, level " + std::to_string(c.level);
        EXPECT_EQ(SentModes(), c.sent ? std::vector<int>{3} : std::vector<int>{}) << what;
        // Both limits answer with the same message 166, shown once, and a request that is sent
        // shows none.
        EXPECT_EQ(Taken("CInterfaceManager::ShowSystemMessage"),
                  c.sent ? Calls{} : Calls{"CInterfaceManager::ShowSystemMessage(166)"})
            << what;
    }
}

TEST_F(ModeChangeTest, AnswersSetServerOptionsForTheOwnCharacter) {
    // The literal is converted to code page 949 so that it matches the bytes in the recorded call.
    const std::string on =
        "CInterfaceManager::PostNotice(" + plat::Cp949Literal("대전 모드를 켰습니다.") + ",0)";
    const std::string off =
        "CInterfaceManager::PostNotice(" + plat::Cp949Literal("대전 모드를 껐습니다.") + ",0)";
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int mode, flag;
        int window, control, pressed; // the toggle the option sets (-1 none)
        Calls calls;                  // the messages shown
    } cases[] = {
        {2, 1, 5, 44, 1, {}},
        {2, 0, 5, 44, 0, {}},
        {3, 1, -1, 0, 0, {on}},
        {3, 0, -1, 0, 0, {off}},
        {4, 1, 5, 43, 1, {}},
        {5, 1, 5, 45, 1, {}},
        {5, 0, 5, 45, 0, {}},
        {10, 1, 22, 1, 1, {}}, // the option switches
        {10, 1, 22, 1, 0, {"CInterfaceManager::ShowSystemMessage(125)"}},
        {16, 0, 22, 4, 1, {}},
        {1, 1, -1, 0, 0, {}},
        {15, 0, -1, 0, 0, {}},
    };
    // The rows run in order on one state, with no new SetUp between them. The switches of mode 10
    // and the flags checked after the loop depend on that order.
    for (const auto& c : cases) {
        g_dwPlayerCombatTime = 777;
        // The control starts at the opposite value, so an answer that leaves it alone fails. For
        // mode 2 with flag 1 it is preset to 0 and must become 1.
        if (c.window >= 0)
            ui.m_pInterfaceMenu[c.window].m_Controls[c.control].m_nPressed = 1 - c.pressed;
        Dispatch(ModeMsg(kMe, c.mode, c.flag));
        Calls calls;
        for (const std::string& s : TakeObservedCalls())
            if (s.rfind("CInterfaceManager::ShowSystemMessage", 0) == 0 ||
                s.rfind("CInterfaceManager::PostNotice", 0) == 0)
                calls.push_back(s);
        const std::string what = std::to_string(c.mode) + "/" + std::to_string(c.flag);
        EXPECT_EQ(calls, c.calls) << what;
        if (c.window >= 0) {
            EXPECT_EQ(ui.m_pInterfaceMenu[c.window].m_Controls[c.control].m_nPressed, c.pressed) << what;
        }
        // The 777 is a marker: an own mode 3 answer clears the fight time whether its flag is 1 or
        // 0, and the other modes in the list leave it.
        EXPECT_EQ(g_dwPlayerCombatTime, c.mode == 3 ? 0u : 777u) << what;
    }
    EXPECT_EQ(ui.m_byModeFlag[3], 0);
    // Mode 10 was answered twice with flag 1. The first answer switched it on and the second off
    // again, so 0 remains.
    EXPECT_EQ(ui.m_byModeFlag[10], 0);
    // One answer with flag 0 took this from 0 to 1, so mode 16 switches over and does not copy the
    // flag.
    EXPECT_EQ(ui.m_byModeFlag[16], 1);
    // The state flags follow the answers.
    EXPECT_EQ(g_Pc.m_MyCharacter.m_pPcState->flags[4], 1) << "mode 4: the weapon is drawn";
    EXPECT_EQ(g_Pc.m_MyCharacter.m_pPcState->flags[1], 0) << "mode 5 off: standing";

    // Mode 18 opens the timed bar and closes it again.
    Dispatch(ModeMsg(kMe, 18, 1));
    EXPECT_TRUE(g_InterfaceManager.IsWindowShown(77));
    Dispatch(ModeMsg(kMe, 18, 0));
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(77));
}

TEST_F(ModeChangeTest, OperatorModeStaysUntilTheWorldIsLeft) {
    Dispatch(ModeMsg(kMe, 6, 1));
    EXPECT_EQ(g_Pc.m_bOperatorMode, 1);
    Dispatch(ModeMsg(kMe, 6, 0));
    EXPECT_EQ(g_Pc.m_bOperatorMode, 1) << "never switched off by an answer";
    Dispatch(ModeMsg(kOther, 6, 1));
    // Still 1 from the own answer, so it is cleared first; otherwise a wrong change by the other
    // player's answer could not be seen.
    g_Pc.m_bOperatorMode = 0;
    Dispatch(ModeMsg(kOther, 6, 1));
    EXPECT_EQ(g_Pc.m_bOperatorMode, 0) << "another player's mode 6";

    g_Pc.m_bOperatorMode = 1;
    g_dwPlayerCombatTime = 1234;
    // Leaving the world also clears the time of the last fight, so the wait for mode 3 does not
    // carry over.
    g_App.ResetWorld();
    EXPECT_EQ(g_Pc.m_bOperatorMode, 0);
    EXPECT_EQ(g_dwPlayerCombatTime, 0u);
}

TEST_F(ModeChangeTest, OtherPlayersAnswers) {
    CCharacter& other = g_Pc.m_PcCharacter[kOtherIndex];
    Dispatch(ModeMsg(kOther, 2, 1));
    EXPECT_EQ(other.m_LinkInfo.byDisplay, 1) << "mode 2: the walk byte";
    // Control 44 of window 5 is the toggle that an own mode 2 answer sets to 1 in the test above.
    EXPECT_EQ(g_InterfaceManager.m_pInterfaceMenu[5].m_Controls[44].m_nPressed, 0)
        << "options are the own character's";
    // Mode 4 of a body-model-2 player with its weapon drawn starts effect set 59.
    Dispatch(ModeMsg(kOther, 4, 1));
    EXPECT_EQ(other.m_pPcState->flags[4], 1);
    // The effect may lie in any slot, so the whole list is searched, and the set number of a free
    // slot does not count.
    bool found = false;
    for (const CEffectInstance& inst : g_EffectManager.m_Instance)
        found = found || (!inst.IsFree() && inst.m_nSet == 59);
    EXPECT_TRUE(found);
    // An unknown id changes nothing.
    Dispatch(ModeMsg(9999, 2, 0));
    // The message carried flag 0 where the first answer had 1, so a change made to this player by
    // mistake could show.
    EXPECT_EQ(other.m_LinkInfo.byDisplay, 1);
}

} // namespace modechangetest
