// The quick-slot bar: pressing slots, choosing targets, adding skills, the
// per-character bar file, the hit test and the delay sweep.
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "fixtures/SkillTable.h"
#include "platform/GfxFont.h"
#include "platform/GfxTexture.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fixtures::SkillLine;
CSkillManager& qsm = g_SkillManager;
CInterfaceManager& qui = g_InterfaceManager;

// Keeps the global managers in a known state: SetUp picks character slot 1 with the number 4242
// and the name Aria, and points the game folder at the fixture's own directory. The tests then
// write straight into the managers' fields, and TearDown puts the shared ones back so that the
// next test does not inherit them.
class QuickBarTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        std::strcpy(m_szSavedDir, g_App.m_szGameDir);
        // snprintf cuts a path that is longer than the buffer. BarFile builds on the full dir, so
        // a cut path would make the file tests look in the wrong folder.
        std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", dir.c_str());
        // Has to agree with the index 1 that Page, ClearBar and the tests use for m_QuickSlots and
        // m_nCurrentSkill.
        qui.m_nSelectedSlot = 1;
        g_Pc.m_MyEntry.nUnique = 4242;
        std::strcpy(g_Pc.m_MyEntry.szName, "Aria");
        g_Pc.m_wSkillTargetPc = -1;
        g_Pc.m_nTargetIndex = -1;
        g_Map.m_nSelectedNpc = -1;
    }
    // Undoes SetUp and what the tests commonly leave behind. Textures are let go before the base
    // fixture is torn down. Values that only one test changes, such as m_nSkillBonusB or the NPC
    // entry, are put back in that test.
    void TearDown() override {
        fixtures::ClearSkillTable();
        qsm.ReleaseTextures();
        g_App.m_nGameMode = m_nSavedMode;
        std::strcpy(g_App.m_szGameDir, m_szSavedDir);
        CPcManager::InitPcEntry(g_Pc.m_MyEntry);
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_wSkillTargetPc = -1;
        g_Pc.m_nTargetIndex = -1;
        g_Map.m_nSelectedNpc = -1;
        qui.m_nSelectedSlot = -1;
        qui.m_AutoPlay.m_bActive = 0;
        qui.m_pBackTex.reset();
        qui.m_bSkillWindowOpen = 0;
        UiFixture::TearDown();
    }
    // Rows for the codes with the columns given.
    static void Table(const std::vector<std::pair<int, std::map<int, std::string>>>& rows) {
        // The rows are joined into one text and loaded in a single call, so skills that refer to
        // each other stand in the same table.
        std::string text;
        for (const auto& [code, columns] : rows)
            text += SkillLine(code, columns);
        fixtures::LoadSkillTable(text);
    }
    // Gives the live slots of character slot 1, not a copy: writing through the pointer changes
    // the bar itself. A slot holding -1 is empty, and k runs from 0 to 7.
    static int32_t* Page(int nPage = 0) { return qsm.m_QuickSlots[1][nPage]; }
    // Empties both pages and the current skill, so that after a load any other value can only have
    // come from the file.
    static void ClearBar() {
        qsm.m_nCurrentSkill[1] = -1;
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 8; ++k)
                Page(p)[k] = -1;
    }
    fs::path BarFile(const std::string& name) const { return dir / "User" / name; }

    int m_nSavedMode = 0;
    char m_szSavedDir[128] = {};
};

TEST_F(QuickBarTest, TheFirstPressChoosesTheSecondAims) {
    Table({{40, {{fixtures::kSkillTargetType, "0"}}}});
    // Placed directly instead of through AddToQuickBar, which would take the first free slot
    // rather than slot 3.
    Page()[3] = 40;
    qsm.UseQuickSlot(3);
    EXPECT_EQ(qsm.GetCurrentSkill(), 40);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, -1) << "the first press only chooses";
    qsm.UseQuickSlot(3);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, CPcManager::kOwnIndex) << "the second press aims at the own character";

    // An empty slot, a slot outside the bar and another page do nothing.
    qsm.UseQuickSlot(4);
    // 8 and -1 are the nearest values outside the valid range 0 to 7.
    qsm.UseQuickSlot(8);
    qsm.UseQuickSlot(-1);
    EXPECT_EQ(qsm.GetCurrentSkill(), 40);
    // Without a chosen character slot no bar operation acts.
    for (int slot : {-1, 3}) {
        qui.m_nSelectedSlot = slot;
        qsm.AddToQuickBar(41);
        qsm.UseQuickSlot(3);
    }
    // Slot 1 is chosen again before the checks because GetCurrentSkill takes no slot argument,
    // while Page looks at slot 1.
    qui.m_nSelectedSlot = 1;
    EXPECT_EQ(Page()[0], -1);
    EXPECT_EQ(qsm.GetCurrentSkill(), 40);
}

// One press is made per case. The outcome depends on the skill's target type, on the last picked
// character and, for type 3, on the player already selected. Choosing a player clears the NPC and
// the other way round: in the type 4 case player 12 becomes -1 and NPC 9 is selected.
TEST_F(QuickBarTest, TheSkillsTargetTypeChoosesThePlayerOrTheNpc) {
    struct Case {
        const char* what;
        int code, type;
        int pickedIndex, pickedIsPc; // the last picked character
        int selectedPc;              // before the press
        int wantPc, wantNpc;
    };
    const Case cases[] = {
        {"type 0: the own character", 40, 0, 7, 1, 12, CPcManager::kOwnIndex, -1},
        {"type 1: the picked player", 40, 1, 7, 1, -1, 7, -1},
        {"type 2 with no pick and none selected: the own character", 40, 2, -1, 1, -1, CPcManager::kOwnIndex,
         -1},
        {"type 3 with no pick keeps the selected player", 40, 3, -1, 1, 12, 12, -1},
        {"type 4: the picked NPC", 40, 4, 9, 0, 12, -1, 9},
        {"type 5 with a picked player", 40, 5, 7, 1, -1, 7, -1},
        {"type 5 with a picked NPC", 40, 5, 9, 0, 12, -1, 9},
        {"a self-timed skill whose delay runs: the own character", 15, 4, 9, 0, -1, CPcManager::kOwnIndex,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table({{c.code,
                {{fixtures::kSkillTargetType, std::to_string(c.type)}, {fixtures::kSkillDelayMs, "5000"}}}});
        qui.m_nSelectedSlot = 1;
        Page()[0] = c.code;
        // Making the skill current beforehand turns the single press below into an aiming one;
        // otherwise it would only choose the skill.
        qsm.m_nCurrentSkill[1] = c.code;
        // Skill 15 answers a press only while its delay runs, so the delay must be started first.
        // The step after the loop shows the same skill at rest.
        if (c.code == 15)
            qsm.StartSkillCooldown(15);
        g_Pc.m_nTargetIndex = c.pickedIndex;
        g_Pc.m_bTargetIsPc = static_cast<uint8_t>(c.pickedIsPc);
        g_Pc.m_wSkillTargetPc = static_cast<int16_t>(c.selectedPc);
        // 33 is no wanted result in the table, so a -1 afterwards proves that the press cleared
        // the NPC and a 9 that it set one.
        g_Map.m_nSelectedNpc = 33;
        qsm.UseQuickSlot(0);
        EXPECT_EQ(g_Pc.m_wSkillTargetPc, c.wantPc);
        EXPECT_EQ(g_Map.m_nSelectedNpc, c.wantNpc);
    }
    // A self-timed skill at rest chooses nothing.
    Table({{15, {}}});
    Page()[0] = 15;
    qsm.m_nCurrentSkill[1] = 15;
    g_Pc.m_wSkillTargetPc = 12;
    qsm.UseQuickSlot(0);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, 12);
}

TEST_F(QuickBarTest, AHorseSkillAimsAtTheHorseOrTellsItIsAway) {
    Table({{109, {}}});
    Page()[0] = 109;
    qsm.m_nCurrentSkill[1] = 109;
    CharLinkInfo& link = g_Pc.m_MyCharacter.m_LinkInfo;
    // The link holds the horse's index into m_NpcInfo, so entry 5 is both the one checked for its
    // map and the NPC expected as target.
    link.lkIdx = 5;
    // The horse counts as present when its fromCell equals the loaded map, here 3 and 3. Loading
    // map 4 further down breaks the match.
    g_Map.m_NpcInfo[5].fromCell = 3;
    g_Map.m_nLoadedMap = 3;
    g_Pc.m_wSkillTargetPc = 12;
    qsm.UseQuickSlot(0);
    EXPECT_EQ(g_Map.m_nSelectedNpc, 5);
    EXPECT_EQ(g_Pc.m_wSkillTargetPc, -1);
    // On another map and not riding: nothing is chosen.
    g_Map.m_nLoadedMap = 4;
    // The first press left 5 here; without the reset the check below could not tell a refused
    // press from an old choice.
    g_Map.m_nSelectedNpc = -1;
    qsm.UseQuickSlot(0);
    EXPECT_EQ(g_Map.m_nSelectedNpc, -1);
    // TearDown clears the link but not this entry or the loaded map, so both are put back here.
    g_Map.m_NpcInfo[5].fromCell = -1;
    g_Map.m_nLoadedMap = -1;
}

// A use is recognised by the skill's delay starting. Each case spoils at most one condition, so a
// refusal can be traced to that condition alone.
TEST_F(QuickBarTest, TheAutomaticPlayUsesASkillOnlyWhenItsChecksPass) {
    // A lasting skill switched on whose time ran out: its use switches it off.
    struct Case {
        const char* what;
        int mana;
        int walkUse;
        int delayEntry; // a server delay entry of this skill with an end time
        bool used;
    };
    const Case cases[] = {
        {"all checks pass", 1000, 1, 0, true},
        {"too little mana", 0, 1, 0, false},
        {"not usable on foot", 1000, 0, 0, false},
        {"a running server delay", 1000, 1, 30, false},
    };
    g_App.m_nGameMode = CClientApp::kModeWorld;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table({{40,
                {{fixtures::kSkillTimerKind, "2"},
                 {fixtures::kSkillBaseValue, "10"},
                 {fixtures::kSkillStateList, "2"},
                 {fixtures::kSkillDelayMs, "5000"},
                 {38, std::to_string(c.walkUse)}}}});
        // Leaves each case with no server delay but the one it sets itself.
        qsm.ClearSkillDelays();
        if (c.delayEntry != 0)
            qsm.SetSkillDelay(40, 1, c.delayEntry);
        Page()[0] = 40;
        qsm.m_nCurrentSkill[1] = 40;
        // Must come before each press that is to count as a use, since a use switches the skill
        // off; that is why it is repeated for the second press.
        qsm.SetSkillOn(40);
        qui.m_nGauge2Cur = c.mana;
        qui.m_AutoPlay.m_bActive = 1;
        qsm.UseQuickSlot(0);
        EXPECT_EQ(qsm.GetSkillDelayTime(40) > 0.0f, c.used);
        // Without the automatic play the player manager decides alone.
        qui.m_AutoPlay.m_bActive = 0;
        // In the first case the delay is already running from the press above, and without this
        // reset the last check would pass even if the second press did nothing.
        qsm.ResetSkillTimers();
        qsm.SetSkillOn(40);
        qsm.UseQuickSlot(0);
        EXPECT_GT(qsm.GetSkillDelayTime(40), 0.0f);
    }
}

// A skill goes to the lowest empty slot of the page in m_nQuickPage, and only the horse skill also
// becomes current. A refused code or a full page leaves the bar as it was.
TEST_F(QuickBarTest, AddingFillsTheFirstFreeSlotOfThePageShown) {
    qsm.m_nQuickPage = 1;
    qsm.AddToQuickBar(110); // may not stand on the bar
    EXPECT_EQ(Page(1)[0], -1);
    qsm.AddToQuickBar(109); // a horse skill also becomes current
    EXPECT_EQ(Page(1)[0], 109);
    EXPECT_EQ(qsm.GetCurrentSkill(), 109);
    // Filled by hand so that slot 2 is the first free one: 109 stands in slot 0 and 3 in slot 1,
    // hence 40 is expected in slot 2.
    Page(1)[1] = 3;
    qsm.AddToQuickBar(40);
    EXPECT_EQ(Page(1)[2], 40);
    EXPECT_EQ(qsm.GetCurrentSkill(), 109);
    // Slots 0 to 2 are taken already; codes 53 to 57 in slots 3 to 7 fill the page, leaving no
    // room for 41.
    for (int k = 3; k < 8; ++k)
        Page(1)[k] = 50 + k;
    qsm.AddToQuickBar(41); // a full page
    for (int k = 0; k < 8; ++k)
        EXPECT_NE(Page(1)[k], 41);
    EXPECT_EQ(Page(0)[0], -1) << "the other page is untouched";
    for (int code : {7, 300, 556})
        EXPECT_FALSE(CSkillManager::IsQuickBarSkill(code)) << code;
    for (int code : {0, 8, 301 + 1})
        EXPECT_TRUE(CSkillManager::IsQuickBarSkill(code)) << code;
}

TEST_F(QuickBarTest, TheBarFileRoundTripsForItsOwnCharacterOnly) {
    qsm.m_nCurrentSkill[1] = 12;
    for (int k = 0; k < 8; ++k) {
        // The pages get different numbers, 0 to 7 and 100 to 107, so swapped or shifted pages
        // would show after loading.
        Page(0)[k] = k;
        Page(1)[k] = 100 + k;
    }
    qsm.SaveQuickBar();
    // Sixteen slots of four bytes make 64, which leaves 8 bytes for the current skill and the
    // character's number.
    ASSERT_EQ(fs::file_size(BarFile("Aria.dat")), 72u);
    ClearBar();
    qsm.LoadQuickBar();
    EXPECT_EQ(qsm.m_nCurrentSkill[1], 12);
    EXPECT_EQ(Page(0)[7], 7);
    EXPECT_EQ(Page(1)[0], 100);

    // Another character of that name, and a file one byte short, leave the bar.
    ClearBar();
    // The name, and so the file, stays the same; only the number differs from the 4242 it was
    // saved under, which is enough for the load to be refused.
    g_Pc.m_MyEntry.nUnique = 4243;
    qsm.LoadQuickBar();
    EXPECT_EQ(qsm.m_nCurrentSkill[1], -1);
    // The right number is restored first, so that the refusal below can only be due to the length.
    g_Pc.m_MyEntry.nUnique = 4242;
    fs::resize_file(BarFile("Aria.dat"), 71);
    qsm.LoadQuickBar();
    EXPECT_EQ(qsm.m_nCurrentSkill[1], -1);
    EXPECT_EQ(Page(1)[0], -1);
    fs::remove(BarFile("Aria.dat"));
    qsm.LoadQuickBar(); // a missing file
    EXPECT_EQ(qsm.m_nCurrentSkill[1], -1);
}

// Plain names and valid code page 949 names are kept. Any other name is written as an x followed
// by the hex value of every byte, so "../x" with the bytes 2e 2e 2f 78 becomes x2e2e2f78 and holds
// no separator or dot that could lead out of the folder.
TEST_F(QuickBarTest, BarFileNamesStayInTheUserFolder) {
    // The character name is in code page 949 while the expected file name is UTF-8, so the case
    // also covers the conversion between them.
    const std::string korean = plat::Cp949FromUtf8("용사");
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"Aria", "Aria.dat"},      {korean, "용사.dat"},
        {"../x", "x2e2e2f78.dat"}, {"..", "x2e2e.dat"},
        {"a\\b", "x615c62.dat"},   {std::string("\xFF\xFF", 2), "xffff.dat"}, // no code page 949 character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CSkillManager::UserFileName(c.name), c.file);
        qsm.m_nCurrentSkill[1] = 7;
        qsm.SaveUserFile(c.name);
        EXPECT_TRUE(fs::exists(BarFile(c.file)));
    }
    // Where "../x" would have landed if it had been joined to the User folder unchanged.
    EXPECT_FALSE(fs::exists(dir / "x.dat"));
    EXPECT_EQ(CSkillManager::UserFilePath("/game", "Aria"), "/game/User/Aria.dat");
}

// HitTestSlots returns a value and also records m_nHoverSkill and m_nHoverKind. All three have to
// be read together, since the box returns -1 just like a miss and differs only in the recorded
// pair.
TEST_F(QuickBarTest, TheHitTestTriesRowsBoxAndSlotsInOrder) {
    Table({{40, {}}, {41, {}}});
    qsm.LearnSkill(40);
    MenuControl* bar = qui.m_pInterfaceMenu[5].m_Controls;
    bar[24].m_fX = 100.0f;
    bar[24].m_fY = 500.0f;
    qui.m_pInterfaceMenu[17].m_Controls[0].m_fX = 100.0f;
    qui.m_pInterfaceMenu[17].m_Controls[0].m_fY = 100.0f;
    // Called once the controls are placed, because the positions follow them: the window at (100,
    // 100) puts row 0 at (114, 160), and the bar at (100, 500) puts the box at (104, 504).
    qsm.InitSlotPositions();
    Page()[2] = 41;
    qsm.m_nCurrentSkill[1] = 40;
    const auto at = [](int x, int y) {
        qui.m_ptMouse.x = x;
        qui.m_ptMouse.y = y;
        return qsm.HitTestSlots();
    };
    // Row 0 of the skill window lies at (114, 160): only while it is open.
    EXPECT_EQ(at(120, 165), -1);
    EXPECT_EQ(qsm.m_nHoverKind, -1);
    qui.m_bSkillWindowOpen = 1;
    // A window row yields the skill's index as FindSkill gives it, whereas a bar slot further down
    // yields the skill code itself, 41.
    EXPECT_EQ(at(120, 165), qsm.FindSkill(40));
    EXPECT_EQ(qsm.m_nHoverSkill, 40);
    EXPECT_EQ(qsm.m_nHoverKind, 0);
    // The box at (104, 504), slot 2 at (206, 515).
    EXPECT_EQ(at(110, 510), -1);
    EXPECT_EQ(qsm.m_nHoverSkill, 40);
    EXPECT_EQ(qsm.m_nHoverKind, 255);
    EXPECT_EQ(at(210, 520), 41);
    EXPECT_EQ(qsm.m_nHoverKind, 3);
    // The action button empties the hovered slot; over the box nothing.
    qsm.RemoveHoveredQuickSlot();
    EXPECT_EQ(Page()[2], -1);
    // Moves the recorded hover from the slot to the box, where the removal must leave the current
    // skill alone.
    at(110, 510);
    qsm.RemoveHoveredQuickSlot();
    EXPECT_EQ(qsm.m_nCurrentSkill[1], 40);
    EXPECT_EQ(at(5, 5), -1);
    EXPECT_EQ(qsm.m_nHoverSkill, -1);
    EXPECT_EQ(qsm.m_nHoverKind, -1);
}

TEST_F(QuickBarTest, TheDelaySweepUncoversTheIconClockwise) {
    Table({{40, {{fixtures::kSkillTimerKind, "2"}, {fixtures::kSkillDelayMs, "10000"}}}});
    qsm.m_pOverlayTex[1] = device->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8, 1);
    qsm.StartSkillCooldown(40);
    // Read from the manager instead of being written as a number, so the test does not depend on
    // the unit or on adjustments to the table's 10000.
    const float T = qsm.GetSkillDelay(40);
    ASSERT_GT(T, 0.0f);
    qsm.TickDelayTimers(T / 4.0f - qsm.GetSkillDelayTime(40)); // a quarter of the delay run
    ASSERT_TRUE(qsm.DrawDelaySweep(1, 40));
    const std::vector<uint32_t> px = qsm.m_pOverlayTex[1]->ReadPixels();
    // Pixels lie row by row, 32 to a row: (24, 8) is index 8 * 32 + 24 = 280.
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y * 32 + x)]; };
    EXPECT_EQ(at(16, 4), 0u) << "straight up: line 0, uncovered";
    EXPECT_EQ(at(24, 8), 0u) << "up and right: line 45";
    // Black with alpha 0xC8, or 200 of 255, so the icon still shows through faintly.
    EXPECT_EQ(at(16, 28), 0xC8000000u) << "straight down: line 180, covered";
    EXPECT_EQ(at(4, 16), 0xC8000000u) << "left: line 270";
    // The corner lies about 22 pixels from the centre (16, 16), beyond the radius, and stays clear
    // although its direction is not yet uncovered.
    EXPECT_EQ(at(0, 0), 0u) << "outside the circle";
    // At rest there is no sweep.
    qsm.ResetSkillTimers();
    EXPECT_FALSE(qsm.DrawDelaySweep(1, 40));
    qsm.m_pOverlayTex[1].reset();
}

TEST_F(QuickBarTest, TheSkillWindowShowsLevelsWithTheirBonusesAndThePoints) {
    // Skill 45 at level 3 with a status bonus of 1; skill 41 of one level.
    Table({{45, {{36, "10"}}}, {41, {{fixtures::kSkillLevelMode, "2"}, {36, "1"}}}});
    qsm.LearnSkill(45);
    qsm.SetSkillLevel(45, 3);
    qsm.LearnSkill(41);
    qui.m_nSkillBonusB = 1;
    qui.m_nServerValueA = 17;
    qui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    MenuControl& c0 = qui.m_pInterfaceMenu[17].m_Controls[0];
    c0.m_fX = 100.0f;
    c0.m_fY = 50.0f;
    // Everything but the window's flags is ready, so the lack of text can only come from the
    // window being closed.
    qsm.RenderSkillWindow();
    EXPECT_TRUE(device->TextDraws().empty()) << "only while the window is open";
    qui.m_pInterfaceMenu[17].m_bShown = 1;
    qui.m_bSkillWindowOpen = 1;
    qsm.RenderSkillWindow();
    std::vector<std::pair<std::string, uint32_t>> levels;
    std::string points;
    for (const auto& t : device->TextDraws()) {
        // Texts are told apart by position, relative to the control at (100, 50): levels start 204
        // to the right, and the points stand 113 right and 33 down.
        if (t.rect.left == 304)
            levels.emplace_back(t.text, t.colour);
        if (t.rect.left == 213 && t.rect.top == 83)
            points = t.text;
    }
    // Two rows only; the status bonus shows green, the one-level skill black.
    EXPECT_EQ(levels,
              (std::vector<std::pair<std::string, uint32_t>>{{"4/10", 0xFF008700u}, {"1/1", 0xFF000000u}}));
    EXPECT_EQ(points, "17");
    qui.m_nSkillBonusB = 0;
    device->EndScene();
}

TEST_F(QuickBarTest, ALearningTooltipGrowsWithItsPrerequisitesAndStaysOnScreen) {
    Table({{40, {}},
           {41,
            {{fixtures::kSkillPrereq1, "40"},
             {fixtures::kSkillPrereq2, "60000"},
             {fixtures::kSkillPrereq3, "40"}}},
           {42,
            {{fixtures::kSkillPrereq1, "40"},
             {fixtures::kSkillPrereq2, "40"},
             {fixtures::kSkillPrereq3, "40"}}}});
    qui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
    qui.m_pBackTex = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    // The number of sprites before the call gives the index of the first one the tooltip draws,
    // its background box. Returned are its x, its y and its vertical scale, which serves as the
    // height; at() throws if nothing was drawn.
    const auto box = [&](int code, int x, int y) {
        qui.m_ptMouse.x = x;
        qui.m_ptMouse.y = y;
        const size_t before = device->SpriteDraws().size();
        qsm.ShowLearnTooltip(code);
        const plat::GfxSpriteDraw& d = device->SpriteDraws().at(before);
        return std::array<float, 3>{d.translation.x, d.translation.y, d.scaling.y};
    };
    // The box stands 30 right of and 40 below the pointer. Its height is 120 plus 15 for each
    // prerequisite, so three give 165.
    EXPECT_EQ(box(42, 100, 100), (std::array<float, 3>{130.0f, 140.0f, 165.0f})) << "three prerequisites";
    EXPECT_EQ(box(41, 100, 100)[2], 150.0f) << "60000 is no prerequisite";
    // Near the right and bottom edges of 800 x 600 the box moves left and up.
    EXPECT_EQ(box(42, 700, 500), (std::array<float, 3>{520.0f, 375.0f, 165.0f}));
    // The learned-skill tooltip: 75 pixels and one line of description.
    EXPECT_EQ(box(40, 100, 100)[2], 120.0f) << "none";
    const size_t before = device->SpriteDraws().size();
    qsm.ShowSkillTooltip(40);
    EXPECT_EQ(device->SpriteDraws().at(before).scaling.y, 90.0f);
    device->EndScene();
}

TEST_F(QuickBarTest, TheLearningPageStopsAtTheListsEndAndDimsWhileConfirming) {
    Table({{9, {}}, {56, {}}});
    qui.InitSlotCodeTables();
    qsm.m_pIconTex[0] = device->CreateTexture(256, 256, plat::GfxFormat::A8R8G8B8);
    qsm.m_pIconTex[1] = device->CreateTexture(256, 256, plat::GfxFormat::A8R8G8B8);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    // Collects the colours of all icon draws so far, recognised by their texture. The device keeps
    // earlier draws, so the count grows from call to call and back() is the latest icon.
    const auto icons = [&] {
        std::vector<uint32_t> colours;
        for (const auto& d : device->SpriteDraws())
            if (d.texture == qsm.m_pIconTex[0].get() || d.texture == qsm.m_pIconTex[1].get())
                colours.push_back(d.colour);
        return colours;
    };
    qui.m_nLearnPage = 6; // the one skill 9
    qui.m_nLearnRow = 0;
    qui.DrawLearnPageContents();
    ASSERT_EQ(icons().size(), 1u) << "the page stops at the list's end";
    qui.m_pInterfaceMenu[27].m_bShown = 1;
    qui.DrawLearnPageContents();
    // Each colour channel drops to 0x64, or 100 of 255, while alpha stays full: the icon darkens
    // without becoming transparent.
    EXPECT_EQ(icons().back(), 0xFF646464u) << "dim while the confirmation is open";
    qui.m_nLearnPage = 99; // no such list
    qui.DrawLearnPageContents();
    // Still the two icons of the earlier calls, so the unknown page added none.
    EXPECT_EQ(icons().size(), 2u);
    device->EndScene();
    qsm.m_pIconTex[0].reset();
    qsm.m_pIconTex[1].reset();
}

} // namespace
