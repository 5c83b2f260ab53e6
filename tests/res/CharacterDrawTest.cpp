// The world's characters on the null device: the weapon trail, the horse
// area, the unite transition, the view test, the points in front, the
// over-head marks, the shadow pass and which characters are shown.
#include "ChrMotionFixture.h"
#include "EngineLibs/OBJ/CharacterEffects.h"
#include "app/CharacterShown.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/OpenFrustum.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "world/Camera.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace chrtest;

namespace {

// Table slot of the player under test. Fixtures and tests index g_Pc.m_PcTable with it, so the
// character and its table entry must stay on the same number.
constexpr int kSlot = 5;

// Swaps the global device, game mode and frame time for known ones around each test. Derived
// fixtures call this SetUp first and this TearDown last, so their own changes are made and undone
// while the null device is current.
class CharacterDrawTest : public ChrMotionFixture {
protected:
    void SetUp() override {
        ChrMotionFixture::SetUp();
        m_pSavedDevice = g_pDevice;
        g_pDevice = &device;
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        m_dwSavedTime = g_dwFrameTime;
        // Base of the absolute times in the tests. Changing it breaks expectations such as a
        // mark's end at 14000 and the unite start times of 7000 and 8500.
        StoreFrameTime(10000);
        device.BeginScene();
        // Cleared after BeginScene, so a test counts only the calls it causes itself.
        device.ClearCallLog();
    }
    void TearDown() override {
        device.EndScene();
        g_pDevice = m_pSavedDevice;
        g_App.m_nGameMode = m_nSavedMode;
        StoreFrameTime(m_dwSavedTime);
        ChrMotionFixture::TearDown();
    }
    // Counts log lines that begin with the prefix; rfind from position 0 can match only there. A
    // short prefix takes in all arguments, and a cut-off number also matches longer ones:
    // "DrawPrimitiveUP 5 1" would count "DrawPrimitiveUP 5 16 24".
    int CountCalls(const std::string& prefix) const {
        const std::vector<std::string>& log = device.CallLog();
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    // A member of the fixture, so it outlives TearDown, where the textures and sprites made from
    // it are released.
    plat::NullDevice device{plat::GfxCreateParams{}};

private:
    plat::GfxDevice* m_pSavedDevice = nullptr;
    int m_nSavedMode = 0;
    uint32_t m_dwSavedTime = 0;
};

// A player attacking with a sword whose blade runs from (0, 0, 0) to (0, 1, 0)
// of the hand.
class TrailTest : public CharacterDrawTest {
protected:
    // Puts the player in a state where a trail is drawn: action 294, frame 3, blade drawn.
    // NoTrailOutsideAnAttackWithADrawnBlade breaks these conditions one at a time.
    void SetUp() override {
        CharacterDrawTest::SetUp();
        Weapon(pc.chr, 1);
        Flags(pc.chr, {4});
        pc.chr.m_Action.code = 294;
        pc.chr.m_nFrame = 3;
        // Only the base end is moved, one unit up, so tip and base share the hand's x. The reset
        // below leaves the anchors alone and sets the history count to -1.
        Block().anchorB[1] = 1.0f;
        pc.chr.ResetTrailMarkers();  // as the attack's start does
        device.SetVertexShader(322); // the trail pass's format
        device.ClearCallLog();
    }
    // The trail of hand 0. It returns a reference into the player's state, so a test can corrupt
    // the counters through it and an older reference sees later samples.
    CharTrailBlock& Block() { return pc.chr.m_pPcState->trail[0]; }
    // One frame 20 ms later with the hand at x.
    void Sample(float x) {
        StoreFrameTime(g_dwFrameTime + 20);
        // The hand matrix is the input of UpdateWeaponTrail, so it has to be set before the call.
        // The tip lands at (x, 0, 0) and the base at (x, 1, 0).
        pc.chr.m_matHand[0] = plat::Translation(x, 0.0f, 0.0f);
        pc.chr.UpdateWeaponTrail();
    }

    ScopedPlayer pc{kSlot, 0};
};

TEST_F(TrailTest, TwoPointsGiveAStraightStripOfNineColumns) {
    Sample(0.0f);
    // historyCount is the index of the newest point, not a number of points: -1 is empty, 0 is one
    // point, 1 is two. One point spans no area, so nothing is drawn.
    EXPECT_EQ(Block().historyCount, 0);
    EXPECT_EQ(CountCalls("DrawPrimitiveUP"), 0);
    Sample(8.0f);
    const CharTrailBlock& b = Block();
    // Each gap between two points gives 8 columns and the last point closes the strip: 1 * 8 + 1 =
    // 9. ASSERT stops the test here, before the loop reads columns that were not filled.
    ASSERT_EQ(b.columnCount, 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Columns run from the newest point back to the oldest: column 0 is at 8, column 8 at 0.
        EXPECT_FLOAT_EQ(b.tipColumn[i][0], 8.0f - static_cast<float>(i));
        EXPECT_FLOAT_EQ(b.baseColumn[i][1], 1.0f);
        // The strip alternates tip and base, so column i owns vertices 2i and 2i + 1.
        const CharTrailVertex& tip = b.strip[2 * i];
        const CharTrailVertex& base = b.strip[2 * i + 1];
        // u is divided by the number of columns, not by the last index, so it ends at 8/9 and does
        // not reach 1.
        EXPECT_FLOAT_EQ(tip.u, static_cast<float>(i) / 9.0f);
        EXPECT_EQ(tip.v, 0.0f);
        EXPECT_EQ(base.v, 1.0f);
        EXPECT_EQ(tip.colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(base.x, tip.x);
    }
    // 9 columns make 18 vertices, and a triangle strip of 18 vertices has 18 - 2 = 16 triangles.
    EXPECT_EQ(CountCalls("DrawPrimitiveUP 5 16 24"), 1);
}

// Worked by hand: slopes -24/7, 48/7, 0, -48/7, 24/7 through 0, 0, 8, 0, 0.
TEST_F(TrailTest, FivePointsFollowTheNaturalSpline) {
    for (float x : {0.0f, 0.0f, 8.0f, 0.0f, 0.0f})
        Sample(x);
    const CharTrailBlock& b = Block();
    ASSERT_EQ(b.historyCount, 4);
    // Five points have four gaps: 4 * 8 + 1 = 33 columns. Column 8k therefore lies exactly on a
    // sampled point, and 8k + 4 lies halfway between two.
    ASSERT_EQ(b.columnCount, 33);
    // A halfway value is the mean of both points plus an eighth of the difference of their slopes.
    // Column 4: 0 + (-24/7 - 48/7) / 8 = -9/7. Column 12: 4 + (48/7 - 0) / 8 = 34/7.
    const std::pair<int, float> expected[] = {{0, 0.0f},          {4, -9.0f / 7.0f},  {8, 0.0f},
                                              {12, 34.0f / 7.0f}, {16, 8.0f},         {20, 34.0f / 7.0f},
                                              {24, 0.0f},         {28, -9.0f / 7.0f}, {32, 0.0f}};
    for (const auto& [column, x] : expected) {
        SCOPED_TRACE(column);
        EXPECT_NEAR(b.tipColumn[column][0], x, 1e-5f);
    }
    EXPECT_EQ(CountCalls("DrawPrimitiveUP 5 64 24"), 1);
    // A sixth point drops the oldest.
    Sample(4.0f);
    // The count stays at its top value of 4 while the points move down: 0, 0, 8, 0, 0 becomes 0,
    // 8, 0, 0, 4. The history is kept oldest first, the opposite of the columns, so the new 4 is
    // in column 0.
    EXPECT_EQ(b.historyCount, 4);
    EXPECT_FLOAT_EQ(b.tipHistory[0][0], 0.0f);
    EXPECT_FLOAT_EQ(b.tipHistory[1][0], 8.0f);
    EXPECT_FLOAT_EQ(b.tipColumn[0][0], 4.0f);
}

// Each row breaks one condition after two good samples; a third sample must then neither draw nor
// be recorded. The history is not reset between rows and goes on growing.
TEST_F(TrailTest, NoTrailOutsideAnAttackWithADrawnBlade) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture anything. The item index made at
        // run time is handed in as an argument instead.
        void (*change)(CCharacter&, int nType3Item);
    };
    const Case cases[] = {
        {"frame 2", [](CCharacter& c, int) { c.m_nFrame = 2; }},
        {"frame 0", [](CCharacter& c, int) { c.m_nFrame = 0; }},
        {"sheathed", [](CCharacter& c, int) { c.m_pPcState->flags[4] = 0; }},
        {"flag 5", [](CCharacter& c, int) { c.m_pPcState->flags[5] = 1; }},
        {"walking", [](CCharacter& c, int) { c.m_Action.code = 257; }},
        {"type 3 weapon", [](CCharacter& c, int item) { c.m_pPcState->held[0] = item; }},
        {"model 2", [](CCharacter& c, int) { g_Pc.m_PcTable[c.m_nTableIndex].nIndex = 2; }},
    };
    const int type3 = Item(3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sample(0.0f);
        Sample(8.0f);
        // A copy, because a reference would follow the very changes the test looks for.
        const CharTrailBlock before = Block();
        device.ClearCallLog();
        const CharPcState saved = *pc.chr.m_pPcState;
        const int savedFrame = pc.chr.m_nFrame, savedCode = pc.chr.m_Action.code;
        c.change(pc.chr, type3);
        Sample(16.0f);
        EXPECT_EQ(CountCalls("DrawPrimitiveUP"), 0);
        EXPECT_EQ(Block().historyCount, before.historyCount);
        // Needed once the history is full, from the third row on: the count would stay 4 even if
        // the sample were recorded. The points 8, 0, 8, 0, 8 would then move down and entry 1
        // would change from 0 to 8.
        EXPECT_EQ(Block().tipHistory[1][0], before.tipHistory[1][0]);
        *pc.chr.m_pPcState = saved;
        pc.chr.m_nFrame = savedFrame;
        pc.chr.m_Action.code = savedCode;
        // The model is in the player table, not in the saved state, so it is put back separately.
        g_Pc.m_PcTable[kSlot].nIndex = 0;
    }
}

TEST_F(TrailTest, ABrokenColumnCountResetsAndDrawsNothing) {
    Sample(0.0f);
    // More than the 33 columns that a full history of five points can make. The next sample must
    // restart the trail instead of using the count.
    Block().columnCount = 40;
    Sample(8.0f);
    EXPECT_EQ(Block().columnCount, 0);
    EXPECT_EQ(Block().historyCount, 0);
    EXPECT_EQ(CountCalls("DrawPrimitiveUP"), 0);
    // Far above the highest history index, 4. This counter is checked as well as the column count.
    Block().historyCount = 77;
    Sample(8.0f);
    EXPECT_EQ(Block().historyCount, 0);
}

// Swings follow each other in one history until an attack starts anew.
TEST_F(TrailTest, AnAttackEventStartsANewHistory) {
    Sample(0.0f);
    Sample(8.0f);
    StoreFrameTime(g_dwFrameTime + 1000);
    Sample(4.0f);
    EXPECT_EQ(Block().historyCount, 2) << "a pause alone does not start anew";
    // The second block gets no samples here and keeps the -1 from SetUp.
    EXPECT_EQ(pc.chr.m_pPcState->trail[1].historyCount, -1);

    CharAction attack{};
    attack.Clear();
    attack.code = 294;
    attack.skill = pc.chr.m_nMotion;
    // Unlike the pause above, the event empties both blocks, so a new swing is not joined to the
    // end of the last one.
    pc.chr.SetActionEvent(attack);
    ASSERT_EQ(pc.chr.m_Action.code, 294);
    EXPECT_EQ(Block().historyCount, -1);
    EXPECT_EQ(pc.chr.m_pPcState->trail[1].historyCount, -1);
    // Set again after the event, because a sample at frame 0 or 2 would be refused.
    pc.chr.m_nFrame = 3;
    device.ClearCallLog();
    Sample(2.0f);
    EXPECT_EQ(Block().historyCount, 0);
    EXPECT_FLOAT_EQ(Block().tipHistory[0][0], 2.0f);
    EXPECT_EQ(CountCalls("DrawPrimitiveUP"), 0) << "one point draws nothing";
}

TEST_F(TrailTest, AnchorsComeFromTheBladeMesh) {
    constexpr int kMesh = 61;
    std::vector<plat::MeshVertex>& v = g_Player_Manager.m_Meshes[kMesh].m_Vertices;
    // The x values are -2, 5 and 1. The vertex with the largest x becomes anchor A and the one
    // with the smallest becomes anchor B; the middle one has no influence.
    v = {{-2, 1, 0, 0, 0, 0, 0, 0}, {5, 2, 3, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}};
    const int item = pc.chr.m_pPcState->held[0];
    g_Player_Manager.m_ItemModels[item].m_nMesh = kMesh;
    pc.chr.ComputeTrailAnchors(0, item, 1.0f);
    EXPECT_EQ(Block().anchorA[0], 5.0f);
    EXPECT_EQ(Block().anchorB[0], -2.0f);
    // The last argument scales the blade from A towards B. With 0.5, x is 5 + 0.5 * (-2 - 5) = 1.5
    // and y is 2 + 0.5 * (1 - 2) = 1.5.
    pc.chr.ComputeTrailAnchors(0, item, 0.5f);
    EXPECT_FLOAT_EQ(Block().anchorB[0], 1.5f);
    EXPECT_FLOAT_EQ(Block().anchorB[1], 1.5f);
    g_Pc.m_PcTable[kSlot].nIndex = 3; // held the other way round
    pc.chr.ComputeTrailAnchors(1, item, 1.0f);
    EXPECT_EQ(pc.chr.m_pPcState->trail[1].anchorA[0], -2.0f);
    EXPECT_EQ(pc.chr.m_pPcState->trail[1].anchorB[0], 5.0f);
    // The mesh and item tables are global, so both are emptied again for the tests that follow.
    v.clear();
    g_Player_Manager.m_ItemModels[item].m_nMesh = -1;
}

TEST(HorseAreaTest, BoundsAreInclusive) {
    struct Case {
        int x, z, map;
        bool inside;
    };
    // Corners are paired with points one cell outside them: 86 fails on x alone, 284 on z alone.
    // The last row lies inside the rectangle of map 1 but is asked for map 50, so the map must
    // select the rectangle.
    const Case cases[] = {
        {87, 218, 1, true},    {148, 283, 1, true},   {86, 218, 1, false},  {148, 284, 1, false},
        {87, 218, 7, true},    {350, 190, 50, true},  {385, 315, 50, true}, {349, 190, 50, false},
        {385, 316, 50, false}, {100, 250, 50, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInHorseArea(c.x, c.z, c.map), c.inside) << c.x << "," << c.z << " map " << c.map;
}

TEST_F(CharacterDrawTest, TheUniteTransitionFadesOutHidesAndFadesIn) {
    ScopedPlayer pc{kSlot, 2};
    PcTableEntry& e = g_Pc.m_PcTable[kSlot];
    e.dwUniteTime = 10000;
    struct Case {
        uint32_t t;
        int result;
        float alpha;
    };
    // Result 1 means fading, 0 hidden and -1 over. Alpha falls as 1 - t / 1000 in the first second
    // and rises as (t - 2000) / 1000 in the third: 2500 gives 0.5. From 3000 on it stays at 1.
    const Case cases[] = {{0, 1, 1.0f},    {500, 1, 0.5f},    {1000, 1, 0.0f},  {1500, 0, -1.0f},
                          {2500, 1, 0.5f}, {2999, 1, 0.999f}, {3000, -1, 1.0f}, {9000, -1, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // No fade yields -1, so this value shows which parts were written. At 1500 ms it must
        // survive, as the hidden phase leaves the materials alone.
        for (CharMaterial& m : pc.chr.m_PartMtrl)
            m.diffuse.a = -1.0f;
        StoreFrameTime(10000 + c.t);
        EXPECT_EQ(pc.chr.UpdateUniteFade(), c.result);
        for (const CharMaterial& m : pc.chr.m_PartMtrl)
            EXPECT_NEAR(m.diffuse.a, c.alpha, 1e-4f);
    }
}

TEST_F(CharacterDrawTest, PlayersTheMotionStepReportsLeaveTheTableInTheSameFrame) {
    // A player whose death motion has ended stays down (the step reports
    // nothing for players); one beyond 31 cells of the own character is
    // reported (375) and removed at once; a standing one stays.
    const int savedWidth = g_Pc.m_nMapWidth;
    const int savedOwnCell = g_Pc.m_MyEntry.nCell;
    const int savedOwnId = g_Pc.m_MyEntry.nUnique;
    g_Pc.m_nMapWidth = 64;
    // A cell number is row * width + column, so the own character stands at row 20, column 20.
    // Slot 6 at column 52 is 32 away and too far; slot 7 at 51, 51 is exactly 31 away on both
    // axes.
    g_Pc.m_MyEntry.nCell = 20 * 64 + 20;
    g_Pc.m_MyEntry.nUnique = 500;
    struct Case {
        int slot, id, cell;
        bool dead, stays;
    };
    const Case cases[] = {
        {5, 501, 21 * 64 + 21, true, true},
        {6, 502, 20 * 64 + 52, false, false},
        {7, 503, 51 * 64 + 51, false, true},
    };
    // Keeps the players alive until the checks after the loop.
    std::vector<std::unique_ptr<ScopedPlayer>> players;
    for (const Case& c : cases) {
        players.push_back(std::make_unique<ScopedPlayer>(c.slot, 0));
        CCharacter& chr = players.back()->chr;
        PcTableEntry& e = g_Pc.m_PcTable[c.slot];
        e.nUnique = c.id;
        e.nCell = c.cell;
        chr.CreatePcState();
        chr.m_nMotion = c.dead ? 21 : 0;
        chr.m_Action.code = c.dead ? 312 : 0;
        chr.m_nFrame = chr.m_nFrameLast = 4;
        chr.m_fFrameTime = 50.0f;
        // 100 ms at 50 ms a frame is two frames, so with the current frame already the last, the
        // motion has run out when the step is made.
        chr.m_dwFrameStart = g_dwFrameTime - 100;
        chr.m_bActive = 1;
    }
    // The last one is 31 cells away in both axes: still near.
    g_Pc.UpdatePcMotions();
    for (const Case& c : cases) {
        // For an id that is not in the table, FindPcIndex returns a value that is not below
        // kMaxPcs.
        EXPECT_EQ(g_Pc.FindPcIndex(c.id) < CPcManager::kMaxPcs, c.stays) << c.id;
        EXPECT_EQ(g_Pc.m_PcCharacter[c.slot].m_bActive, c.stays ? 1 : 0) << c.id;
    }
    EXPECT_EQ(g_Pc.m_PcCharacter[5].m_nMotion, 21) << "the dead one keeps its pose";
    // The checks above use EXPECT, which goes on after a failure. An ASSERT would return early and
    // leave the changed map width and own entry to later tests.
    g_Pc.m_nMapWidth = savedWidth;
    g_Pc.m_MyEntry.nCell = savedOwnCell;
    g_Pc.m_MyEntry.nUnique = savedOwnId;
}

// A sort list with the own character and one player, put back after.
class DrawListTest : public CharacterDrawTest {
protected:
    // Moves the global list aside and puts in one with two filled entries, so RenderCharacters
    // works on known characters. The own entry and the camera's follow id are saved because
    // drawing can change them.
    void SetUp() override {
        CharacterDrawTest::SetUp();
        m_SavedList = std::move(g_Player_Manager.m_pSortList);
        g_Player_Manager.m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
        g_Player_Manager.m_pSortList[0] = {1, CPcManager::kOwnIndex, 2};
        g_Player_Manager.m_pSortList[1] = {1, kSlot, 2};
        m_SavedOwn = g_Pc.m_MyEntry;
        m_SavedFollow = g_Camera.m_nFollowId;
    }
    void TearDown() override {
        g_Player_Manager.m_pSortList = std::move(m_SavedList);
        g_Pc.m_MyEntry = m_SavedOwn;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Camera.m_nFollowId = m_SavedFollow;
        CharacterDrawTest::TearDown();
    }

    // Visible to the tests, which compare the camera with it to see that the follow id has not
    // changed yet.
    int m_SavedFollow = -1;

private:
    std::unique_ptr<ChrSortEntry[]> m_SavedList;
    PcTableEntry m_SavedOwn;
};

TEST_F(DrawListTest, AFinishedUniteShowsTheBodyAgain) {
    ScopedPlayer pc{kSlot, 2};
    pc.chr.m_bActive = 1;
    pc.chr.m_bInView = 1;
    PcTableEntry& e = g_Pc.m_PcTable[kSlot];
    e.byShowBody = 0;
    // Started 3000 ms before the frame time of 10000, so this transition is just over, while the
    // own one from 8500 is 1500 ms old and still hidden.
    e.dwUniteTime = 7000;
    g_Pc.m_MyEntry.nIndex = 2;
    g_Pc.m_MyEntry.byShowBody = 0;
    g_Pc.m_MyEntry.dwUniteTime = 8500;
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 4321;
    g_Pc.RenderCharacters();
    EXPECT_EQ(e.byShowBody, 1);
    EXPECT_EQ(g_Pc.m_MyEntry.byShowBody, 0); // 1500 ms: hidden
    EXPECT_EQ(g_Camera.m_nFollowId, m_SavedFollow);
    // Now the own transition is 3000 ms old as well. Its end shows the body and also moves the
    // camera to the id in uniteUniq; the other player's end left the camera alone.
    StoreFrameTime(11500);
    g_Pc.RenderCharacters();
    EXPECT_EQ(g_Pc.m_MyEntry.byShowBody, 1);
    EXPECT_EQ(g_Camera.m_nFollowId, 4321);
    // The trail pass: identity world, the strip's format, presets 18 and 19.
    EXPECT_EQ(CountCalls("SetVertexShader 322"), 2);
}

TEST_F(CharacterDrawTest, TheViewTestCountsAndMeasuresThePlayersInView) {
    OpenFrustum open;
    // Only x >= 0 is in view.
    g_Camera.m_Planes[0][0] = 1.0f;
    g_Camera.m_Planes[0][3] = 0.0f;
    const plat::Vec3 savedEye = g_Camera.m_vEye, savedAt = g_Camera.m_vLookAt;
    g_Camera.m_vEye = {0.0f, 40.0f, -30.0f};
    g_Camera.m_vLookAt = {0.0f, 0.0f, 0.0f};
    g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
    ScopedPlayer a{1, 0}, b{2, 0}, c{3, 0}, idle{4, 0};
    for (ScopedPlayer* p : {&a, &b, &c}) {
        p->chr.m_bActive = 1;
        p->chr.m_bInView = 0;
    }
    a.chr.m_matWorld = plat::Translation(30.0f, 0.0f, 40.0f);
    b.chr.m_matWorld = plat::Translation(5.0f, 0.0f, 0.0f);
    c.chr.m_matWorld = plat::Translation(-50.0f, 0.0f, 0.0f);
    idle.chr.m_matWorld = plat::Translation(5.0f, 0.0f, 0.0f);
    // A stale count, to show that the full update starts from zero instead of adding to it.
    g_Pc.m_nVisiblePcCount = 9;
    g_Pc.UpdatePcVisibility();
    // Players a and b count. c is at x = -50, outside the plane, and idle is at a visible place
    // but not active.
    EXPECT_EQ(g_Pc.m_nVisiblePcCount, 2);
    EXPECT_EQ(a.chr.m_bInView, 1);
    EXPECT_EQ(b.chr.m_bInView, 1);
    EXPECT_EQ(c.chr.m_bInView, 0);
    EXPECT_EQ(idle.chr.m_bInView, 0);
    // Distance to the own character at the origin: the root of 30 * 30 + 40 * 40 is 50.
    EXPECT_FLOAT_EQ(a.chr.m_fOwnDist, 50.0f);
    // Eye (0, 40, -30) to (30, 0, 40).
    EXPECT_FLOAT_EQ(a.chr.m_fCamDist, std::sqrt(30.0f * 30.0f + 40.0f * 40.0f + 70.0f * 70.0f));
    // The single update adds to the running count instead of counting anew. Slot 3 is still
    // outside and adds nothing; after the move to x = 50 it adds one.
    g_Pc.UpdateOnePcVisibility(3);
    EXPECT_EQ(g_Pc.m_nVisiblePcCount, 2);
    c.chr.m_matWorld = plat::Translation(50.0f, 0.0f, 0.0f);
    g_Pc.UpdateOnePcVisibility(3);
    EXPECT_EQ(g_Pc.m_nVisiblePcCount, 3);
    g_Pc.UpdateOnePcVisibility(-1);
    g_Pc.UpdateOnePcVisibility(256);
    EXPECT_EQ(g_Pc.m_nVisiblePcCount, 3);
    g_Camera.m_vEye = savedEye;
    g_Camera.m_vLookAt = savedAt;
}

TEST_F(CharacterDrawTest, PointsInFrontFollowTheHeading) {
    const float kHalfPi = 1.5707963f;
    ScopedPlayer pc{kSlot, 0};
    ScopedNpc npc{7, 174};
    g_Pc.m_PcTable[kSlot].nUnique = 900;
    g_Map.m_NpcInfo[7].uniq = 901;
    pc.chr.m_matWorld = plat::Translation(10.0f, 5.0f, 20.0f);
    npc.chr.m_matWorld = plat::Translation(10.0f, 5.0f, 20.0f);
    struct Case {
        float heading, angle;
        plat::Vec3 out;
    };
    // Heading 0 looks along -z and the angle is added to the heading: x = 10 - 4 * sin(sum), z =
    // 20 - 4 * cos(sum). A quarter turn therefore gives x = 6 whichever of the two supplies it.
    const Case cases[] = {{0.0f, 0.0f, {10.0f, 5.0f, 16.0f}},
                          {kHalfPi, 0.0f, {6.0f, 5.0f, 20.0f}},
                          {0.0f, kHalfPi, {6.0f, 5.0f, 20.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading + c.angle);
        pc.chr.m_fHeading = npc.chr.m_fHeading = c.heading;
        plat::Vec3 out{};
        g_Pc.GetPointInFront(out, 900, 4.0f, c.angle);
        EXPECT_NEAR(out.x, c.out.x, 1e-4f);
        EXPECT_NEAR(out.y, c.out.y, 1e-4f);
        EXPECT_NEAR(out.z, c.out.z, 1e-4f);
        g_Pc.GetNpcPointInFront(out, 901, 174, 4.0f, c.angle);
        EXPECT_NEAR(out.x, c.out.x, 1e-4f);
        // The NPC variant returns a point 20 units higher, here y = 25 for an NPC standing at 5.
        EXPECT_NEAR(out.y, c.out.y + 20.0f, 1e-4f);
        EXPECT_NEAR(out.z, c.out.z, 1e-4f);
    }
    // Gives up the id, so a later search for 900 does not find this slot.
    g_Pc.m_PcTable[kSlot].nUnique = -1;
}

// Marks over a player standing at the origin, seen through identity view and
// projection: its head projects to (400, 300) of the 800 x 600 screen.
class MarkTest : public CharacterDrawTest {
protected:
    void SetUp() override {
        CharacterDrawTest::SetUp();
        for (OverheadMark& m : g_Pc.m_OverheadMark)
            m = OverheadMark{};
        m_SavedView = g_Camera.m_matView;
        m_SavedProj = g_Camera.m_matProj;
        g_Camera.m_matView = g_Camera.m_matProj = plat::Matrix4::Identity();
        m_SavedSprite = std::move(g_App.m_pSprite);
        g_App.m_pSprite = device.CreateSprite();
        // Room for 16 cells of 64 pixels side by side in two rows; the rows are the two pictures a
        // mark alternates between.
        g_Pc.m_CharacterTexture[4] = device.CreateTexture(1024, 128, plat::GfxFormat::A8R8G8B8);
        g_Pc.m_PcTable[kSlot].nUnique = 700;
        pc.chr.m_bActive = 1;
        pc.chr.m_matWorld = plat::Matrix4::Identity();
    }
    void TearDown() override {
        for (OverheadMark& m : g_Pc.m_OverheadMark)
            m = OverheadMark{};
        // Released here, while the device that created them still exists.
        g_Pc.m_CharacterTexture[4].reset();
        g_App.m_pSprite = std::move(m_SavedSprite);
        g_Camera.m_matView = m_SavedView;
        g_Camera.m_matProj = m_SavedProj;
        CharacterDrawTest::TearDown();
    }
    // A kind of -1 marks a free entry.
    int UsedMarks() const {
        return static_cast<int>(std::count_if(std::begin(g_Pc.m_OverheadMark), std::end(g_Pc.m_OverheadMark),
                                              [](const OverheadMark& m) { return m.nKind != -1; }));
    }

    ScopedPlayer pc{kSlot, 0};

private:
    plat::Matrix4 m_SavedView, m_SavedProj;
    std::unique_ptr<plat::GfxSprite> m_SavedSprite;
};

TEST_F(MarkTest, AddingReplacesAndAFullTableDrops) {
    g_Pc.AddOverheadMark(-1, 700, 2);
    g_Pc.AddOverheadMark(-1, 700, 9);
    EXPECT_EQ(UsedMarks(), 1);
    // The kind is not always stored as given: 9 becomes 8 and 17 becomes 16, while 3 and 6 stay as
    // they are. The second call for the same character reuses its entry.
    EXPECT_EQ(g_Pc.m_OverheadMark[0].nKind, 8);
    EXPECT_EQ(g_Pc.m_OverheadMark[0].dwEndTime, 14000u);
    // Adding does not ask whether the character exists, so made-up ids can fill the remaining 255
    // entries.
    for (int i = 1; i < 256; ++i)
        g_Pc.AddOverheadMark(-1, 1000 + i, 6);
    EXPECT_EQ(UsedMarks(), 256);
    EXPECT_EQ(g_Pc.m_OverheadMark[255].nKind, 6);
    // With no free entry the new mark is dropped and no older one is pushed out.
    g_Pc.AddOverheadMark(-1, 5000, 1);
    EXPECT_EQ(UsedMarks(), 256);
    g_Pc.RemoveOverheadMarks(-1, 700);
    EXPECT_EQ(UsedMarks(), 255);
    EXPECT_EQ(g_Pc.m_OverheadMark[0].nKind, -1);
    EXPECT_EQ(g_Pc.m_OverheadMark[0].nNpcIndex, -1);
}

TEST_F(MarkTest, TheCellOfTheKindAlternatesEvery200MsUntilTheEnd) {
    g_Pc.AddOverheadMark(-1, 700, 9);
    struct Case {
        uint32_t age;
        int top; // -1: not drawn
    };
    // The row follows from age / 200: even is the upper, odd the lower. 3999 / 200 is 19, so the
    // last picture is the lower one; at 4000 the mark has ended.
    const Case cases[] = {{0, 0}, {199, 0}, {200, 64}, {399, 64}, {400, 0}, {3999, 64}, {4000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        StoreFrameTime(10000 + c.age);
        device.ClearCallLog();
        g_Pc.DrawOverheadMarks();
        const std::vector<plat::GfxSpriteDraw>& draws = device.SpriteDraws();
        if (c.top < 0) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].source.left, 8 * 64);
        EXPECT_EQ(draws[0].source.right, 9 * 64);
        EXPECT_EQ(draws[0].source.top, c.top);
        EXPECT_EQ(draws[0].source.bottom, c.top + 64);
        EXPECT_EQ(draws[0].colour, 0xFFFFFFFFu);
        // The cell is centred on the projected head, half of its 64 pixels to the left, and its
        // top is 69 pixels above it.
        EXPECT_EQ(draws[0].translation.x, 400.0f - 32.0f);
        EXPECT_EQ(draws[0].translation.y, 300.0f - 69.0f);
    }
    EXPECT_EQ(UsedMarks(), 0); // cleared at its end time
}

TEST_F(MarkTest, ARiderSMarkIs40PixelsHigher) {
    g_Pc.m_PcTable[kSlot].byHorseState = 1;
    g_Pc.m_PcTable[kSlot].nHorseMode = 0;
    g_Pc.AddOverheadMark(-1, 700, 0);
    g_Pc.DrawOverheadMarks();
    ASSERT_EQ(device.SpriteDraws().size(), 1u);
    EXPECT_EQ(device.SpriteDraws()[0].translation.y, 300.0f - 69.0f - 40.0f);
}

// The first argument is -1 for a player or the slot of an NPC, whose id must match as well. Kind
// 16 would start at 16 * 64 = 1024, the right edge of the texture. Marks that cannot be drawn keep
// their entries until they end.
TEST_F(MarkTest, MarksOfAbsentCharactersAndOtherKindsAreNotDrawn) {
    ScopedNpc npc{9, 3};
    g_Map.m_NpcInfo[9].uniq = 55;
    npc.chr.m_bActive = 1;
    npc.chr.m_matWorld = plat::Matrix4::Identity();
    g_Pc.AddOverheadMark(-1, 9999, 0); // nobody
    g_Pc.AddOverheadMark(9, 56, 0);    // the slot holds another NPC
    g_Pc.AddOverheadMark(-1, 700, 17); // stored as 16: no cell
    g_Pc.AddOverheadMark(9, 55, 3);
    g_Pc.DrawOverheadMarks();
    ASSERT_EQ(device.SpriteDraws().size(), 1u);
    EXPECT_EQ(device.SpriteDraws()[0].source.left, 3 * 64);
    EXPECT_EQ(UsedMarks(), 4);
}

TEST_F(CharacterDrawTest, TheShadowPassFollowsTheSetting) {
    const int16_t savedSetting = g_App.m_Settings.sShadow;
    const uint8_t savedLoaded = g_Map.m_bLoaded;
    g_Map.m_bLoaded = 1;
    for (int setting : {0, 1, 2}) {
        SCOPED_TRACE(setting);
        g_App.m_Settings.sShadow = static_cast<int16_t>(setting);
        device.ClearCallLog();
        g_Map.RenderShadows();
        const std::vector<std::string>& log = device.CallLog();
        if (setting == 0) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        // Without this check, size() - 4 would wrap around on a short log and index far outside
        // it.
        ASSERT_GE(log.size(), 4u);
        // Settings 1 and 2 must both finish with these four calls in this order, so the states
        // left for the next pass do not depend on the setting.
        EXPECT_EQ(log[log.size() - 4], "SetTexture 1 null");
        EXPECT_EQ(log[log.size() - 3], "SetRenderState 19 5");
        EXPECT_EQ(log[log.size() - 2], "SetRenderState 20 6");
        EXPECT_EQ(log.back(), "SetRenderState 137 1");
        // Preset 41 turns the blending to multiply the terrain.
        EXPECT_EQ(std::count(log.begin(), log.end(), "SetRenderState 19 1"), setting == 2 ? 1 : 0);
    }
    // A map that is not loaded stops the pass even at setting 2, which draws otherwise.
    g_Map.m_bLoaded = 0;
    g_App.m_Settings.sShadow = 2;
    device.ClearCallLog();
    g_Map.RenderShadows();
    EXPECT_TRUE(device.CallLog().empty());
    g_Map.m_bLoaded = savedLoaded;
    g_App.m_Settings.sShadow = savedSetting;
}

// The steps build on each other: each changes one condition and keeps the rest, so their order
// matters.
TEST_F(CharacterDrawTest, ShownCharactersByModeTargetAndRider) {
    ScopedPlayer pc{kSlot, 0};
    ScopedNpc horse{8, 6};
    EXPECT_FALSE(IsCharacterShown(nullptr));
    pc.chr.m_bActive = 1;
    EXPECT_FALSE(IsCharacterShown(&pc.chr)); // not in view
    pc.chr.m_bInView = 1;
    EXPECT_TRUE(IsCharacterShown(&pc.chr));
    g_Pc.m_PcTable[kSlot].byState = 1;
    EXPECT_FALSE(IsCharacterShown(&pc.chr));
    g_Pc.m_bTargetIsPc = 1;
    g_Pc.m_nTargetIndex = kSlot;
    EXPECT_TRUE(IsCharacterShown(&pc.chr)); // the selected target
    // The target is cleared before the horse part, since a selected character is shown in spite of
    // its state.
    g_Pc.m_bTargetIsPc = 0;
    g_Pc.m_nTargetIndex = -1;
    g_Pc.m_PcTable[kSlot].byState = 0;

    horse.chr.m_bActive = 1;
    // A horse without a rider is shown although its view flag has not been set; the flag matters
    // only once it has a rider.
    EXPECT_TRUE(IsCharacterShown(&horse.chr)); // no rider
    // Rider and horse name each other's slot. The link value then decides: 2 hides the horse, 1
    // leaves it to the horse's own view flag.
    horse.chr.m_LinkInfo.lkIdx = kSlot;
    pc.chr.m_LinkInfo.lkIdx = 8;
    pc.chr.m_LinkInfo.link = 2;
    EXPECT_FALSE(IsCharacterShown(&horse.chr));
    pc.chr.m_LinkInfo.link = 1;
    EXPECT_FALSE(IsCharacterShown(&horse.chr)); // the horse is not in view
    horse.chr.m_bInView = 1;
    EXPECT_TRUE(IsCharacterShown(&horse.chr));
    g_Pc.m_PcTable[kSlot].byState = 1; // the rider's mode hides its horse
    EXPECT_FALSE(IsCharacterShown(&horse.chr));
}

} // namespace
