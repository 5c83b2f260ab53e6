// Combat text on the null device: numbers, marks, misses and banners over an
// NPC whose head projects to (400, 300) and over the own character, their
// timing, flight and bounces, full pools and the picture load.
#include "EffectFixture.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/GfxBuilders.h"
#include "effect/CombatText.h"
#include "pack/FileManager.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Frame clock in milliseconds at the start of a test. Frame adds its step to it, so an item added
// with a delay of 300 is shown once the clock reads 50300.
constexpr uint32_t kStart = 50000;
constexpr int kNpcKind = 20;
constexpr int kNpcId = 321;
constexpr int kOwnId = 4242;
// SetUp's view matrix moves this point to the origin and the projection is the identity, so it
// lands in the middle of the 800 x 600 screen, at (400, 300).
const plat::Vec3 kNpcAt{40.0f, 5.0f, 60.0f};

// The tests work on the one combat text object inside the global interface manager, together with
// the global camera, map, player and frame clock. SetUp saves or prepares that state and TearDown
// puts it back. Time moves through Frame, which steps the clock and the delta given to Render
// together.
class CombatTextTest : public effecttest::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
        g_pDevice = device.get();
        // The interface manager's own sprite is set aside, because Render has to draw through a
        // sprite of the null device for Frame to read the draws back. TearDown moves it in again.
        m_savedSprite = std::move(g_InterfaceManager.m_pSprite);
        g_InterfaceManager.m_pSprite = device->CreateSprite();
        // A height of 220 holds eleven rows of 20: the digits 0 to 9 and the minus at 200. The
        // miss and banner sheets get the same size, since their source rectangles do not depend on
        // it.
        for (auto& t : text().m_pTexture)
            t = device->CreateTexture(16, 220, plat::GfxFormat::A8R8G8B8);
        ASSERT_TRUE(CreateCentredQuadBuffers(device.get(), text().m_pQuadVB, text().m_pQuadIB));
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        m_dwSavedClock = g_dwFrameTime;
        StoreFrameTime(kStart);
        m_savedView = g_Camera.m_matView;
        m_savedProj = g_Camera.m_matProj;
        // The NPC's head (its position: it has no model) at the screen's middle.
        g_Camera.m_matView = plat::Translation(-kNpcAt.x, -kNpcAt.y, -kNpcAt.z);
        g_Camera.m_matProj = plat::Matrix4::Identity();
        g_Map.m_NpcInfo[0].idx = kNpcKind;
        g_Map.m_NpcInfo[0].uniq = kNpcId;
        CCharacter& npc = g_Map.m_NpcTable[0];
        npc.m_matWorld = plat::Translation(kNpcAt.x, kNpcAt.y, kNpcAt.z);
        // NPC hit marks are drawn while this is set; one test clears it to see a mark move
        // undrawn.
        npc.m_bInView = 1;
        npc.m_Action.Clear();
        // A hit mark that comes on show turns this code into 5001, which is how the tests see that
        // the struck actor's reaction has ended.
        npc.m_Action.code = 5000;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        // Ten units to the right puts the own head at x = (1 + 10) x 400 = 4400, far from the
        // NPC's 400, so the position of a number tells whose it is.
        g_Pc.m_MyCharacter.m_matWorld = plat::Translation(kNpcAt.x + 10.0f, kNpcAt.y, kNpcAt.z);
        g_Pc.m_MyCharacter.m_Action.Clear();
        m_nSavedMapSize = g_Map.m_nMapSize;
        g_Map.m_nMapSize = 0; // every ground lookup is outside: height 0
        Empty();
        // A fixed seed, so that random draws repeat from run to run.
        plat::CrtSrand(1);
    }
    // The textures, buffers and sprite made on the test's device are released before the base
    // fixture is torn down. The globals go back to saved or neutral values, since later tests
    // share them.
    void TearDown() override {
        Empty();
        g_Map.m_NpcInfo[0] = NpcInfo{};
        g_Map.m_NpcTable[0].m_bInView = 0;
        g_Map.m_NpcTable[0].m_Action.Clear();
        g_Map.m_nMapSize = m_nSavedMapSize;
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
        g_Pc.m_MyCharacter.m_Action.Clear();
        g_Camera.m_matView = m_savedView;
        g_Camera.m_matProj = m_savedProj;
        g_App.m_nGameMode = m_nSavedMode;
        StoreFrameTime(m_dwSavedClock);
        for (auto& t : text().m_pTexture)
            t.reset();
        text().m_pQuadVB.reset();
        text().m_pQuadIB.reset();
        // Left at 1 by the load test, this flag would make a later LoadTextures return at once
        // without reading a picture.
        text().m_bTexturesLoaded = 0;
        g_InterfaceManager.m_pSprite = std::move(m_savedSprite);
        EffectFixture::TearDown();
    }

    static CCombatText& text() { return g_InterfaceManager.m_CombatText; }

    // Resets the entries and the counts together. The counts are stored beside the pools, so
    // clearing one without the other would leave a pool that looks full or still holds old items.
    static void Empty() {
        CCombatText& t = text();
        for (auto& e : t.m_NpcHitMark)
            e = CCombatText::HitMark{};
        for (auto& e : t.m_OwnHitMark)
            e = CCombatText::HitMark{};
        for (auto& e : t.m_Banner)
            e = CCombatText::Banner{};
        for (auto& e : t.m_OwnNumber)
            e = CCombatText::Number{};
        for (auto& e : t.m_OtherNumber)
            e = CCombatText::Number{};
        for (auto& e : t.m_MissMark)
            e = CCombatText::MissMark{};
        t.m_nNpcHitMarks = t.m_nOwnHitMarks = t.m_nBanners = 0;
        t.m_nOwnNumbers = t.m_nOtherNumbers = t.m_nMissMarks = 0;
    }

    // One frame dt seconds after the last; the sprite draws of it.
    std::vector<plat::GfxSpriteDraw> Frame(float fDelta) {
        // Rounded to the nearest millisecond, so a step such as 0.34 s adds 340 even if the float
        // product falls just short of it.
        StoreFrameTime(LoadFrameTime() + static_cast<uint32_t>(std::lround(fDelta * 1000.0f)));
        device->BeginScene();
        // Cleared after BeginScene, so the log holds what Render calls plus the closing EndScene.
        // A frame in which Render does nothing leaves just "EndScene".
        device->ClearCallLog();
        text().Render(fDelta);
        device->EndScene();
        return device->SpriteDraws();
    }

    int CountCalls(const std::string& prefix) const {
        int n = 0;
        // rfind from position 0 tests the front of the line. "DrawIndexedPrimitive" therefore
        // counts draws whatever their arguments, while a longer prefix such as
        // "DrawIndexedPrimitive 4 0 4 0 2" asks for one shape of draw.
        for (const std::string& c : device->CallLog())
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    plat::GfxTexture* Sheet(int n) const { return text().m_pTexture[n].get(); }

private:
    std::unique_ptr<plat::GfxSprite> m_savedSprite;
    int m_nSavedMode = 0;
    uint32_t m_dwSavedClock = 0;
    int m_nSavedMapSize = 0;
    plat::Matrix4 m_savedView, m_savedProj;
};

// An NPC is found when both its kind and its id match, while kind -1 looks for a player by id.
// When nobody is found the position becomes (0, 0).
TEST_F(CombatTextTest, TheHeadOfAnActorProjectsToTheScreen) {
    ScreenPos pos;
    g_ChatManager.GetActorScreenPos(pos, kNpcId, kNpcKind, 1);
    EXPECT_EQ(pos.x, 400);
    EXPECT_EQ(pos.y, 300);
    // The own character 10 units to the right: (1 + 10) x 400 + 0.5, truncated.
    g_ChatManager.GetActorScreenPos(pos, kOwnId, -1, 0);
    EXPECT_EQ(pos.x, 4400);
    EXPECT_EQ(pos.y, 300);
    for (const auto& [id, kind] : {std::pair{kNpcId, 99}, std::pair{999, -1}}) {
        // Preset to non-zero values, so the zeros below prove that the call writes the position
        // even for an absent actor.
        pos = {7, 7};
        g_ChatManager.GetActorScreenPos(pos, id, kind, 1);
        EXPECT_EQ(pos.x, 0) << id << " is absent";
        EXPECT_EQ(pos.y, 0);
    }
}

TEST_F(CombatTextTest, NumbersStandCentredOnTheHeadAndRise) {
    // A glyph is 16 wide and n digits are centred on 400, so the least significant one, drawn
    // first, starts at 400 + 8n - 16: 416 for four digits, 392 for one. The last case is capped at
    // 99999999, eight nines that span 336 to 464.
    const struct {
        int value;
        std::vector<float> xs; // least significant digit first
        std::vector<int> digits;
    } cases[] = {
        {1234, {416, 400, 384, 368}, {4, 3, 2, 1}},
        {123, {408, 392, 376}, {3, 2, 1}},
        {0, {392}, {0}},
        {100000000, {448, 432, 416, 400, 384, 368, 352, 336}, {9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        text().AddDamage(c.value, kNpcKind, kNpcId, 0.0f, 0, 0xFFFFFF);
        std::vector<plat::GfxSpriteDraw> draws = Frame(0.0f);
        ASSERT_EQ(draws.size(), c.xs.size()) << c.value;
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_FLOAT_EQ(draws[i].translation.x, c.xs[i]) << c.value << " digit " << i;
            EXPECT_FLOAT_EQ(draws[i].translation.y, 300.0f);
            // Digit d is the 20-pixel row that starts at d x 20 on the sheet.
            EXPECT_EQ(draws[i].source.top, c.digits[i] * 20);
            EXPECT_EQ(draws[i].source.right, 16);
            EXPECT_EQ(draws[i].texture, Sheet(CCombatText::kTexNumber));
            EXPECT_EQ(draws[i].colour, 0xAAFFFFFFu);
        }
        Empty();
    }

    // Alpha 170 until 0.85 s remain, then trunc(life x 300) x 2 / 3; 50
    // pixels higher after a second; gone after 1.7 s.
    text().AddDamage(1234, kNpcKind, kNpcId, 0.0f, 0, 0xFFFFFF);
    // Out of a life of 1.7 s the steps leave 1.2, 0.86, 0.7 and 0.2 s. The first two are above
    // 0.85, so alpha stays 170; 0.7 gives 210 x 2 / 3 = 140 and 0.2 gives 60 x 2 / 3 = 40. The
    // rise is 50 pixels a second, so after 0.84 s y is 300 - 42 = 258.
    const struct {
        float dt;
        float y;
        uint32_t alpha;
    } steps[] = {{0.5f, 275.0f, 170}, {0.34f, 258.0f, 170}, {0.16f, 250.0f, 140}, {0.5f, 225.0f, 40}};
    for (const auto& s : steps) {
        std::vector<plat::GfxSpriteDraw> draws = Frame(s.dt);
        ASSERT_EQ(draws.size(), 4u);
        EXPECT_NEAR(draws[0].translation.y, s.y, 0.01f);
        // One level of slack, since a life a hair under 0.7 s truncates to 209 and gives 139.
        EXPECT_NEAR(static_cast<double>(draws[0].colour >> 24), s.alpha, 1.0) << s.y;
    }
    EXPECT_EQ(text().m_nOtherNumbers, 1);
    // This step is longer than the 0.2 s left. The number is still drawn on the frame that ends
    // it, and its entry is released in the same Render call, so the count below is already 0.
    EXPECT_EQ(Frame(0.25f).size(), 4u) << "the last frame draws at alpha 0";
    EXPECT_EQ(text().m_nOtherNumbers, 0);
    EXPECT_EQ(text().m_OtherNumber[0].fLife, CCombatText::kFree);
    EXPECT_TRUE(Frame(0.1f).empty());
}

TEST_F(CombatTextTest, NegativeNumbersUseTheBlueSheetWithItsMinusGlyph) {
    // The minus is drawn first, one glyph left of the most significant digit, and takes no part in
    // the centring. For -75 the digits start at 4384 and the minus at 4368. INT_MIN shows as eight
    // nines from 4336 with the minus at 4320, nine glyphs in all.
    const struct {
        int value;
        float minusX;
        size_t glyphs;
    } cases[] = {{-75, 4400.0f - 16.0f - 16.0f, 3}, {INT_MIN, 4320.0f, 9}};
    for (const auto& c : cases) {
        text().AddDamageOnPlayer(c.value, kOwnId, 0.0f, 0);
        const std::vector<plat::GfxSpriteDraw> draws = Frame(0.0f);
        ASSERT_EQ(draws.size(), c.glyphs) << c.value;
        EXPECT_FLOAT_EQ(draws[0].translation.x, c.minusX) << c.value;
        EXPECT_EQ(draws[0].source.top, 200);
        EXPECT_EQ(draws[0].source.bottom, 220);
        for (const plat::GfxSpriteDraw& d : draws)
            EXPECT_EQ(d.texture, Sheet(CCombatText::kTexBlueNumber));
        EXPECT_FLOAT_EQ(draws.back().translation.x - 16.0f, draws[0].translation.x)
            << "the most significant digit is drawn last";
        Empty();
    }
    // -75: the 5 at 4400 (x of the own head), the 7 at 4384.
    text().AddDamageOnPlayer(-75, kOwnId, 0.0f, 0);
    const std::vector<plat::GfxSpriteDraw> draws = Frame(0.0f);
    EXPECT_FLOAT_EQ(draws[1].translation.x, 4400.0f);
    EXPECT_EQ(draws[1].source.top, 100);
    EXPECT_FLOAT_EQ(draws[2].translation.x, 4384.0f);
    EXPECT_EQ(draws[2].source.top, 140);

    // Positive numbers over the own character use the red sheet, white.
    Empty();
    text().AddDamageOnPlayer(8, kOwnId, 0.0f, 1);
    const std::vector<plat::GfxSpriteDraw> own = Frame(0.0f);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].texture, Sheet(CCombatText::kTexRedNumber));
    EXPECT_FLOAT_EQ(own[0].scaling.x, 1.5f) << "critical";
    EXPECT_EQ(own[0].colour, 0xAAFFFFFFu);
}

// SplitDigits writes the least significant digit first and returns how many it wrote. Zero still
// yields one digit, and values above 99999999 become eight nines. The last case is the magnitude
// of INT_MIN, one more than an int can hold, so the argument has to be wider than an int.
TEST_F(CombatTextTest, DigitsOfValues) {
    const struct {
        int64_t value;
        std::vector<int> digits;
    } cases[] = {
        {0, {0}},
        {7, {7}},
        {1234, {4, 3, 2, 1}},
        {99999999, std::vector<int>(8, 9)},
        {100000000, std::vector<int>(8, 9)},
        {2147483648LL, std::vector<int>(8, 9)},
    };
    for (const auto& c : cases) {
        int digits[CCombatText::kMaxDigits] = {};
        const int n = CCombatText::SplitDigits(c.value, digits);
        EXPECT_EQ(std::vector<int>(digits, digits + n), c.digits) << c.value;
    }
}

TEST_F(CombatTextTest, NumbersOverOthersTakeOnlyTheRedOfTheirColour) {
    // The drawn colour is alpha 170 (0xAA), the red byte of the given colour, and full green and
    // blue. So 0x00FF00 and 0x0000FF both come out as 0xAA00FFFF, and 0x123456 keeps just its
    // 0x12.
    const struct {
        uint32_t colour;
        uint32_t drawn;
    } cases[] = {
        {0xFFFFFF, 0xAAFFFFFF}, {0x00FF00, 0xAA00FFFF}, {0x0000FF, 0xAA00FFFF}, {0x123456, 0xAA12FFFF}};
    for (const auto& c : cases) {
        text().AddDamage(5, kNpcKind, kNpcId, 0.0f, 0, c.colour);
        EXPECT_EQ(text().m_OtherNumber[0].dwColour, c.colour) << "the entry keeps the whole colour";
        const std::vector<plat::GfxSpriteDraw> draws = Frame(0.0f);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].colour, c.drawn) << std::hex << c.colour;
        Empty();
    }
}

TEST_F(CombatTextTest, ValueZeroIsAMissThatRisesFaster) {
    // The critical flag is set and still no banner appears: value 0 goes to the miss pool instead
    // of the mark and banner pools.
    text().AddHitMark(0, kNpcKind, kNpcId, 0.0f, 1);
    EXPECT_EQ(text().m_nNpcHitMarks, 0);
    EXPECT_EQ(text().m_nBanners, 0);
    EXPECT_EQ(text().m_nMissMarks, 1);
    std::vector<plat::GfxSpriteDraw> draws = Frame(0.0f);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, Sheet(CCombatText::kTexMiss));
    EXPECT_EQ(draws[0].source.right, 64);
    EXPECT_EQ(draws[0].source.bottom, 32);
    // The picture is 64 wide and centred on the head: 400 - 32 = 368.
    EXPECT_FLOAT_EQ(draws[0].translation.x, 368.0f);
    EXPECT_FLOAT_EQ(draws[0].translation.y, 300.0f);
    draws = Frame(0.5f);
    // 50 pixels in half a second, twice the rise of a number.
    EXPECT_FLOAT_EQ(draws[0].translation.y, 250.0f);
    EXPECT_EQ(draws[0].colour, 0xAAFFFFFFu);
    // Hit marks are drawn as indexed quads and the numbers, misses and banners as sprites, so this
    // count sees the marks alone.
    EXPECT_EQ(CountCalls("DrawIndexedPrimitive"), 0) << "no hit mark";

    // Over the own character.
    Empty();
    text().AddHitMarkOnPlayer(0, kOwnId, 0.0f, 0);
    EXPECT_EQ(text().m_nOwnHitMarks, 0);
    ASSERT_EQ(Frame(0.0f).size(), 1u);
}

TEST_F(CombatTextTest, ACriticalHitShowsItsBannerThenSlidesItOut) {
    text().AddHitMarkOnPlayer(5, kOwnId, 0.0f, 1);
    EXPECT_EQ(text().m_nOwnHitMarks, 1);
    EXPECT_EQ(text().m_nBanners, 1);
    // The banner stands at x 86 for 0.8 s, although the own head projects to x 4400, then slides
    // left at 2500 pixels a second: 86 - 250 = -164 after 0.1 s and 86 - 375 = -289 after 0.15 s.
    // The 0.06 s frame below the loop takes its age to 1.01 s and ends it.
    const struct {
        float dt;
        float x;
    } steps[] = {{0.0f, 86.0f}, {0.5f, 86.0f}, {0.3f, 86.0f}, {0.1f, -164.0f}, {0.05f, -289.0f}};
    for (const auto& s : steps) {
        const std::vector<plat::GfxSpriteDraw> draws = Frame(s.dt);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].texture, Sheet(CCombatText::kTexCritical));
        EXPECT_NEAR(draws[0].translation.x, s.x, 0.01f);
        EXPECT_FLOAT_EQ(draws[0].translation.y, 234.0f);
        EXPECT_EQ(draws[0].source.right, 256);
        EXPECT_EQ(draws[0].colour, 0xFFFFFFFFu);
        EXPECT_EQ(CountCalls("DrawIndexedPrimitive"), 1) << "the red hit mark";
    }
    Frame(0.06f);
    EXPECT_EQ(text().m_nBanners, 0);
}

// The clock starts at 50000 and the delay is 300 ms. The frame at 50200 shows nothing and leaves
// the lives whole; the one at 50300 shows the items, so reaching the due time is enough. The NPC's
// reaction ends when the mark shows, not when it is added.
TEST_F(CombatTextTest, ADelayedMarkWaitsUnagedAndTriggersTheReactionWhenItShows) {
    text().AddHitMark(30, kNpcKind, kNpcId, 300.0f, 1);
    text().AddDamage(30, kNpcKind, kNpcId, 300.0f, 0, 0xFFFFFF);
    ASSERT_EQ(text().m_nNpcHitMarks, 1);
    EXPECT_TRUE(Frame(0.2f).empty());
    EXPECT_EQ(CountCalls("DrawIndexedPrimitive"), 0);
    EXPECT_FLOAT_EQ(text().m_NpcHitMark[0].fLife, 1.5f);
    EXPECT_FLOAT_EQ(text().m_OtherNumber[0].fLife, 1.7f);
    EXPECT_EQ(g_Map.m_NpcTable[0].m_Action.code, 5000) << "no reaction yet";
    EXPECT_EQ(text().m_NpcHitMark[0].bPending, 1);

    const std::vector<plat::GfxSpriteDraw> draws = Frame(0.1f);
    EXPECT_EQ(g_Map.m_NpcTable[0].m_Action.code, 5001) << "the hit reaction ends";
    EXPECT_EQ(text().m_NpcHitMark[0].bPending, 0);
    EXPECT_EQ(text().m_Banner[0].bPending, 0);
    ASSERT_EQ(draws.size(), 3u) << "banner and two digits";
    // Ageing begins on the frame that shows the item, so that frame's 0.1 s is already off the
    // 1.7.
    EXPECT_FLOAT_EQ(text().m_OtherNumber[0].fLife, 1.6f);
    // One quad for the mark: a triangle list (4) of two triangles over four vertices.
    EXPECT_EQ(CountCalls("DrawIndexedPrimitive 4 0 4 0 2"), 1);
    EXPECT_EQ(CountCalls("SetTexture 0 16x220"), 1);
}

TEST_F(CombatTextTest, HitMarksFlyFromTheMiddleOfTheTargetAndFaceTheCamera) {
    // With both camera angles at zero the turn towards the camera adds nothing, so the diagonal of
    // matWorld below shows the bare width and height scales, 4.725 and 3.15.
    g_Camera.m_fYaw = 0.0f;
    g_Camera.m_fLookDownAngle = 0.0f;
    text().AddHitMark(9, kNpcKind, kNpcId, 0.0f, 0);
    // A reference into the pool, so the changes made by later frames are seen through it.
    const CCombatText::HitMark& mark = text().m_NpcHitMark[0];
    EXPECT_FLOAT_EQ(mark.vPos.x, kNpcAt.x);
    EXPECT_FLOAT_EQ(mark.vPos.y, kNpcAt.y);
    const float speed =
        std::sqrt(mark.vVel.x * mark.vVel.x + mark.vVel.y * mark.vVel.y + mark.vVel.z * mark.vVel.z);
    EXPECT_NEAR(speed, 90.0f, 0.01f);
    // The vertical part of a speed of 90 tilted by 20 degrees (0.349 rad) is about 84.6, so a
    // smaller y would mean a wider cone.
    EXPECT_GE(mark.vVel.y, 90.0f * std::cos(0.34906557f) - 0.01f) << "at most 20 degrees off the vertical";
    // A frame of zero length builds the matrix and sets the material without moving the mark.
    Frame(0.0f);
    EXPECT_FLOAT_EQ(mark.matWorld.m[0][0], 4.725f);
    EXPECT_FLOAT_EQ(mark.matWorld.m[1][1], 3.15f);
    EXPECT_FLOAT_EQ(mark.matWorld.m[3][0], kNpcAt.x);
    EXPECT_FLOAT_EQ(device->GetMaterial().diffuse.a, 2.0f);
    EXPECT_FLOAT_EQ(device->GetMaterial().emissive.r, 1.0f);

    // An NPC out of view keeps its mark moving but undrawn.
    g_Map.m_NpcTable[0].m_bInView = 0;
    Frame(0.1f);
    EXPECT_EQ(CountCalls("DrawIndexedPrimitive"), 0);
    EXPECT_FLOAT_EQ(mark.fLife, 1.4f);
}

TEST_F(CombatTextTest, AHitMarkBouncesOnFlatGroundUntilItRests) {
    text().AddHitMark(9, kNpcKind, kNpcId, 0.0f, 0);
    CCombatText::HitMark& mark = text().m_NpcHitMark[0];
    // Just above the flat ground at 0 and falling at 40, so a step of 0.01 s would end at -0.39
    // and has to bounce.
    mark.vPos = {kNpcAt.x, 0.01f, kNpcAt.z};
    mark.vVel = {0.0f, -40.0f, 0.0f};
    // Far beyond the normal 1.5 s, because the loop below follows the same mark for 300 frames, 3
    // s.
    mark.fLife = 100.0f;
    constexpr float dt = 0.01f;
    Frame(dt);
    EXPECT_FLOAT_EQ(mark.vPos.y, 0.01f) << "back to the previous height";
    // The bounce comes first and gravity after it: 40 x 0.7 = 28 upwards, less 196 x 0.01 = 1.96,
    // leaves 26.04.
    EXPECT_NEAR(mark.vVel.y, 28.0f - 196.0f * dt, 1e-3f);
    EXPECT_EQ(mark.nBounces, 1);
    EXPECT_FLOAT_EQ(mark.fBounceGround, 0.0f);

    std::vector<float> bounces{28.0f};
    for (int i = 0; i < 300; ++i) {
        const float before = mark.vVel.y;
        const int count = mark.nBounces;
        Frame(dt);
        // Gravity has already been taken off in the same frame, so it is added back to get the
        // speed with which the mark left the ground.
        if (mark.nBounces > count && mark.vVel.y > 0.0f)
            bounces.push_back(mark.vVel.y + 196.0f * dt);
        // A contact that leaves no upward speed is the mark coming to rest; it raises the count as
        // well.
        if (mark.nBounces > count && mark.vVel.y <= 0.0f) {
            EXPECT_GT(before, -5.0f) << "only a slow fall rests";
        }
    }
    ASSERT_GE(bounces.size(), 4u);
    // Speed changes in gravity steps of 1.96, so the ratio strays from 0.7, and more so for slow
    // bounces. For that reason just the first two ratios are checked.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NEAR(bounces[i] / bounces[i - 1], 0.7f, 0.1f) << i;
    EXPECT_LT(bounces.back(), 8.0f) << "the last bounce came from a fall of about 5 or more";
    EXPECT_NEAR(mark.vPos.y, 0.0f, 196.0f * dt * dt + 1e-4f) << "resting on the ground";
}

TEST_F(CombatTextTest, AStepHigherThanThreeUnitsThrowsTheMarkBack) {
    // Size 8 gives 16 x 16 cells of 8 units, which puts the mark inside the map. Below, the ground
    // is 0 up to x = 8, 2 up to x = 16 and 10 beyond. The cells are saved here because TearDown
    // restores the size but not the grid.
    g_Map.m_nMapSize = 8;
    HeightCell saved[16][16];
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
            saved[z][x] = g_Map.m_HeightGrid[z][x];
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
            g_Map.m_HeightGrid[z][x].height = static_cast<int16_t>(x >= 2 ? 10 : x == 1 ? 2 : 0);
    text().AddHitMark(9, kNpcKind, kNpcId, 0.0f, 0);
    CCombatText::HitMark& mark = text().m_NpcHitMark[0];
    // A step of 2 is a floor: the mark bounces.
    mark.vPos = {7.9f, 1.0f, 4.0f};
    mark.vVel = {20.0f, -10.0f, 0.0f};
    // Stands for an earlier bounce on ground 0, the height from which the next step is measured.
    mark.nBounces = 1;
    mark.fBounceGround = 0.0f;
    // x goes from 7.9 to 8.1, onto ground 2, and y to 0.9, below it. A step of 2 is within the
    // limit of 3, so x keeps its speed and y turns from -10 to 7 before gravity.
    Frame(0.01f);
    EXPECT_FLOAT_EQ(mark.vVel.x, 20.0f);
    EXPECT_NEAR(mark.vVel.y, 7.0f - 1.96f, 1e-4f);
    EXPECT_FLOAT_EQ(mark.fBounceGround, 2.0f);
    // Eight more units up is a wall: the whole velocity turns back.
    mark.vPos = {15.9f, 3.0f, 4.0f};
    mark.vVel = {20.0f, 10.0f, 5.0f};
    // x goes from 15.9 to 16.1, where the ground is 8 above the last bounce. Each component is
    // multiplied by -0.7, so 20 becomes -14, 10 becomes -7 and 5 becomes -3.5; then gravity takes
    // 1.96 off y.
    Frame(0.01f);
    EXPECT_FLOAT_EQ(mark.vPos.y, 3.0f);
    EXPECT_FLOAT_EQ(mark.vVel.x, -14.0f);
    EXPECT_FLOAT_EQ(mark.vVel.z, -3.5f);
    EXPECT_NEAR(mark.vVel.y, -7.0f - 1.96f, 1e-4f);
    EXPECT_EQ(mark.nBounces, 3);
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
            g_Map.m_HeightGrid[z][x] = saved[z][x];
}

TEST_F(CombatTextTest, FullPoolsAndAbsentNpcsDropNewItems) {
    text().AddHitMark(9, 99, kNpcId, 0.0f, 1);
    text().AddHitMark(9, -1, kOwnId, 0.0f, 0);
    EXPECT_EQ(text().m_nNpcHitMarks, 0) << "no NPC (99, id), no player marks through this call";
    EXPECT_EQ(text().m_nBanners, 0);

    for (int i = 0; i < CCombatText::kPoolSize; ++i)
        text().AddHitMarkOnPlayer(5, kOwnId, 0.0f, 0);
    text().AddHitMarkOnPlayer(5, kOwnId, 0.0f, 1);
    EXPECT_EQ(text().m_nOwnHitMarks, 100);
    EXPECT_EQ(text().m_nBanners, 0) << "a dropped mark drops its banner";

    // NPC marks and own marks have separate pools but share the banner pool, so 100 critical hits
    // on the NPC fill it for both.
    for (int i = 0; i < CCombatText::kPoolSize; ++i)
        text().AddHitMark(9, kNpcKind, kNpcId, 0.0f, 1);
    EXPECT_EQ(text().m_nBanners, 100);
    // Frees the own marks used up above. The banners are then filled again, so the three own hits
    // meet a free mark pool and a full banner pool.
    Empty();
    for (int i = 0; i < CCombatText::kPoolSize; ++i)
        text().AddHitMark(9, kNpcKind, kNpcId, 0.0f, 1);
    for (int i = 0; i < 3; ++i)
        text().AddHitMarkOnPlayer(5, kOwnId, 0.0f, 1);
    EXPECT_EQ(text().m_nOwnHitMarks, 3) << "a full banner pool drops only the banner";
    EXPECT_EQ(text().m_nBanners, 100);

    // Runs 101 times, with values 0 to 100. The misses find room although the NPC mark pool is
    // full, because they have a pool of their own.
    for (int i = 0; i <= CCombatText::kPoolSize; ++i) {
        text().AddDamage(i, kNpcKind, kNpcId, 0.0f, 0, 0xFFFFFF);
        text().AddDamageOnPlayer(i, kOwnId, 0.0f, 0);
        text().AddHitMark(0, kNpcKind, kNpcId, 0.0f, 0);
    }
    EXPECT_EQ(text().m_nOtherNumbers, 100);
    EXPECT_EQ(text().m_nOwnNumbers, 100);
    EXPECT_EQ(text().m_nMissMarks, 100);
    // Entry 99 holds the value 99; had the value 100 taken its place, this digit would be 0.
    EXPECT_EQ(text().m_OtherNumber[99].digit[0], 9) << "the 101st was dropped";
    // Longer than the lives of all six sorts of item, so a single frame empties the pools.
    Frame(2.0f);
    for (int n : {text().m_nNpcHitMarks, text().m_nOwnHitMarks, text().m_nBanners, text().m_nOwnNumbers,
                  text().m_nOtherNumbers, text().m_nMissMarks})
        EXPECT_EQ(n, 0);
}

// Items are accepted in this mode, but Render neither draws nor ages them and ends no reaction.
// Lives count down by the delta and not by the clock, so back in the world the items start whole
// although the clock has moved on by 5 s.
TEST_F(CombatTextTest, NothingAgesOutsideTheWorld) {
    g_App.m_nGameMode = CClientApp::kModeWorldLoaded;
    text().AddDamage(42, kNpcKind, kNpcId, 0.0f, 0, 0xFFFFFF);
    text().AddHitMark(42, kNpcKind, kNpcId, 0.0f, 0);
    EXPECT_TRUE(Frame(5.0f).empty());
    EXPECT_EQ(device->CallLog(), std::vector<std::string>{"EndScene"});
    EXPECT_FLOAT_EQ(text().m_OtherNumber[0].fLife, 1.7f);
    EXPECT_FLOAT_EQ(text().m_NpcHitMark[0].fLife, 1.5f);
    EXPECT_EQ(g_Map.m_NpcTable[0].m_Action.code, 5000);
    g_App.m_nGameMode = CClientApp::kModeWorld;
    const std::vector<plat::GfxSpriteDraw> draws = Frame(0.0f);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].colour >> 24, 170u) << "shown with its full life";
}

TEST_F(CombatTextTest, ThePlayerHitReactionEndsOnTheStruckPlayer) {
    g_Pc.m_MyCharacter.m_Action.code = 5000;
    text().AddHitMarkOnPlayer(5, kOwnId, 0.0f, 0);
    // A mark without delay shows on the next Render, even with a delta of zero, and that is what
    // ends the reaction.
    Frame(0.0f);
    EXPECT_EQ(g_Pc.m_MyCharacter.m_Action.code, 5001);
    // An absent player: nothing to end.
    g_Pc.OnPcHitShown(999);
}

TEST_F(CombatTextTest, TexturesLoadInOrderAndRetryAfterAFailure) {
    for (auto& t : text().m_pTexture)
        t.reset();
    // The order in which the pictures load, which is not the order of the texture slots:
    // hit-gray.tga comes last here but belongs in slot 5, block.tga in slot 6 and miss.tga in slot
    // 7.
    const char* files[] = {"interface\\tex\\hit-blu.tga",      "Interface\\tex\\hit-red.tga",
                           "interface\\tex\\criticalhit.tga",  "interface\\tex\\Defense.tga",
                           "interface\\tex\\criticalline.tga", "interface\\tex\\block.tga",
                           "interface\\tex\\miss.tga",         "interface\\tex\\RedNumber.tga",
                           "interface\\tex\\Number.tga",       "interface\\tex\\BlueNumber.tga",
                           "interface\\tex\\hit-gray.tga"};
    effecttest::Members members;
    // The first seven, up to miss.tga, so the load fails at the eighth and leaves the flag at 0.
    // The textures read before that stay in their slots.
    for (int i = 0; i < 7; ++i)
        members.emplace_back(files[i], effecttest::Picture(0xFF102030u));
    UseArchive(members);
    EXPECT_EQ(text().LoadTextures(), plat::kFail);
    EXPECT_NE(text().m_pTexture[6], nullptr) << "block.tga loads before miss.tga";
    EXPECT_NE(text().m_pTexture[7], nullptr);
    EXPECT_EQ(text().m_pTexture[8], nullptr);
    EXPECT_EQ(text().m_pTexture[5], nullptr) << "hit-gray.tga is the last";
    EXPECT_EQ(text().m_bTexturesLoaded, 0);

    // The list still has the first seven, so the second archive is complete. With the flag at 0
    // the load runs again and now succeeds.
    for (int i = 7; i < 11; ++i)
        members.emplace_back(files[i], effecttest::Picture(0xFF102030u));
    UseArchive(members);
    EXPECT_EQ(text().LoadTextures(), plat::kOk);
    EXPECT_EQ(text().m_bTexturesLoaded, 1);
    for (const auto& t : text().m_pTexture)
        EXPECT_NE(t, nullptr);
    EXPECT_NE(text().m_pQuadVB, nullptr);
    EXPECT_NE(text().m_pQuadIB, nullptr);
    // Loaded: nothing more to do, even without the pack.
    g_FileManager.CloseAll();
    EXPECT_EQ(text().LoadTextures(), plat::kOk);
}

} // namespace
