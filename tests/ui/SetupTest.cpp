// The interface manager's start values, text-box placement, the automatic
// buff list and the message box's hiding.
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "app/GameOptions.h"
#include "ui/InterfaceManager.h"

namespace {

// Checks how the interface manager gets its state: from the constructor, Reset, Init, the screen
// size and the data files in the archive. The tests work on the global manager through ui, except
// the one that builds a fresh one, so they spoil or clear the fields they care about first and
// then call the method under test. Files come from UseArchive, which has to run before the call
// that reads them.
class SetupTest : public uitest::UiFixture {
protected:
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(SetupTest, ResetGivesTheStartValues) {
    // These fields are set to values other than the start values, so the checks below can only
    // pass if Reset wrote them.
    ui.m_nScreenMode = 5;
    ui.m_nChatFilter = 0;
    ui.m_nHoverWindow = 3;
    ui.m_PartyList[4].nId = 77;
    ui.m_nTextInputPurpose = 1;
    ui.m_bLowerInterfaceShown = 0;
    ui.Reset();
    EXPECT_EQ(ui.m_nScreenMode, 0);
    EXPECT_EQ(ui.m_bIdBoxActive, 1);
    // In these fields -1 stands for nothing chosen, since 0 is a usable index.
    for (int v : {ui.m_nSelectedSlot, ui.m_nDeleteSlot, ui.m_nServerIndex, ui.m_nHoverWindow,
                  ui.m_nHoverControl, ui.m_nPressedWindow, ui.m_nPressedControl, ui.m_nChosenSkill,
                  ui.m_nLearnPage, ui.m_nLearnChoice, ui.m_nTradePartner, ui.m_nInviteValues[2],
                  ui.m_nTargetValues[1], ui.m_nWindow32Values[1], ui.m_nServerListValues[2]})
        EXPECT_EQ(v, -1);
    // 0x3F has the six low bits set, so the filter starts with each of those bits on.
    EXPECT_EQ(ui.m_nChatFilter, 0x3F);
    for (uint8_t tab : ui.m_bChatTabs)
        EXPECT_EQ(tab, 1);
    EXPECT_EQ(ui.m_byQuestTab, 1);
    for (const PartyMember& m : ui.m_PartyList)
        EXPECT_EQ(m.nId, -1);
    EXPECT_EQ(ui.m_nTextInputPurpose, 0xFF);
    EXPECT_EQ(ui.m_bInventoryUnlocked, 1);
    EXPECT_EQ(ui.m_bShopViewDone, 1);
    EXPECT_EQ(ui.m_bLowerInterfaceShown, 1);
    EXPECT_EQ(ui.m_bSlotHoverEnabled, 1);
    EXPECT_EQ(ui.m_pInterfaceMenu[5].m_Controls[64].m_bHidden, 1);
    EXPECT_FALSE(ui.m_pBackTexture);
}

TEST_F(SetupTest, ConstructedState) {
    // A fresh manager (on the heap: it is large) shows nothing and has an
    // empty item table; the server lines start empty.
    auto fresh = std::make_unique<CInterfaceManager>();
    for (int n = 0; n < CInterfaceManager::kWindowCount; ++n)
        EXPECT_FALSE(fresh->IsWindowShown(n)) << n;
    EXPECT_EQ(fresh->m_nScreenMode, 0);
    EXPECT_EQ(fresh->m_nItemIndexCount, 0);
    EXPECT_EQ(fresh->m_pItemIndex, nullptr);
    // An unused server group is marked by the value 60000 and position 255, and an unused line of
    // the slot map by 255, because 0 would be a real position.
    for (const ServerGroupRecord& g : fresh->m_ServerList.groups) {
        EXPECT_EQ(g.nValue, 60000);
        EXPECT_EQ(g.byPosition, 255);
    }
    for (const auto& row : fresh->m_ServerList.slotMap)
        for (uint8_t line : row)
            EXPECT_EQ(line, 255);
    // The two bytes form one number, low byte first: 205 + 1 * 256 = 461.
    EXPECT_EQ(fresh->m_ListWindows.detail[0] | fresh->m_ListWindows.detail[1] << 8, 461);
    EXPECT_FLOAT_EQ(fresh->m_BannerText.fTime, -1.0f);
    EXPECT_EQ(fresh->m_Charm.nChosen, -1);
    EXPECT_EQ(fresh->m_AutoPlay.m_Flags[0], 1);
    EXPECT_EQ(fresh->m_ServerSelect.byMode, 2);
    EXPECT_EQ(fresh->m_ServerSelect.byLimit1, 40);
    // One control of one window stands for the defaults a control is built with, before a menu
    // file is read into it.
    const MenuControl& c = fresh->m_pInterfaceMenu[3].m_Controls[7];
    EXPECT_EQ(c.m_rcSource[2], 64);
    EXPECT_FLOAT_EQ(c.m_fX, 10.0f);
    EXPECT_EQ(c.m_nReserved68[4], -1);
    EXPECT_EQ(fresh->m_pInterfaceMenu[3].m_nHotControl, 1000);
}

TEST_F(SetupTest, EditBoxesArePlacedForTheScreenSize) {
    struct Case {
        int size, box;
        EditBoxPlace place;
    };
    // Each case gives a screen size, a box and its wanted place. Box 3 shows the effect of the
    // size: from size 0 to size 2 its y goes from 581 to 749, while x, width and height stay.
    const Case cases[] = {
        {0, 3, {123, 581, 295, 13}},
        {2, 3, {123, 749, 295, 13}},
        {8, 7, {604, 193, 163, 14}},
        {1, 8, {380, 207, 163, 14}},
        {0, 11, {65, 158, 250, 168}},
        {2, 12, {65, 216, 315, 230}},
        {2, 13, {580, 380, 660, 400}},
        {0, CInterfaceEditBoxes::kMultiLinePlace, {65, 198, 220, 148}},
        {4, CInterfaceEditBoxes::kNoticePlace, {65, 238, 220, 60}},
    };
    for (const Case& c : cases) {
        // The size has to be set first, as LayoutEditBoxes works the places out from it.
        SetScreenSize(c.size);
        ui.LayoutEditBoxes(device.get());
        const EditBoxPlace& p = ui.m_EditBoxPlace[c.box];
        EXPECT_EQ((std::vector<int>{p.x, p.y, p.nWidth, p.nHeight}),
                  (std::vector<int>{c.place.x, c.place.y, c.place.nWidth, c.place.nHeight}))
            << c.size << " " << c.box;
    }
    // One text limit for each box, in box order. The loop reads up to kEditBoxCount, so a new box
    // needs an entry here as well.
    const int limits[] = {11, 11, 11, 45, 11, 17, 17, 27, 27, 11, 4, 24, 24, 7, 3, 3, 11, 11, 11};
    for (int i = 0; i < CInterfaceEditBoxes::kEditBoxCount; ++i)
        EXPECT_EQ(ui.m_EditBox[i].m_nLimit, limits[i]) << i;
    EXPECT_EQ(ui.m_MultiLineEditBox.m_nLimit, 700);
    EXPECT_EQ(ui.m_NoticeEditBox.m_nLimit, 128);
    EXPECT_TRUE(ui.m_EditBox[0].m_pFont);
}

TEST_F(SetupTest, AutoBuffListIsReadUpToItsEnd) {
    struct Case {
        std::string file;
        int result;
        std::vector<int> found, missing;
    };
    // Codes 101 to 170, six more than the list takes: the last one kept is 164, and 165 is the
    // first one left out.
    std::string many;
    for (int i = 1; i <= 70; ++i)
        many += "item\t" + std::to_string(100 + i) + "\r\n";
    // Each case holds the file, the wanted return value, and the codes that must and must not be
    // found. A line with one token ends the list but still returns 1, while a line without tokens
    // returns 0; the entries read before it count in both cases.
    const Case cases[] = {
        {"// comment\r\nlabel\t1234\r\n", 1, {1234}, {0}},
        {"a\t5\r\nb\r\nc\t7\r\n", 1, {5}, {7}},  // a line with one token stores 0: the list ends there
        {"a\t5\r\n\t\r\nc\t7\r\n", 0, {5}, {7}}, // a line with no token ends the reading
        {many, 1, {101, 164}, {165, 170}},       // at most 64 entries
    };
    for (const Case& c : cases) {
        // The list is loaded anew for each case, without a reset in between, so entries of the
        // case before must not survive.
        UseArchive({{"interface\\item\\AutoBuffItem.dat", c.file}});
        EXPECT_EQ(ui.LoadAutoBuffItems(""), c.result);
        for (int code : c.found)
            EXPECT_TRUE(ui.IsAutoBuffItem(code)) << code;
        for (int code : c.missing)
            EXPECT_FALSE(ui.IsAutoBuffItem(code)) << code;
    }
    UseArchive({});
    EXPECT_EQ(ui.LoadAutoBuffItems(""), 0);
    EXPECT_FALSE(ui.IsAutoBuffItem(1234));
}

TEST_F(SetupTest, HiddenMessageBoxStaysHiddenWhenShownAgain) {
    const std::string file = uitest::MenuFile({}, {uitest::Ctl(0, 0, 50, 50), uitest::Ctl(0, 0, 50, 50)});
    // The window is read straight from memory, so that it has two real controls. Without them the
    // hover and draw checks below would pass on an empty window.
    ui.m_pInterfaceMenu[12].LoadMenuImage(12, reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                          MenuScreen::ForSize(0));
    ui.OpenWindow(12);
    ui.HideMessageBox();
    EXPECT_FALSE(ui.IsWindowShown(12));
    ui.OpenWindow(12);
    // w starts at 0, a valid window number, so the -1 below can only come from FindHover.
    int w = 0, c = 0;
    ui.FindHover(350, 180, w, c);
    EXPECT_EQ(w, -1);
    device->BeginScene();
    ui.m_pInterfaceMenu[12].DrawControls(12);
    device->EndScene();
    // Opening the window again must not undo the hiding: it takes no hover and draws no sprite,
    // even when DrawControls is called for it directly.
    EXPECT_TRUE(device->SpriteDraws().empty());
}

TEST_F(SetupTest, InitMakesTheSpriteAndTheFirstWindows) {
    UseArchive({{"interface\\0.menu", uitest::MenuFile({}, {uitest::Ctl(0, 0, 5, 5)})},
                {"interface\\tex\\img_bg.tga", uitest::Tga(4, 4, 0xFF808080u)}});
    // Dropped first, so that the sprite found after Init is one that Init made.
    ui.m_pSprite.reset();
    EXPECT_EQ(ui.Init(""), plat::kOk);
    EXPECT_TRUE(ui.m_pSprite);
    EXPECT_TRUE(ui.m_pFont);
    EXPECT_TRUE(ui.m_pBackTexture);
    // This texture stays empty, and Init still reports success.
    EXPECT_FALSE(ui.m_pExplanTexture);
    EXPECT_EQ(ui.m_pInterfaceMenu[0].m_nControlCount, 1u);
    EXPECT_FALSE(ui.IsWindowShown(12));
}

TEST_F(SetupTest, InitMakesTheOptionsCopyAndTheOptionsWindowRefreshesIt) {
    UseArchive({});
    CGameSettings& settings = g_App.m_Settings;
    const CGameSettings saved = settings;
    settings.sShadow = 2;
    settings.byGameType = 1;
    // Without a copy in place Init has to make one, and the new copy must already carry the
    // settings changed above.
    ui.m_pGameOptions.reset();
    EXPECT_EQ(ui.Init(""), plat::kOk);
    ASSERT_TRUE(ui.m_pGameOptions);
    EXPECT_EQ(ui.m_pGameOptions->m_byShadow, 2);
    EXPECT_EQ(ui.m_pGameOptions->m_byGameType, 1);

    // Opening the options window takes the settings again, dropping what
    // was changed but not applied.
    settings.sShadow = 0;
    // The copy now differs from the settings in both fields. Opening the window must bring shadow
    // to the new 0, game type back from 0 to 1, and the changed mark to 0.
    ui.m_pGameOptions->m_byGameType = 0;
    ui.m_pGameOptions->m_bChanged = 1;
    ui.OpenWindow(CGameOptions::kWindow);
    EXPECT_EQ(ui.m_pGameOptions->m_byShadow, 0);
    EXPECT_EQ(ui.m_pGameOptions->m_byGameType, 1);
    EXPECT_EQ(ui.m_pGameOptions->m_bChanged, 0);
    ui.CloseWindow(CGameOptions::kWindow);
    settings = saved;
}

TEST_F(SetupTest, EveryWorldEntryReadsTheQuestListAgain) {
    const std::string line = ":\t3\t1\t1\t1\t0\t0\t0\t0\t0\t0\tquest\r\n";
    // The quest list has to load even with no character slot chosen.
    ui.m_nPlaySlot = -1;
    ui.m_nSelectedSlot = -1;
    // The count goes down as well as up. A load that added to the old list would give 2 + 1 = 3 on
    // the second pass, where 1 is wanted.
    for (int lines : {2, 1, 3}) {
        std::string file;
        for (int i = 0; i < lines; ++i)
            file += line;
        UseArchive({{"Etc\\Quest\\QuestList.dat", file}});
        ui.LoadInterfaceResources();
        EXPECT_EQ(ui.m_nQuestListCount, lines);
        EXPECT_STREQ(ui.m_QuestList[0].szName, "quest");
    }
    ui.ResetMapEntryState();
}

TEST_F(SetupTest, AutoPlayResetSetsTheFirstFlagOnly) {
    CAutoPlay& play = ui.m_AutoPlay;
    // Values are put in the active mark, two flags and a potion slot, so the checks tell clearing
    // from never having been set. Flag 0 is the exception: it goes from 0 to 1.
    play.m_bActive = 1;
    play.m_Flags[0] = 0;
    play.m_Flags[3] = 9;
    play.m_Potions[2].m_Item.nItemCode = 55;
    play.Reset();
    EXPECT_EQ(play.m_bActive, 0);
    EXPECT_EQ(play.m_Flags[0], 1);
    EXPECT_EQ(play.m_Flags[3], 0);
    EXPECT_EQ(play.m_Potions[2].m_Item.nItemCode, 0);
}

} // namespace
