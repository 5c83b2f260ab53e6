// The buttons of the main bar, the chat log, the character, stat-split,
// skill, options, billing and cash-shop windows, clicked as the mouse
// handler does it (press, then release on the same pair). The sends are
// read back deciphered.
#include "SessionFixture.h"

#include "app/ClientApp.h"
#include "app/GameOptions.h"
#include "app/WorldInputPending.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/SkillManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;

// Clicks controls of the interface windows and checks what follows: changed interface state,
// system messages shown, or messages sent to the server. Click() presses and releases one control,
// TakeSent() then returns the deciphered messages and BarShownIds() the ids of system messages,
// and both empty their record so that a later step starts afresh. The windows are blank ones
// filled by SetUp, so the tests address controls by window and control number. The cash shop tests
// reuse this fixture and add two records and a balance.
constexpr int kBarChatLog = 4;
constexpr int kBarMain = 5;

// Drains the whole record of observed calls, so calls other than ShowSystemMessage are lost to
// later checks. std::stoi stops at the first character after the digits, which leaves the rest of
// the logged call out of the id.
std::vector<int> BarShownIds() {
    static const std::string kPrefix = "CInterfaceManager::ShowSystemMessage(";
    std::vector<int> out;
    for (const std::string& call : TakeObservedCalls())
        if (call.rfind(kPrefix, 0) == 0)
            out.push_back(std::stoi(call.substr(kPrefix.size())));
    return out;
}

// The message type is the first two bytes, low byte first. The caller has to make sure that the
// message is not empty.
uint16_t BarTypeOf(const Bytes& msg) {
    return static_cast<uint16_t>(msg[0] | msg[1] << 8);
}

// Reads two bytes, low byte first, without a range check, so offset + 1 must lie inside the
// message.
uint16_t BarU16(const Bytes& msg, size_t offset) {
    return static_cast<uint16_t>(msg[offset] | msg[offset + 1] << 8);
}

// The options window's effects, recorded.
class BarOptionsHost : public CGameOptions::Host {
public:
    void ShowSystemMessage(int) override {}
    void ApplyMusicVolume(int32_t) override {}
    void PlayMapMusic() override {}
    void RecreateCursors(uint8_t) override {}
    void CreateShadowTargets() override {}
    // Numbers outside the array are dropped, which lets the options code report any control
    // without writing past the 64 entries.
    void SetButton(int nControl, bool bOn) override {
        if (nControl >= 0 && nControl < 64)
            buttons[nControl] = bOn;
    }
    bool buttons[64] = {};
};

// Puts the shared interface, chat, skill and character state into a known start for each test.
// Values that other tests may rely on are saved here and put back by TearDown.
class BarClicksTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        CInterfaceManager& ui = g_InterfaceManager;
        // Assigning through the base reference resets the InterfaceState part alone. The windows,
        // the message table and the private shop are therefore reset separately below.
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            for (MenuControl& c : w.m_Controls) {
                // The blank windows have no loaded layout, so each control is made a push button
                // here. The game menu test turns two of them into toggles instead.
                c.m_bButton = 1;
                c.m_bPush = 1;
            }
        // With an empty table no message has a kind; a test that needs one sets it, as the billing
        // test does for 213.
        std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
        ui.m_PrivateShop = PrivateShopBlock{};
        g_Pc.m_nChatFilter = 0;
        g_Pc.m_MyCharacter.ResetActions();
        CChatManager& chat = g_ChatManager;
        chat.m_bWhisper = chat.m_bTypedTarget = chat.m_bFriendTarget = 0;
        chat.m_nSizeClass = 0;
        chat.m_nVisibleLines = 6;
        chat.m_nLineOffset = 0;
        m_nSavedLearned = g_SkillManager.m_nLearnedCount;
        m_nSavedTop = g_SkillManager.m_nSkillWindowTop;
        // Anything sent or observed during the setup is thrown away, so the first read in a test
        // returns that test's own results.
        TakeSent();
        TakeObservedCalls();
    }
    void TearDown() override {
        CInterfaceManager& ui = g_InterfaceManager;
        static_cast<InterfaceState&>(ui) = InterfaceState{};
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            w = CInterfaceMenu();
        // Puts back the options object that the options test moved out; the one that test created
        // is gone after this line.
        ui.m_pGameOptions = std::move(m_pSavedOptions);
        ui.m_nMessageBoxAction = 0;
        g_Pc.m_nChatFilter = 0;
        g_Pc.m_MyCharacter.ResetActions();
        g_ChatManager.m_bWhisper = 0;
        g_ChatManager.m_nSizeClass = 0;
        g_ChatManager.m_nVisibleLines = 6;
        g_ChatManager.m_nLineOffset = 0;
        g_SkillManager.m_nLearnedCount = m_nSavedLearned;
        g_SkillManager.m_nSkillWindowTop = m_nSavedTop;
        g_App.m_nGameMode = m_nSavedMode;
        SessionTest::TearDown();
    }

    // Both halves use the same window and control, as a release elsewhere would not count as a
    // click on it.
    static void Click(int nWindow, int nControl) {
        g_InterfaceManager.PressControl(nWindow, nControl);
        g_InterfaceManager.OnControlClick(nWindow, nControl);
    }
    static CInterfaceMenu& Window(int n) { return g_InterfaceManager.m_pInterfaceMenu[n]; }
    // The main bar's shown chat indicators among 35..40.
    static std::vector<int> ShownIndicators() {
        std::vector<int> out;
        for (int c = 35; c <= 40; ++c)
            if (Window(kBarMain).m_Controls[c].m_bHidden == 0)
                out.push_back(c);
        return out;
    }
    // Used before a step so that an indicator found afterwards was shown by that step.
    static void HideIndicators() {
        for (int c = 35; c <= 40; ++c)
            Window(kBarMain).m_Controls[c].m_bHidden = 1;
    }
    // Types a text into a box.
    static void Type(int nBox, const char* pszText) { g_InterfaceManager.m_EditBox[nBox].SetText(pszText); }

    int m_nSavedMode = 0;
    int m_nSavedLearned = 0;
    int m_nSavedTop = 0;
    std::unique_ptr<CGameOptions> m_pSavedOptions;
};

// The step looks for the next chosen mode by mode number, and goes back to the lowest chosen bit
// when there is none. With filter 0x09 and mode 0, mode 1 is not chosen (0x02), so mode 2 (0x08)
// is next. With filter 0x06 and mode 4, the whisper is not chosen, so bit 0x02 leads to mode 1.
TEST_F(BarClicksTest, NextChatModeFollowsTheChosenTabs) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        uint8_t byFilter;
        uint8_t byMode;
        int nNext;                   // 5 whisper, -1 no mode
        std::vector<int> indicators; // shown afterwards
    } kCases[] = {
        {0x3F, 0, 1, {36}},        {0x01 | 0x08, 0, 2, {38}}, // the bit of mode 2 is 0x08
        {0x01 | 0x04, 0, 4, {37}},                            // and mode 4's 0x04
        {0x02 | 0x04, 4, 1, {36}},                            // none after 4: the first bit decides
        {0x10, 3, 3, {39}},                                   // the only chosen mode stays
        {0x01 | 0x20, 0, 5, {}},                              // on to the whisper
        {0x20 | 0x04, 5, 4, {37}},                            // from the whisper the first bit again
        {0x00, 2, -1, {40}},                                  // no tab: no mode
    };
    for (const auto& c : kCases) {
        const std::string what = "filter " + std::to_string(c.byFilter) + " mode " + std::to_string(c.byMode);
        HideIndicators();
        Window(kBarMain).m_Controls[41].m_nPressed = 0;
        g_ChatManager.m_bWhisper = 0;
        // Two fields share one name: the interface's m_nChatFilter is the set of chosen tabs as
        // bits, while the one in g_Pc is the current mode as a number.
        ui.m_nChatFilter = c.byFilter;
        g_Pc.m_nChatFilter = c.byMode;
        ui.SwitchChatTab(0);
        EXPECT_EQ(ShownIndicators(), c.indicators) << what;
        // With no tab chosen the mode number is left unchecked; indicator 40 is what marks that
        // state.
        if (c.nNext >= 0) {
            EXPECT_EQ(g_Pc.m_nChatFilter, c.nNext) << what;
        }
        // Whisper has no indicator of its own. It shows as the pressed button 41 together with the
        // chat manager's whisper flag.
        const bool bWhisper = c.nNext == 5;
        EXPECT_EQ(Window(kBarMain).m_Controls[41].m_nPressed, bWhisper ? 1 : 0) << what;
        EXPECT_EQ(g_ChatManager.m_bWhisper, bWhisper ? 1 : 0) << what;
    }

    // Outside the world nothing changes.
    g_App.m_nGameMode = CClientApp::kModeLogin;
    ui.m_nChatFilter = 0x3F;
    g_Pc.m_nChatFilter = 0;
    ui.SwitchChatTab(0);
    ui.SwitchChatTab(1);
    EXPECT_EQ(g_Pc.m_nChatFilter, 0);
}

TEST_F(BarClicksTest, WhisperTakesTheNameBoxAndShowsEveryTab) {
    CInterfaceManager& ui = g_InterfaceManager;
    Window(kBarMain).m_Controls[30].m_bHidden = 1; // the mode list is closed
    ui.m_nChatFilter = 0x01;
    // The tabs start cleared, so the ones found below must come from the click.
    std::fill(std::begin(ui.m_bChatTabs), std::end(ui.m_bChatTabs), uint8_t{0});
    Type(2, "old name");
    Click(kBarMain, 41);
    EXPECT_EQ(g_Pc.m_nChatFilter, 5);
    // Choosing whisper adds its bit 0x20 to the 0x01 already set.
    EXPECT_EQ(ui.m_nChatFilter, 0x21);
    EXPECT_EQ(g_ChatManager.m_bWhisper, 1);
    EXPECT_STREQ(ui.m_EditBox[2].GetText(), "");
    EXPECT_EQ(ui.m_EditBox[2].m_bFocus, 1);
    for (uint8_t tab : ui.m_bChatTabs)
        EXPECT_EQ(tab, 1);

    // With the name box focused the button steps on to the next mode.
    Click(kBarMain, 41);
    // From the whisper the search starts again at the lowest bit, here 0x01, which is mode 0 with
    // indicator 35.
    EXPECT_EQ(g_Pc.m_nChatFilter, 0);
    EXPECT_EQ(g_ChatManager.m_bWhisper, 0);
    EXPECT_EQ(ShownIndicators(), std::vector<int>{35});

    // Nothing while the mode list is open.
    Window(kBarMain).m_Controls[30].m_bHidden = 0;
    Click(kBarMain, 41);
    EXPECT_EQ(g_Pc.m_nChatFilter, 0);
}

// Controls 10 to 15 of the chat log stand for the bits 0x01 to 0x20 in order, so control 13 is bit
// 0x08 and mode 2. The steps build on each other: each one starts from the filter and mode the one
// before has left.
TEST_F(BarClicksTest, ChatTabsSetAndClearTheirBits) {
    CInterfaceManager& ui = g_InterfaceManager;
    // The only tab cleared: no filter, no mode shown.
    ui.m_nChatFilter = 0x01;
    HideIndicators();
    Window(kBarMain).m_Controls[35].m_bHidden = 0;
    Click(kBarChatLog, 10);
    EXPECT_EQ(ui.m_nChatFilter, 0);
    EXPECT_EQ(ShownIndicators(), std::vector<int>{40});

    // The first tab chosen again shows its mode instead of the no-mode mark.
    Click(kBarChatLog, 13);
    EXPECT_EQ(ui.m_nChatFilter, 0x08);
    EXPECT_EQ(ShownIndicators(), std::vector<int>{38});
    EXPECT_EQ(g_Pc.m_nChatFilter, 2);
    // A second tab only adds its bit; clearing a tab whose mode is not shown
    // keeps the mode.
    Click(kBarChatLog, 10);
    EXPECT_EQ(ui.m_nChatFilter, 0x09);
    Click(kBarChatLog, 10);
    EXPECT_EQ(ui.m_nChatFilter, 0x08);
    EXPECT_EQ(g_Pc.m_nChatFilter, 2);
    // Clearing the shown mode's tab moves on; nothing else chosen: no mode.
    Click(kBarChatLog, 13);
    EXPECT_EQ(ui.m_nChatFilter, 0);
    EXPECT_EQ(ShownIndicators(), std::vector<int>{40});

    // The whisper tab from no filter presses the whisper button.
    Click(kBarChatLog, 15);
    EXPECT_EQ(ui.m_nChatFilter, 0x20);
    EXPECT_EQ(Window(kBarMain).m_Controls[41].m_nPressed, 1);

    // The bar's mode list chooses a tab and its mode.
    Window(kBarMain).m_Controls[29].m_nPressed = 1;
    // Control 32 is the list entry for bit 0x04. The choice joins the whisper bit left from before
    // (0x20 | 0x04 = 0x24), presses the matching tab 12 in the chat log and releases button 29.
    Click(kBarMain, 32);
    EXPECT_EQ(Window(kBarMain).m_Controls[29].m_nPressed, 0);
    EXPECT_EQ(ui.m_nChatFilter, 0x24);
    EXPECT_EQ(Window(kBarChatLog).m_Controls[12].m_nPressed, 1);
    EXPECT_EQ(ShownIndicators(), std::vector<int>{37});
    EXPECT_EQ(g_Pc.m_nChatFilter, 4);
}

TEST_F(BarClicksTest, ChatLogSizeCyclesBackToItsFirstLayout) {
    CInterfaceMenu& log = Window(kBarChatLog);
    for (int c = 0; c <= 16; ++c) {
        // Neither 517.3 nor 0.37 has an exact float form, so sizes computed from the previous size
        // instead of the first one could drift and fail the exact comparison after a round.
        log.m_Controls[c].m_fY = 517.3f + static_cast<float>(c);
        log.m_Controls[c].m_fScaleY = 0.37f;
    }
    // Copies of one control of each sort: 0 is moved and stretched, 12 is moved only, and 1 stays
    // as it is.
    const MenuControl first[3] = {log.m_Controls[0], log.m_Controls[12], log.m_Controls[1]};
    const struct {
        int nLines;
        float fUp;
        float fScale; // of the stretched controls, times the first scale
    } kSteps[] = {{8, 26, 8.0f / 6}, {10, 52, 10.0f / 6}, {12, 78, 2.0f}, {6, 0, 1.0f}};
    for (int round = 0; round < 2; ++round) {
        for (const auto& s : kSteps) {
            Click(kBarChatLog, 16);
            EXPECT_EQ(g_ChatManager.m_nVisibleLines, s.nLines);
            EXPECT_EQ(g_ChatManager.m_nLineOffset, 26 * (s.nLines - 6) / 2);
            EXPECT_FLOAT_EQ(log.m_Controls[0].m_fY, first[0].m_fY - s.fUp);
            EXPECT_FLOAT_EQ(log.m_Controls[0].m_fScaleY, first[0].m_fScaleY * s.fScale);
            EXPECT_FLOAT_EQ(log.m_Controls[12].m_fY, first[1].m_fY - s.fUp);
            EXPECT_FLOAT_EQ(log.m_Controls[12].m_fScaleY, first[1].m_fScaleY) << "moved only";
            EXPECT_FLOAT_EQ(log.m_Controls[1].m_fY, first[2].m_fY) << "not resized";
        }
        // Exactly the first layout, round after round.
        EXPECT_EQ(log.m_Controls[0].m_fY, first[0].m_fY);
        EXPECT_EQ(log.m_Controls[0].m_fScaleY, first[0].m_fScaleY);
        EXPECT_EQ(log.m_Controls[12].m_fY, first[1].m_fY);
    }
}

TEST_F(BarClicksTest, MainBarModeButtonsAskForTheirModes) {
    CInterfaceManager& ui = g_InterfaceManager;
    CMyCharacter& me = g_Pc.m_MyCharacter;
    const struct {
        int nControl;
        uint8_t bShopSetUp;
        int nQueued; // the mode asked for, -1 none
    } kCases[] = {{43, 0, 4}, {44, 0, 2}, {45, 0, 5}, {45, 1, -1}, {43, 1, 4}};
    for (const auto& c : kCases) {
        // A walk is under way: the request waits for its end.
        me.m_Action.Clear();
        me.m_NextAction.Clear();
        // With an action in progress the request lands in m_NextAction, where it can be read
        // without being carried out.
        me.m_Action.code = 257;
        ui.m_PrivateShop.m_bShopSetUp = c.bShopSetUp;
        Click(kBarMain, c.nControl);
        if (c.nQueued < 0)
            EXPECT_EQ(me.m_NextAction.code, 0) << c.nControl;
        else
            EXPECT_EQ(me.m_NextAction.kind, c.nQueued) << c.nControl;
    }
}

TEST_F(BarClicksTest, GameMenuButtonFollowsTheMenu) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& bar = Window(kBarMain);
    // Buttons 49 and 55 both switch window 11. They must be toggles for this test, because a push
    // button would not keep the pressed state that is compared.
    bar.m_Controls[49].m_bToggle = bar.m_Controls[55].m_bToggle = 1;
    bar.m_Controls[49].m_bButton = bar.m_Controls[55].m_bButton = 0;
    Click(kBarMain, 49);
    EXPECT_TRUE(ui.IsWindowShown(11));
    // Opening through one button also presses the other, and closing through the other releases
    // the first, so the two stay in step.
    EXPECT_EQ(bar.m_Controls[55].m_nPressed, 1);
    Click(kBarMain, 55);
    EXPECT_FALSE(ui.IsWindowShown(11));
    EXPECT_EQ(bar.m_Controls[49].m_nPressed, 0);
    // The lost-connection box keeps the menu away.
    ui.m_nMessageBoxAction = 1;
    Click(kBarMain, 49);
    EXPECT_FALSE(ui.IsWindowShown(11));
    // The press itself toggled the button, so a refused opening has to release it again.
    EXPECT_EQ(bar.m_Controls[49].m_nPressed, 0);
}

// The message carries four 16-bit counts from offset 8, 16 bytes in all. Buttons 3, 4 and 5 fill
// the first, second and fourth of them, and the third stays 0.
TEST_F(BarClicksTest, StatButtonsSendOnePoint) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int nControl;
        uint16_t points[4];
    } kCases[] = {{3, {1, 0, 0, 0}}, {4, {0, 1, 0, 0}}, {5, {0, 0, 0, 1}}};
    // Two free points are enough for all three clicks, so the button does not take the point off
    // by itself. At 0 nothing is sent.
    ui.m_StatusValues[4] = 2;
    for (const auto& c : kCases) {
        Click(8, c.nControl);
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << c.nControl;
        ASSERT_EQ(sent[0].size(), 16u);
        EXPECT_EQ(BarTypeOf(sent[0]), 314);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(BarU16(sent[0], 8 + 2 * i), c.points[i]) << c.nControl << " stat " << i;
    }
    ui.m_StatusValues[4] = 0;
    for (const auto& c : kCases)
        Click(8, c.nControl);
    EXPECT_TRUE(TakeSent().empty()) << "no free points";

    // The split window opens only with more than one point.
    ui.m_StatusValues[4] = 1;
    Click(8, 34);
    EXPECT_FALSE(ui.IsWindowShown(86));
    ui.m_StatusValues[4] = 2;
    Click(8, 34);
    EXPECT_TRUE(ui.IsWindowShown(86));
    Click(8, 34);
    EXPECT_FALSE(ui.IsWindowShown(86));
}

// The three stats go to the first, second and fourth count of message 314. Text in the second box
// is cut to what the first left over: 1 and 9 with 4 free become 1 and 3. An excess in the last
// box refuses the whole request instead, as 3 + 0 + 2 is 5 against 4.
TEST_F(BarClicksTest, StatSplitSendsOnlyWhatTheFreePointsCover) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        const char* typed[3]; // the box's text for stats 1, 2 and 3
        int nFree;
        int nMessage;     // 58 refused, 0 sent
        uint16_t sent[4]; // when sent
    } kCases[] = {
        {{"3", "0", "2"}, 4, 58, {}},                    // 5 is above 4
        {{"3", "", "1"}, 4, 0, {3, 0, 0, 1}},            // empty counts as 0
        {{"-1", "2", "x"}, 4, 0, {0, 2, 0, 0}},          // a sign or a letter as 0
        {{"-1", "", ""}, 4, 58, {}},                     // nothing at all
        {{"1", "9", ""}, 4, 0, {1, 3, 0, 0}},            // 9 is cut to what is left
        {{"4", "99999999999", "0"}, 4, 0, {4, 0, 0, 0}}, // cut to nothing left
    };
    for (const auto& c : kCases) {
        const std::string what = std::string(c.typed[0]) + "," + c.typed[1] + "," + c.typed[2];
        ui.m_StatusValues[4] = c.nFree;
        ui.OpenWindow(86);
        for (int stat = 1; stat <= 3; ++stat) {
            // All three stats share edit box 10. Clicking a stat hands the box to it, so the text
            // typed before must have been taken over by then.
            Click(86, stat);
            EXPECT_EQ(ui.m_EditBox[10].m_bFocus, 1);
            Type(10, c.typed[stat - 1]);
        }
        // Control 5 confirms. The window closes whether the points are sent or refused.
        Click(86, 5);
        EXPECT_FALSE(ui.IsWindowShown(86)) << what;
        const std::vector<Bytes> sent = TakeSent();
        if (c.nMessage != 0) {
            EXPECT_EQ(BarShownIds(), std::vector<int>{c.nMessage}) << what;
            EXPECT_TRUE(sent.empty()) << what;
            continue;
        }
        EXPECT_TRUE(BarShownIds().empty()) << what;
        ASSERT_EQ(sent.size(), 1u) << what;
        EXPECT_EQ(BarTypeOf(sent[0]), 314);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(BarU16(sent[0], 8 + 2 * i), c.sent[i]) << what << " stat " << i;
    }
}

// Window 17 shows four lines with a raise button each, controls 4 to 7. The list index is the top
// line plus the control less 4, so control 7 with top 1 means index 4, code 105.
TEST_F(BarClicksTest, SkillRaisedOnlyOnAnExistingLine) {
    CInterfaceManager& ui = g_InterfaceManager;
    CSkillManager& skills = g_SkillManager;
    std::fill(std::begin(skills.m_LearnedList), std::end(skills.m_LearnedList), -1);
    const int codes[5] = {101, 102, 103, 104, 105};
    std::copy(std::begin(codes), std::end(codes), skills.m_LearnedList);
    // Five skills and four visible lines leave 0 and 1 as the possible top lines, so the second
    // click down changes nothing.
    skills.m_nLearnedCount = 5;
    skills.m_nSkillWindowTop = 0;
    ui.m_nServerValueA = 1;
    // Scrolling stays within 0 .. count - 4.
    const struct {
        int nControl;
        int nTop;
    } kScrolls[] = {{2, 0}, {3, 1}, {3, 1}, {2, 0}, {3, 1}};
    for (const auto& s : kScrolls) {
        Click(17, s.nControl);
        EXPECT_EQ(skills.m_nSkillWindowTop, s.nTop);
    }
    const struct {
        int nControl;
        int nPoints;
        int nTop;
        int nSent; // skill code, -1 nothing
    } kCases[] = {{4, 1, 1, 102}, {7, 1, 1, 105}, {7, 1, 0, 104}, {4, 0, 1, -1}};
    for (const auto& c : kCases) {
        // m_nServerValueA holds the skill points that can be spent. At 0 the button sends nothing,
        // even on a filled line.
        ui.m_nServerValueA = c.nPoints;
        skills.m_nSkillWindowTop = c.nTop;
        Click(17, c.nControl);
        const std::vector<Bytes> sent = TakeSent();
        if (c.nSent < 0) {
            EXPECT_TRUE(sent.empty()) << c.nControl;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.nControl;
        ASSERT_EQ(sent[0].size(), 12u);
        EXPECT_EQ(BarTypeOf(sent[0]), 421);
        EXPECT_EQ(IntAt(sent[0], 8), c.nSent);
    }
    // Lines past the list's end send nothing.
    skills.m_nLearnedCount = 2;
    skills.m_nSkillWindowTop = 0;
    ui.m_nServerValueA = 3;
    Click(17, 6);
    Click(17, 7);
    EXPECT_TRUE(TakeSent().empty());
}

// Clicks change the fields of CGameOptions, a working copy. Apply (44) writes it to
// g_App.m_Settings, cancel (45) reloads it from there, and defaults (46) fill the copy without
// storing it.
TEST_F(BarClicksTest, OptionButtonsEditTheCopyUntilApply) {
    CInterfaceManager& ui = g_InterfaceManager;
    BarOptionsHost host;
    // The original object is kept in the fixture, so TearDown restores it even if an assertion
    // ends the test early.
    m_pSavedOptions = std::move(ui.m_pGameOptions);
    ui.m_pGameOptions = std::make_unique<CGameOptions>(g_App, &host);
    CGameOptions& o = *ui.m_pGameOptions;
    CGameSettings& s = g_App.m_Settings;
    // The settings are global and are really changed by Apply, so they are copied here and written
    // back at the end.
    const CGameSettings saved = s;
    ui.OpenWindow(40);
    const struct {
        int nControl;
        // Each row sets one of the two member pointers and leaves the other null, because the
        // window mode is an int while the other options are bytes.
        int CGameOptions::*pInt;
        uint8_t CGameOptions::*pByte;
        int nValue;
    } kCases[] = {
        {7, nullptr, &CGameOptions::m_byScreen, 1},       {58, nullptr, &CGameOptions::m_byScreen, 6},
        {11, &CGameOptions::m_nWindowMode, nullptr, 1},   {10, &CGameOptions::m_nWindowMode, nullptr, 0},
        {15, nullptr, &CGameOptions::m_byEffectLevel, 3}, {22, nullptr, &CGameOptions::m_byMusicLevel, 0},
        {32, nullptr, &CGameOptions::m_bySysMouse, 0},    {36, nullptr, &CGameOptions::m_byShadow, 2},
        {38, nullptr, &CGameOptions::m_byEffect, 0},      {41, nullptr, &CGameOptions::m_byGameType, 1},
    };
    for (const auto& c : kCases) {
        Click(40, c.nControl);
        const int value = c.pInt != nullptr ? o.*c.pInt : o.*c.pByte;
        EXPECT_EQ(value, c.nValue) << c.nControl;
    }
    // The radio buttons follow the copy; the settings do not yet.
    EXPECT_TRUE(host.buttons[15]);
    EXPECT_TRUE(host.buttons[41]);
    EXPECT_EQ(s.byGameType, saved.byGameType);
    EXPECT_EQ(s.sShadow, saved.sShadow);

    // Cancel takes the settings back.
    Click(40, 45);
    EXPECT_FALSE(ui.IsWindowShown(40));
    // The copy held shadow level 2 after the clicks; cancelling brings back the stored level.
    EXPECT_EQ(o.m_byShadow, static_cast<uint8_t>(saved.sShadow));

    // Defaults, then Apply stores them.
    ui.OpenWindow(40);
    Click(40, 46);
    EXPECT_EQ(o.m_byScreen, 2);
    // A change made after the defaults must survive next to them: Apply stores game type 1 from
    // this click and screen 2 from the defaults.
    Click(40, 41);
    Click(40, 44);
    EXPECT_FALSE(ui.IsWindowShown(40));
    EXPECT_EQ(s.byGameType, 1);
    EXPECT_EQ(s.byScreen, 2);
    s = saved;
}

TEST_F(BarClicksTest, BillingLinesAskOnlyForListedLines) {
    CInterfaceManager& ui = g_InterfaceManager;
    for (int id : {213})
        ui.m_SysMsgTable[id].byKind = 3;
    ui.m_nBillingCount = 6;
    ui.m_bBillingListDone = 1;
    ui.m_pInterfaceMenu[42].m_bShown = 1;
    // The arrows keep the first line within 0 .. count - 4.
    const struct {
        int nControl;
        int nTop;
    } kScrolls[] = {{7, 0}, {8, 1}, {8, 2}, {8, 2}, {7, 1}};
    for (const auto& s : kScrolls) {
        Click(42, s.nControl);
        EXPECT_EQ(ui.m_nBillingTop, s.nTop);
    }
    const struct {
        int nTop;
        int nControl;
        int nChoice; // 0: no line there
        int nLine;
    } kCases[] = {{1, 14, 2, 2}, {1, 18, 12, 2}, {2, 16, 4, 5}, {3, 16, 0, 0}, {0, 20, 14, 3}};
    for (const auto& c : kCases) {
        // A choice left open would block the next click, so it is cleared for every row.
        ui.m_byBillingChoice = 0;
        ui.m_nBillingTop = c.nTop;
        Click(42, c.nControl);
        EXPECT_EQ(ui.m_byBillingChoice, c.nChoice) << c.nControl;
        if (c.nChoice == 0) {
            EXPECT_TRUE(BarShownIds().empty());
            continue;
        }
        EXPECT_EQ(ui.m_nBillingSelected, c.nLine) << c.nControl;
        EXPECT_EQ(BarShownIds(), std::vector<int>{213});
        EXPECT_EQ(ui.m_nMessageBoxAction, 8);
    }
    // While a choice is open: the arrows and the close button do nothing.
    ui.m_byBillingChoice = 14;
    ui.m_nBillingTop = 1;
    Click(42, 8);
    Click(42, 1);
    EXPECT_EQ(ui.m_nBillingTop, 1);
    EXPECT_TRUE(ui.IsWindowShown(42));
    ui.m_byBillingChoice = 0;
    Click(42, 1);
    EXPECT_FALSE(ui.IsWindowShown(42));
}

// Adds a small goods list to the fixture: 7001 at 300 and 7002 at 900 against a balance of 500, so
// one can be paid for and the other cannot.
class CashShopClicksTest : public BarClicksTest {
protected:
    void SetUp() override {
        // The base goes first because it resets the interface state that the list is then written
        // into.
        BarClicksTest::SetUp();
        ListWindows& lists = g_InterfaceManager.m_ListWindows;
        // id, category, item code, price.
        lists.records[0] = {{7001, 1, 5001, 300, 0, 0}};
        lists.records[1] = {{7002, 2, 5002, 900, 0, 0}};
        lists.nRecordCount = 2;
        // This sum of the prices, 300 + 900, is the stamp sent with the request for the goods. The
        // next value is the balance.
        lists.nRecordSum = 1200;
        lists.nValue463 = 500;
    }
};

// The shop button asks once, with the stamp of the list held; the opening
// adds no second request, and closing asks nothing. Opened otherwise, the
// window asks for the goods itself.
TEST_F(CashShopClicksTest, ShopButtonAsksForTheGoodsOnceWithTheListStamp) {
    Click(kBarMain, 50);
    std::vector<Bytes> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 28u);
    EXPECT_EQ(BarTypeOf(sent[0]), 462);
    // The field at offset 8 tells the requests of message 462 apart: 1 from the shop button, 0
    // from opening the window directly, 2 for buying and 3 for a gift.
    EXPECT_EQ(IntAt(sent[0], 8), 1);
    EXPECT_EQ(IntAt(sent[0], 12), 1200);
    EXPECT_TRUE(g_InterfaceManager.IsWindowShown(81));
    Click(kBarMain, 50);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(g_InterfaceManager.IsWindowShown(81));
    g_InterfaceManager.OpenWindow(81);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(IntAt(sent[0], 8), 0);
    g_InterfaceManager.CloseWindow(81);
}

// The checks run in a fixed order, price before friend, and the first that fails shows its message
// and keeps window 82 open. A request that is sent closes the window.
TEST_F(CashShopClicksTest, BuyAndGiftCheckTheBalanceAndTheFriend) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int nEntry;
        int nControl;
        const char* pszFriend;
        int nMessage; // 0 sent
    } kCases[] = {
        {1, 3, "", 9},            // 900 above the balance of 500
        {1, 4, "pal", 9},         // the price first
        {0, 4, "", 333},          // a gift needs a friend
        {0, 3, "", 0},            // bought
        {0, 4, "twelvechars!", 0} // a gift, the name's eleven bytes and a NUL
    };
    for (const auto& c : kCases) {
        ui.OpenWindow(81);
        ui.OpenWindow(82);
        ui.OpenWindow(83);
        // Opening window 81 asks for the goods, and that message must not be counted as the result
        // of the click below.
        TakeSent();
        ui.m_nCashChosenEntry = c.nEntry;
        // Copies the bytes without a closing NUL, which lets the twelve characters fill the name
        // completely. For an empty name nothing is copied at all.
        std::memcpy(ui.m_szGiftName, c.pszFriend,
                    std::min(std::strlen(c.pszFriend), sizeof(ui.m_szGiftName)));
        Click(82, c.nControl);
        const std::vector<Bytes> sent = TakeSent();
        const std::string what = std::to_string(c.nControl) + " " + c.pszFriend;
        if (c.nMessage != 0) {
            EXPECT_EQ(BarShownIds(), std::vector<int>{c.nMessage}) << what;
            EXPECT_TRUE(sent.empty()) << what;
            EXPECT_TRUE(ui.IsWindowShown(82)) << what;
            continue;
        }
        EXPECT_FALSE(ui.IsWindowShown(82)) << what;
        ASSERT_EQ(sent.size(), 1u) << what;
        ASSERT_EQ(sent[0].size(), 28u);
        EXPECT_EQ(BarTypeOf(sent[0]), 462);
        EXPECT_EQ(IntAt(sent[0], 8), c.nControl == 3 ? 2 : 3);
        EXPECT_EQ(IntAt(sent[0], 12), 7001);
        // The name takes the last twelve bytes, 16 to 27. For a purchase they are all zero; for a
        // gift the twelfth is forced to NUL, which cuts off the "!".
        const std::string name(reinterpret_cast<const char*>(sent[0].data() + 16), 12);
        if (c.nControl == 3) {
            EXPECT_EQ(name, std::string(12, '\0'));
        } else {
            EXPECT_EQ(name, std::string("twelvechars") + '\0');
            EXPECT_FALSE(ui.IsWindowShown(83));
        }
    }
    // No chosen goods or one past the list: nothing.
    for (int entry : {-1, 2, 64}) {
        ui.m_nCashChosenEntry = entry;
        Click(82, 3);
        EXPECT_TRUE(TakeSent().empty()) << entry;
    }
}

// The page is the index of the first record shown. The two stored starts are its scroll targets:
// entry 0 for the up button 55 and entry 1 for the down button 56.
TEST_F(CashShopClicksTest, CatalogueScrollsByTheDrawnStarts) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.OpenWindow(81);
    Click(81, 7);
    EXPECT_EQ(ui.m_nCashCategory, 2);
    ui.m_nCashServicePage = 1;
    Click(81, 5);
    EXPECT_EQ(ui.m_nCashCategory, 0);
    // Choosing a category returns to the first page, since an index from the old category need not
    // fit the new one.
    EXPECT_EQ(ui.m_nCashServicePage, 0);
    const struct {
        int nCategory, nLines, nTargets[2], nControl, nPage;
    } kCases[] = {
        {1, 15, {0, 1}, 56, 1}, // a full page goes on to its fourth line
        {1, 14, {0, 1}, 56, 0}, // not a full page
        {0, 15, {0, 1}, 56, 0}, // all categories do not scroll down
        {1, 15, {1, 0}, 55, 1}, // back to the start found three back
        {1, 15, {40, 0}, 55, 0} // a start outside the list
    };
    for (const auto& c : kCases) {
        ui.m_nCashServicePage = 0;
        ui.m_nCashCategory = c.nCategory;
        ui.m_nCashLinesDrawn = c.nLines;
        ui.m_nCashServiceValues[0] = c.nTargets[0];
        ui.m_nCashServiceValues[1] = c.nTargets[1];
        Click(81, c.nControl);
        EXPECT_EQ(ui.m_nCashServicePage, c.nPage) << c.nControl << " lines " << c.nLines;
    }
    Click(81, 57);
    EXPECT_EQ(ui.m_byCashOwnJob, 1);
    Click(81, 58);
    EXPECT_EQ(ui.m_byCashOwnJob, 0);
}

// The chosen friend is tied to the visible lines, so a scroll that moves the list clears name and
// selection. A click at either end moves nothing and keeps them. The last top line is the count
// less one, and an empty list must stay at 0 although the count is unsigned.
TEST_F(CashShopClicksTest, FriendListScrollForgetsTheChosenName) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int nCount, nTop, nControl, nNewTop;
        bool bCleared;
    } kCases[] = {
        {3, 0, 2, 1, true}, {3, 2, 2, 2, false}, {3, 0, 1, 0, false},
        {3, 2, 1, 1, true}, {0, 0, 2, 0, false}, {1, 0, 2, 0, false},
    };
    for (const auto& c : kCases) {
        ui.m_nFriendCount = static_cast<uint8_t>(c.nCount);
        ui.m_nFriendTop = static_cast<uint8_t>(c.nTop);
        // A selection is set up again for each row, so that both clearing and keeping it can be
        // seen.
        ui.m_nFriendSelected = 1;
        std::memcpy(ui.m_szGiftName, "pal", 4);
        ui.m_nGiftFriend = 1;
        Click(83, c.nControl);
        const std::string what =
            std::to_string(c.nCount) + "/" + std::to_string(c.nTop) + "/" + std::to_string(c.nControl);
        EXPECT_EQ(ui.m_nFriendTop, c.nNewTop) << what;
        EXPECT_EQ(ui.m_szGiftName[0] == '\0', c.bCleared) << what;
        EXPECT_EQ(ui.m_nGiftFriend, c.bCleared ? -1 : 1) << what;
        // The selection is an unsigned byte, so 255 serves as its mark for none, where
        // m_nGiftFriend uses -1.
        EXPECT_EQ(ui.m_nFriendSelected, c.bCleared ? 255 : 1) << what;
    }
}

} // namespace
