// The new-player guide: the notes files by class, a level's notes slots, the
// box's states through the button, the close button and level changes, and
// its drawing on the null device.
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/Guide.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A notes file: the title, then per level a heading and five notes "L<level>n<k>".
std::string NotesFile(const std::string& title, int nLevels) {
    // The number after "n" is the note's place in the file, not its slot, so the tests can tell
    // from the text which line went where.
    std::string s = title + "\r\n";
    for (int level = 1; level <= nLevels; ++level) {
        s += "level " + std::to_string(level) + "\r\n";
        for (int k = 0; k < 5; ++k)
            s += "L" + std::to_string(level) + "n" + std::to_string(k) + "\r\n";
    }
    return s;
}

// Gives each test a fresh global guide in world mode, a mouse it can place, and an open scene on
// the null device.
class GuideTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Guide = CGuide();
        // The mouse object must exist before Mouse() writes the cursor through it.
        if (!g_Input.m_pMouse)
            g_Input.m_pMouse = std::make_unique<CMouse>();
        // Parks the cursor outside the screen, so nothing is hovered until a test moves it.
        Mouse(-100, -100);
        ASSERT_EQ(device->BeginScene(), plat::kOk); // the null device logs draws in a scene
    }
    // The guide, the string table, the mouse and the game mode are globals that outlive the test,
    // so they are put back before the base fixture goes down.
    void TearDown() override {
        device->EndScene();
        g_Guide = CGuide();
        // Entries 275 to 279 are the headings the drawing test writes; left filled, they would
        // show up in later tests.
        for (int i = 0; i < 5; ++i)
            g_InterfaceManager.m_InterfaceStrTable.szShort[275 + i][0] = '\0';
        g_Input.m_pMouse.reset();
        g_App.m_nGameMode = m_nSavedMode;
        UiFixture::TearDown();
    }
    static void Mouse(int x, int y) {
        g_Input.m_pMouse->m_nCursorX = x;
        g_Input.m_pMouse->m_nCursorY = y;
    }
    // Puts the picture and two notes files in the archive: the given text for classes 0 and 1, and
    // a 30-level file for classes 3 to 5. The failed assertion ends only this helper, not the
    // calling test.
    void UseGuideFiles(const std::string& warrior) {
        UseArchive({{"Etc\\Guide\\0000.tex", uitest::Tga(160, 64, 0xFFFFFFFFu)},
                    {"Etc\\guide\\ninfo_0000.dat", warrior},
                    {"Etc\\guide\\ninfo_0002.dat", NotesFile("mage title", 30)}});
        g_Guide.LoadImages();
        ASSERT_EQ(g_Guide.m_bEnabled, 1);
    }
    static std::vector<std::string> Slots() {
        return std::vector<std::string>(std::begin(g_Guide.m_szNotes), std::end(g_Guide.m_szNotes));
    }

    int m_nSavedMode = 0;
};

// Several classes share one file, and 7 and 51 both give 0010.
TEST_F(GuideTest, EachClassReadsItsNotesFile) {
    const struct {
        int nClass;
        const char* file;
    } cases[] = {{0, "0000"}, {1, "0000"}, {2, "0001"}, {3, "0002"}, {4, "0002"},
                 {5, "0002"}, {6, "0003"}, {7, "0010"}, {51, "0010"}};
    for (const auto& c : cases)
        EXPECT_EQ(CGuide::NotesFile(c.nClass), std::string("Etc\\guide\\ninfo_") + c.file + ".dat")
            << c.nClass;
}

// The file order is not the slot order: the first two notes of a level go to slots 1 and 2, the
// third to slot 0, and the last two to slots 3 and 4. The arguments of LoadLevelNotes are the
// level, then the class.
TEST_F(GuideTest, ALevelsFiveNotesFillTheirSlots) {
    UseGuideFiles(NotesFile("warrior title", 30));
    g_Guide.LoadLevelNotes(0, 1); // level 0 counts as 1
    EXPECT_STREQ(g_Guide.m_szTitle, "warrior title");
    EXPECT_EQ(Slots(), (std::vector<std::string>{"L1n2", "L1n0", "L1n1", "L1n3", "L1n4"}));

    // The same level again reads nothing.
    UseArchive({});
    // With the archive empty the notes could not be read again. Level 1 matches the earlier level
    // 0, and class 1 uses the same file as class 0.
    g_Guide.LoadLevelNotes(1, 1);
    EXPECT_EQ(Slots()[1], "L1n0");

    // Classes 3 and 5 share a file; a file that ends early keeps what was read.
    UseGuideFiles(NotesFile("warrior title", 2).substr(0, 75));
    // Fills the slots from the other file first, so that notes left over from it can be recognised
    // after the short read.
    g_Guide.LoadLevelNotes(30, 5);
    EXPECT_STREQ(g_Guide.m_szTitle, "mage title");
    EXPECT_EQ(Slots(), (std::vector<std::string>{"L30n2", "L30n0", "L30n1", "L30n3", "L30n4"}));
    g_Guide.LoadLevelNotes(2, 0);
    // The title line takes 15 bytes, level 1 takes 39, the heading of level 2 takes 9 and its
    // first two notes 12, together 75. The file therefore ends after L2n1: slots 1 and 2 are new,
    // while 0, 3 and 4 keep level 30.
    EXPECT_EQ(Slots(), (std::vector<std::string>{"L30n2", "L2n0", "L2n1", "L30n3", "L30n4"}));
}

TEST_F(GuideTest, TheButtonAndTheCloseButtonTakeClicksOnTheirEdges) {
    UseGuideFiles(NotesFile("t", 30));
    g_Guide.LoadLevelNotes(3, 0);
    g_Guide.ResetNoticeBox(3);
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kButton);
    // The entry is the level minus one.
    EXPECT_EQ(g_Guide.m_nEntry, 2);

    // x = 28 is refused and x = 27 is taken at the same height, so the right edge belongs to the
    // button. The argument of HandleMouse tells a click (1) from a mere hover (0), and only a
    // click changes the state.
    Mouse(28, 458); // just outside the button
    EXPECT_FALSE(g_Guide.HandleMouse(1));
    Mouse(27, 458);
    EXPECT_FALSE(g_Guide.HandleMouse(0));
    EXPECT_TRUE(g_Guide.HandleMouse(1));
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kOpen);

    // Hovering sets m_bCloseHover but returns false, so the mouse is not taken; one pixel further
    // right clears it again. The click at (408, 1) tries the opposite corner, and both corners
    // count as inside.
    Mouse(426, 19); // the close button's corner: hovered, then clicked
    EXPECT_FALSE(g_Guide.HandleMouse(0));
    EXPECT_EQ(g_Guide.m_bCloseHover, 1);
    Mouse(427, 19);
    EXPECT_FALSE(g_Guide.HandleMouse(0));
    EXPECT_EQ(g_Guide.m_bCloseHover, 0);
    Mouse(408, 1);
    EXPECT_TRUE(g_Guide.HandleMouse(1));
    // The close button leads back to the blinking button, unlike the toggle, which hides the open
    // box altogether.
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kButton);

    // The hotkey's toggle opens and hides; closing hides.
    g_Guide.ToggleNoticeBox();
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kOpen);
    g_Guide.ToggleNoticeBox();
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kHidden);
    // This point lies on the button's area, so the click is refused because of the hidden state
    // and not because of its place.
    Mouse(10, 440);
    EXPECT_FALSE(g_Guide.HandleMouse(1)); // nothing shown, nothing taken

    // Outside the world the button blinks again only at level 1.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    g_Guide.ResetNoticeBox(5);
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kHidden);
    g_Guide.ResetNoticeBox(1);
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kButton);
}

TEST_F(GuideTest, ALevelUpOpensTheBoxUpToLevelThirty) {
    UseGuideFiles(NotesFile("t", 30));
    // Job 0 selects the file given to UseGuideFiles above.
    g_Pc.m_MyEntry.nJob = 0;
    const int own = g_Pc.m_MyEntry.nUnique;
    g_Guide.LoadLevelNotes(1, 0);
    g_Guide.ResetNoticeBox(1);
    // A level change reaches the guide through the player manager: the message with the own unique
    // number loads the notes of the new level and opens the box.
    g_Pc.OnSM_313(own, 30, 0, 0);
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kOpen);
    EXPECT_EQ(Slots()[1], "L30n0");
    g_Pc.OnSM_313(own, 31, 0, 0);
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kHidden);
    EXPECT_EQ(Slots()[1], "L30n0"); // nothing read for 31
    // Past level 30 the toggle has no effect either, so the box stays hidden.
    g_Guide.ToggleNoticeBox();
    EXPECT_EQ(g_Guide.GetBoxState(), CGuide::kHidden);
}

TEST_F(GuideTest, TheButtonBlinksAndTheBoxShowsTheWrappedNotes) {
    std::string file = NotesFile("first steps", 1);
    // Slot 1 (the block's first note): 64 bytes, a blank that is skipped, 10 more.
    const std::string longNote = std::string(64, 'x') + " " + std::string(10, 'y');
    // The file has a single level, so the first "L1n0" found is the only one. The replacement is
    // 75 bytes long and must wrap at 64.
    file.replace(file.find("L1n0"), 4, longNote);
    UseGuideFiles(file);
    g_Guide.LoadLevelNotes(1, 0);
    g_Guide.ResetNoticeBox(1);
    for (int i = 0; i < 5; ++i)
        std::snprintf(g_InterfaceManager.m_InterfaceStrTable.szShort[275 + i],
                      sizeof(g_InterfaceManager.m_InterfaceStrTable.szShort[0]), "Head %d", i);
    std::unique_ptr<plat::GfxSprite> sprite = device->CreateSprite();
    std::unique_ptr<plat::GfxFont> font = device->CreateFont({"Courier", 12, plat::kFontNormal});

    std::vector<int> phases;
    // The picture changes every 500 ms: 10000 to 10499 give 20 when divided by 500, 10500 gives 21
    // and 11000 gives 22. Even results show the picture at 47, odd ones the picture at 74.
    for (uint32_t t : {10000u, 10200u, 10499u, 10500u, 11000u}) {
        StoreFrameTime(t);
        // Without this the draws of the earlier frames would still be in the log and the count of
        // one would fail.
        device->ClearCallLog();
        g_Guide.Render(sprite.get(), font.get());
        ASSERT_EQ(device->SpriteDraws().size(), 1u);
        EXPECT_EQ(device->SpriteDraws()[0].translation.y, 431.0f);
        phases.push_back(device->SpriteDraws()[0].source.left);
    }
    EXPECT_EQ(phases, (std::vector<int>{47, 47, 47, 74, 47}));

    g_Guide.ToggleNoticeBox();
    device->ClearCallLog();
    g_Guide.Render(sprite.get(), font.get());
    const auto& draws = device->SpriteDraws();
    ASSERT_EQ(draws.size(), 10u);
    EXPECT_EQ(draws[0].scaling.x, 415.0f);
    EXPECT_EQ(draws[0].scaling.y, 569.0f);
    EXPECT_EQ(draws[9].source.left, 138);
    EXPECT_EQ(draws[9].source.top, 0);

    struct Line {
        std::string text;
        int top;
        uint32_t colour;
    };
    std::vector<Line> lines;
    for (const auto& t : device->TextDraws())
        lines.push_back({t.text, t.rect.top, t.colour});
    const uint32_t head = 0xff00d2d2u, white = 0xffffffffu;
    // Each heading is followed by the note of its slot, so L1n2 stands under Head 0 and the long
    // note takes two rows under Head 1. The title is drawn last.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"Head 0", head},
        {"L1n2", white},
        {"Head 1", head},
        {std::string(64, 'x'), white},
        {std::string(10, 'y'), white},
        {"Head 2", head},
        {"L1n1", white},
        {"Head 3", head},
        {"L1n3", white},
        {"Head 4", head},
        {"L1n4", white},
        {"first steps", 0xfffa6e6eu},
    };
    // Must stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].text, expected[i].first);
        EXPECT_EQ(lines[i].colour, expected[i].second);
        // Rows are 16 pixels apart and a wrapped line pushes the rest down: Head 2 is row 5 at 29
        // + 80 = 109, and the title is row 11 at 205.
        EXPECT_EQ(lines[i].top, 29 + 16 * static_cast<int>(i));
    }
}

} // namespace
