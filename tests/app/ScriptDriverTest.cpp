// The development script: its steps as read, the refusals that name the
// line, and why a cell click cannot run.
#include "app/ScriptDriver.h"
#include "world/MapFixture.h"

#include "app/ClientApp.h"
#include "platform/MathOps.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "world/Camera.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Kind = CScriptDriver::ScriptStep::Kind;

TEST(ScriptDriver, ReadsEveryStep) {
    CScriptDriver script;
    std::string error;
    // The comment and the empty line give no step but still count as lines, so the first two steps
    // carry the numbers 2 and 4. The first line ends in CR LF, the others in LF. In the log step
    // the extra space before the text is dropped and the one after it is kept, because it belongs
    // to the text being waited for.
    ASSERT_TRUE(script.Parse("# the road\r\n"
                             "timeout 5000\n"
                             "\n"
                             "wait screen 1\n"
                             "wait mode 2\n"
                             "wait window 47\n"
                             "wait fade 3\n"
                             "wait log  RecvMsg : SM_WARP \n"
                             "click 3 20\n"
                             "type 새 용사\n"
                             "key Return\n"
                             "shot\n"
                             "frames 10\n"
                             "mark start\n"
                             "close\n"
                             "point 512 300\n"
                             "cell 22 28\n"
                             "wait move 22 28\n"
                             "wait at 22 28\n"
                             "wait item warehouse 200 2147483647\n"
                             "wait action 294\n"
                             "hold Left Ctrl\n"
                             "wait skill 13 2\n"
                             "wait booster 1 268475683 79200\n"
                             "wait action 312 9126\n"
                             "wait banner Event tonight\n"
                             "wait help\n"
                             "wpoint 6 79 329\n"
                             "wrpoint 9 24 23\n"
                             "wait durability 30 9\n"
                             "wait crowd 256 200\n"
                             "hover 6 10\n"
                             "wait listed 2\n"
                             "wait quick 173\n"
                             "wait window 37 0\n"
                             "npc 1 5051\n"
                             "wait quest 502 0\n"
                             "wait held 268476195\n",
                             error))
        << error;
    const auto& steps = script.Steps();
    // 38 lines less the comment and the empty one. This is an ASSERT because the loop below uses
    // the same index for both lists.
    ASSERT_EQ(steps.size(), 36u);
    struct Expected {
        Kind kind;
        int line, a, b;
        std::string text;
    };
    // An operand that may be left out gets a value of its own: "wait window 47" has b = 1, the
    // same as asking for an open window, and "wait action 294" has b = -1, which a script cannot
    // write itself. Steps without numbers leave a and b at 0.
    const Expected expected[] = {
        {Kind::Timeout, 2, 5000, 0, ""},
        {Kind::WaitScreen, 4, 1, 0, ""},
        {Kind::WaitMode, 5, 2, 0, ""},
        {Kind::WaitWindow, 6, 47, 1, ""},
        {Kind::WaitFade, 7, 3, 0, ""},
        {Kind::WaitLog, 8, 0, 0, "RecvMsg : SM_WARP "},
        {Kind::Click, 9, 3, 20, ""},
        {Kind::Type, 10, 0, 0, "새 용사"},
        {Kind::Key, 11, 0, 0, "Return"},
        {Kind::Shot, 12, 0, 0, ""},
        {Kind::Frames, 13, 10, 0, ""},
        {Kind::Mark, 14, 0, 0, "start"},
        {Kind::Close, 15, 0, 0, ""},
        {Kind::Point, 16, 512, 300, ""},
        {Kind::Cell, 17, 22, 28, ""},
        {Kind::WaitMove, 18, 22, 28, ""},
        {Kind::WaitAt, 19, 22, 28, ""},
        {Kind::WaitItem, 20, 200, 2147483647, ""},
        {Kind::WaitAction, 21, 294, -1, ""},
        {Kind::Hold, 22, 0, 0, "Left Ctrl"},
        {Kind::WaitSkill, 23, 13, 2, ""},
        {Kind::WaitBooster, 24, 1, 268475683, ""},
        {Kind::WaitAction, 25, 312, 9126, ""},
        {Kind::WaitBanner, 26, 0, 0, "Event tonight"},
        {Kind::WaitHelp, 27, 0, 0, ""},
        {Kind::WindowPoint, 28, 79, 329, ""},
        {Kind::WindowRightPoint, 29, 24, 23, ""},
        {Kind::WaitDurability, 30, 30, 9, ""},
        {Kind::WaitCrowd, 31, 256, 200, ""},
        {Kind::Hover, 32, 6, 10, ""},
        {Kind::WaitListed, 33, 2, 0, ""},
        {Kind::WaitQuick, 34, 173, 0, ""},
        {Kind::WaitWindow, 35, 37, 0, ""},
        {Kind::Npc, 36, 1, 5051, ""},
        {Kind::WaitQuest, 37, 502, 0, ""},
        {Kind::WaitHeld, 38, 268476195, 0, ""},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].kind, expected[i].kind) << i;
        EXPECT_EQ(steps[i].nLine, expected[i].line) << i;
        EXPECT_EQ(steps[i].a, expected[i].a) << i;
        EXPECT_EQ(steps[i].b, expected[i].b) << i;
        EXPECT_EQ(steps[i].text, expected[i].text) << i;
    }
    // The third number is checked by position, since the table has no column for it. For an item
    // step c is the container, given by name in the script and kept as a number, while a and b are
    // the slot and the item.
    EXPECT_EQ(steps[17].c, 4) << "the warehouse";
    EXPECT_EQ(steps[21].c, 79200) << "the counter";
    // The window comes first in the script line but is kept in c, so that a and b hold the place,
    // as they do for a plain point step.
    EXPECT_EQ(steps[25].c, 6) << "the window";
    EXPECT_EQ(steps[26].c, 9) << "the window";
    // Parsing runs nothing, so a script that has just been read still has its steps ahead of it.
    EXPECT_FALSE(script.IsDone());
}

TEST(ScriptDriver, BadLinesAreRefusedWithTheirNumber) {
    // The rows go through missing operands, text after a number, and values just past a limit.
    // Window 91 and control 256 are refused, as are inventory slot 144, quest state 256 and
    // 2147483648, one more than an int holds. Rectangles need a width and height above 0. A minus
    // sign is refused even where the parsed step uses -1 itself, as in "wait action 312 -4". Key
    // names are looked up while reading, so a misspelt key is found before the script runs.
    const char* bad[] = {
        "jump 3",
        "wait screen",
        "wait screen x",
        "wait held",
        "wait held 1x",
        "wait colour 2",
        "wait log",
        "wait banner",
        "click 91 0",
        "click 0 256",
        "click -1 0",
        "click 1",
        "hover 6 256",
        "type",
        "key",
        "frames -1",
        "timeout 1e3",
        "mark",
        "wait mode 99999999999",
        "point 5",
        "cell -1 3",
        "wait move 2",
        "wait at 3 x",
        "key NoSuchKey",
        "key Retrun",
        "wait item shelf 0 1",
        "wait item inventory 144 1",
        "wait item equip2 8 1",
        "wait item inventory 3",
        "wait item equip1 0 2147483648",
        "wait action",
        "wait action x",
        "wait action 312 -4",
        "wait action 312 x",
        "hold",
        "hold Left Ctrlx",
        "wait skill 13",
        "wait booster 2 0 0",
        "wait booster 0 1",
        "wait booster 0 1 x",
        "wpoint 91 0 0",
        "wrpoint 9 1",
        "wpoint x 1 2",
        "wait durability 144 1",
        "wait durability 3",
        "wait crowd 5",
        "wait crowd -1 5",
        "wait listed",
        "wait quick x",
        "wait window",
        "wait window 37 2",
        "wait window 37 x",
        "npc",
        "npc x",
        "wait quest 502",
        "wait quest 0 1",
        "wait quest 502 256",
        "wait drawn",
        "wait undrawn",
        "wait drawnin 6",
        "wait drawnin 91 money",
        "wait drawnin x money",
        "wait shown",
        "wait shown 91",
        "wait shown 6 2",
        "wait changed 0",
        "wait changed",
        "keep 6 0 0 0 5",
        "keep -2 0 0 5 5",
        "keep 6 1 2 3",
        "wait region 0 0 10 10 a.bmp",
        "wait region 0 0 0 10 a.bmp 5",
        "wait region -1 0 10 10 a.bmp 5",
        "wait region 0 0 10 10 a.bmp -1",
        "npc 5070",
        "npc -1 5070",
        "npchover x 1",
        "pc",
        "pc x",
    };
    for (const char* line : bad) {
        CScriptDriver script;
        std::string error;
        // The valid step in front puts the bad line second, so the message has to carry the real
        // line number and not a fixed 1.
        EXPECT_FALSE(script.Parse(std::string("shot\n") + line + "\n", error)) << line;
        // A search backwards from position 0 can match at the start and nowhere else, so this
        // tests how the message begins; what follows is left open.
        EXPECT_EQ(error.rfind("line 2 is not a step: ", 0), 0u) << error;
    }
    CScriptDriver script;
    std::string error;
    // A file that cannot be opened has no line to name and gets a message of another kind.
    EXPECT_FALSE(script.Load("/nonexistent/road.txt", error));
    EXPECT_NE(error.find("can not be read"), std::string::npos) << error;
}

// The steps that read the drawn frame: texts anywhere or inside a window's
// drawn rectangle (code page 949 as the fonts draw them), windows drawn or
// not, a kept region and a region against a picture file.
TEST(ScriptDriver, DrawnFrameSteps) {
    CScriptDriver script;
    std::string error;
    // The keep steps take a window or -1, then a rectangle. The bad lines above refuse -2, so -1
    // is the one negative window allowed here.
    ASSERT_TRUE(script.Parse("wait drawn 소지금 1,500\n"
                             "wait drawnin 6 30000\n"
                             "wait undrawn Aria\n"
                             "wait shown 6\n"
                             "wait shown 2 0\n"
                             "keep 6 9 315 28 28\n"
                             "keep -1 0 0 1024 768\n"
                             "wait changed 200\n"
                             "wait region 779 120 245 40 ref/inv.bmp 30\n"
                             "npc 55 5070\n"
                             "npchover 0 5091\n"
                             "pc 1191\n",
                             error))
        << error;
    const auto& steps = script.Steps();
    ASSERT_EQ(steps.size(), 12u);
    struct Expected {
        Kind kind;
        int a, b, c, d, e;
        std::string text;
    };
    // A rectangle fills a to d, so keep puts its window in e, and the region step puts its last
    // number there. For drawn texts a is the window, or -1 for anywhere. The text to look for is
    // converted to code page 949, unlike the text of a type step, which stays as the script has
    // it. A pc step has one number and keeps it in b, where npc has its second, with a = -1.
    const Expected expected[] = {
        {Kind::WaitDrawn, -1, 0, 0, 0, 0, plat::Cp949FromUtf8("소지금 1,500")},
        {Kind::WaitDrawn, 6, 0, 0, 0, 0, "30000"},
        {Kind::WaitUndrawn, -1, 0, 0, 0, 0, "Aria"},
        {Kind::WaitShown, 6, 1, 0, 0, 0, ""},
        {Kind::WaitShown, 2, 0, 0, 0, 0, ""},
        {Kind::Keep, 9, 315, 28, 28, 6, ""},
        {Kind::Keep, 0, 0, 1024, 768, -1, ""},
        {Kind::WaitChanged, 200, 0, 0, 0, 0, ""},
        {Kind::WaitRegion, 779, 120, 245, 40, 30, "ref/inv.bmp"},
        {Kind::Npc, 55, 5070, 0, 0, 0, ""},
        {Kind::NpcHover, 0, 5091, 0, 0, 0, ""},
        {Kind::Pc, -1, 1191, 0, 0, 0, ""},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].kind, expected[i].kind) << i;
        EXPECT_EQ(steps[i].a, expected[i].a) << i;
        EXPECT_EQ(steps[i].b, expected[i].b) << i;
        EXPECT_EQ(steps[i].c, expected[i].c) << i;
        EXPECT_EQ(steps[i].d, expected[i].d) << i;
        EXPECT_EQ(steps[i].e, expected[i].e) << i;
        EXPECT_EQ(steps[i].text, expected[i].text) << i;
    }
}

// The window-place mouse steps: a move, and each button pressed or released
// there (a press and a later release at another place make a drag).
TEST(ScriptDriver, WindowPlaceMouseSteps) {
    CScriptDriver script;
    std::string error;
    // The place may be negative, as -9 for window 10 shows, so a script can aim left of or above a
    // window's origin. The window number itself may not be.
    ASSERT_TRUE(script.Parse("wmove 6 1 2\nwdown 6 3 4\nwrdown 9 5 6\nwup 21 7 8\nwrup 10 -9 10\n", error))
        << error;
    const struct {
        Kind kind;
        int window, dx, dy;
    } kExpected[] = {
        {Kind::WindowMove, 6, 1, 2}, {Kind::WindowDown, 6, 3, 4},       {Kind::WindowRightDown, 9, 5, 6},
        {Kind::WindowUp, 21, 7, 8},  {Kind::WindowRightUp, 10, -9, 10},
    };
    // Must stop the test on a mismatch, since the loop indexes the steps by the size of the
    // expected table.
    ASSERT_EQ(script.Steps().size(), std::size(kExpected));
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        const auto& step = script.Steps()[i];
        EXPECT_EQ(step.kind, kExpected[i].kind) << i;
        EXPECT_EQ(step.c, kExpected[i].window) << i;
        EXPECT_EQ(step.a, kExpected[i].dx) << i;
        EXPECT_EQ(step.b, kExpected[i].dy) << i;
    }
    // The same window limit as for wpoint, 0 to 90, and both offsets are needed.
    for (const char* line : {"wdown 91 0 0", "wup 6 1", "wrup x 1 2", "wmove -1 0 0"}) {
        CScriptDriver bad;
        EXPECT_FALSE(bad.Parse(std::string(line) + "\n", error)) << line;
    }
}

// Map 1 of 64 blocks seen steeply from the south of the own cell (64, 64);
// a deep pit at (64, 68) shows where the ground in front of it is picked.
class CellClickTest : public mapfixture::MapTest {
protected:
    // Builds the scene for the cell clicks: a blank map with one sunken cell, loaded through the
    // normal map code, with the player's cell and the camera set by hand. MapTest::SetUp comes
    // first because the rest relies on its globals.
    void SetUp() override {
        MapTest::SetUp();
        m_nSavedWidth = g_Pc.m_nMapWidth;
        MapFileData map = BlankMapFile(kBlocks);
        // A block is two cells wide, so a row has 128 cells and the index is z * 128 + x: the pit
        // lies at 68 * 128 + 64 = 8768.
        map.cells[static_cast<size_t>(kPitZ * 2 * kBlocks + kOwn)].height = -300;
        fixtures::PackMembers members;
        mapfixture::AddMap(members, 1, WriteMapFile(map, 0, 0));
        Start(members);
        ASSERT_TRUE(g_Map.LoadMap(1));
        // The cell number below is built with this row width, so the two have to agree: 64 * 128 +
        // 64 = 8256 is the cell (64, 64).
        g_Pc.m_nMapWidth = 2 * kBlocks;
        g_Pc.m_MyEntry.nCell = kOwn * 2 * kBlocks + kOwn;
        // A cell is 8 units wide, so the eye stands 120 / 8 = 15 cells south of the own cell and
        // 420 units up, looking down at about 74 degrees.
        const plat::Vec3 eye = {8.0f * kOwn, 420.0f, 8.0f * kOwn - 120.0f};
        g_Camera.m_matView = plat::LookAtLH(eye, {8.0f * kOwn, 0.0f, 8.0f * kOwn}, {0, 1, 0});
        const float w = static_cast<float>(g_App.CreationWidth()),
                    h = static_cast<float>(g_App.CreationHeight());
        // The height divides the width in the projection below, so a client without a size has to
        // stop here.
        ASSERT_GT(w * h, 0.0f);
        // The view is 45 degrees high. Along the middle of the screen it meets ground at height 0
        // from about cell z 43 to z 90, which is why z 124 and z 24 in the test are off the screen
        // at opposite edges.
        g_Camera.m_matProj = plat::PerspectiveFovLH(0.7853982f, w / h, 1.0f, 4000.0f);
    }
    void TearDown() override {
        // Camera, map width and own cell are globals that other tests read, so they are put back
        // before the map itself is taken down.
        g_Camera = CCamera{};
        g_Pc.m_nMapWidth = m_nSavedWidth;
        g_Pc.m_MyEntry.nCell = 0;
        MapTest::TearDown();
    }
    static constexpr int kBlocks = 64, kOwn = 64, kPitZ = 68;
    int m_nSavedWidth = 512;
};

TEST_F(CellClickTest, ACellClickThatCannotReachItsCellSaysWhy) {
    // The pit row is on the screen but cannot be picked. With a floor 300 units down, the line
    // from the eye to it crosses height 0 after 420 / 720 of the way, near cell z 60, so the click
    // lands on the ground in front.
    struct Case {
        int x, z;
        const char* why; // empty: the click reaches the cell
    } cases[] = {
        {kOwn + 2, kOwn + 2, ""},
        {kOwn - 3, kOwn + 5, ""},
        {kOwn, kPitZ, "cell hidden: a click at "},
        {kOwn, kOwn + 60, "cell off the screen"},
        {kOwn, kOwn - 40, "cell off the screen"}, // below it: the camera looks steeply down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        int x = -1, y = -1;
        const std::string why = CScriptDriver::CellClickProblem(c.x, c.z, x, y);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        // An empty prefix matches any text, so the line above proves nothing for the reachable
        // cells; this one requires their reason to be empty too.
        EXPECT_EQ(why.empty(), c.why[0] == '\0') << why;
    }
    // The check leaves the map's own pick as it was.
    EXPECT_EQ(g_Map.m_bPickFound, 0);
}

} // namespace
