// The skill-name strips on the null device: the flight, rest, flash and fade
// of a shown name, both screen settings, the name tables, and the running
// state skill's strip.
#include "EffectFixture.h"

#include "EngineLibs/OBJ/CharPcState.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "effect/SkillNameStrip.h"
#include "fixtures/SkillTable.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives the global CSkillNameStrip of g_InterfaceManager on a null device and reads back the
// sprite draws it records. Show() starts a name, Frame() advances time by one step and returns
// what that step drew, and the tests compare position, source rectangle, colour and texture. Each
// sheet is 972 by 460, cut into three columns of 324 and ten rows of 46. The strip, the character
// and the application are shared globals, so SetUp brings them to a known state and TearDown
// clears or restores them.
class SkillNameStripTest : public effecttest::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{1024, 768});
        g_pDevice = device.get();
        // The manager's own sprite is parked here while the strip draws through one made by the
        // null device; TearDown moves it back.
        m_savedSprite = std::move(g_InterfaceManager.m_pSprite);
        g_InterfaceManager.m_pSprite = device->CreateSprite();
        for (auto& t : strip().m_pTexture)
            t = device->CreateTexture(972, 460, plat::GfxFormat::A8R8G8B8);
        for (auto& slot : strip().m_Slot)
            slot = CSkillNameStrip::Slot{};
        m_nSavedResolution = g_App.m_nResolutionIndex;
        // Index 2 selects the 1024 wide layout, where a name starts at x = 1024; index 0 starts it
        // at 800.
        g_App.m_nResolutionIndex = 2;
        g_Pc.m_MyCharacter.m_pPcState = std::make_unique<CharPcState>();
        g_Pc.m_MyCharacter.m_pPcState->Reset();
        g_Pc.m_MyEntry.byState = 0;
    }
    void TearDown() override {
        for (auto& t : strip().m_pTexture)
            t.reset();
        for (auto& slot : strip().m_Slot)
            slot = CSkillNameStrip::Slot{};
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyEntry.nJob = 0;
        fixtures::ClearSkillTable();
        g_App.m_nResolutionIndex = m_nSavedResolution;
        // The move destroys the null device's sprite, so it has to come before the base TearDown,
        // while the device still exists.
        g_InterfaceManager.m_pSprite = std::move(m_savedSprite);
        EffectFixture::TearDown();
    }

    static CSkillNameStrip& strip() { return g_InterfaceManager.m_SkillNameStrip; }

    // Renders one scene and returns its draws by value, so a caller can keep them while later
    // frames are rendered. The log is cleared before Render() so that the result holds this frame
    // alone.
    std::vector<plat::GfxSpriteDraw> Frame(float fDelta) {
        device->BeginScene();
        device->ClearCallLog();
        strip().Render(fDelta);
        device->EndScene();
        return device->SpriteDraws();
    }

private:
    std::unique_ptr<plat::GfxSprite> m_savedSprite;
    int m_nSavedResolution = 0;
};

TEST_F(SkillNameStripTest, ANameFliesInSpringsBackRestsFlashesAndFades) {
    strip().Show(0.0f, 53);
    EXPECT_TRUE(strip().IsDue());
    EXPECT_FLOAT_EQ(strip().m_Slot[0].vPos.x, 1024.0f);
    const struct {
        float dt;
        float x;
        int column;
        uint32_t alpha;
    } steps[] = {
        {0.0f, 999.0f, 0, 255},    {0.2f, 809.0f, 0, 255},    {0.2f, 619.0f, 0, 255},
        {0.0999f, 749.0f, 0, 255}, {0.0002f, 699.0f, 1, 255}, {0.4199f, 699.0f, 2, 255},
        {0.05f, 699.0f, 1, 255},   {0.13f, 699.0f, 1, 204},   {0.5f, 699.0f, 1, 0},
    };
    for (const auto& s : steps) {
        const std::vector<plat::GfxSpriteDraw> draws = Frame(s.dt);
        ASSERT_EQ(draws.size(), 1u) << strip().m_Slot[0].fLife;
        const plat::GfxSpriteDraw& d = draws[0];
        EXPECT_EQ(d.texture, strip().m_pTexture[1].get());
        EXPECT_NEAR(d.translation.x, s.x, 0.5f) << strip().m_Slot[0].fLife;
        EXPECT_FLOAT_EQ(d.translation.y, 180.0f);
        EXPECT_EQ(d.source.left, 324 * s.column) << strip().m_Slot[0].fLife;
        EXPECT_EQ(d.source.right, 324 * s.column + 324);
        // Code 53 lies in row 3, so its source runs from 3 * 46 = 138 to 184.
        EXPECT_EQ(d.source.top, 138) << "row 3";
        EXPECT_EQ(d.source.bottom, 184);
        // The alpha is the top byte of the colour. At 1.10 s it is 204, four fifths of 255, and
        // the tolerance of 1 leaves room for rounding.
        EXPECT_NEAR(static_cast<double>(d.colour >> 24), s.alpha, 1.0) << strip().m_Slot[0].fLife;
        EXPECT_EQ(d.colour & 0xFFFFFFu, 0xFFFFFFu);
    }
    // Spent: it holds life 0 until the next name and draws nothing more.
    EXPECT_FLOAT_EQ(strip().m_Slot[0].fLife, 0.0f);
    EXPECT_TRUE(Frame(0.1f).empty());
    EXPECT_EQ(strip().m_Slot[0].nTexture, 1);
    EXPECT_FALSE(strip().IsDue());
}

// Both layouts use the same distances from their own edge: the first frame is 25 pixels in (800 -
// 25 = 775) and the rest position 325 pixels in (800 - 325 = 475).
TEST_F(SkillNameStripTest, SmallScreensFlyInFromTheirOwnEdge) {
    g_App.m_nResolutionIndex = 0;
    strip().Show(0.0f, 1);
    EXPECT_FLOAT_EQ(strip().m_Slot[0].vPos.x, 800.0f);
    std::vector<plat::GfxSpriteDraw> draws = Frame(0.0f);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].translation.x, 775.0f);
    EXPECT_EQ(draws[0].texture, strip().m_pTexture[0].get());
    draws = Frame(0.6f);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].translation.x, 475.0f);
}

TEST_F(SkillNameStripTest, ADelayedNameWaitsAndANewCodeReplacesIt) {
    strip().Show(0.15f, 53);
    // The wait of 0.15 s outlasts the first frame of 0.1 s and ends inside the second, so the
    // flight is first drawn by the third call, even with a step of 0.
    EXPECT_TRUE(Frame(0.1f).empty());
    EXPECT_TRUE(Frame(0.1f).empty()) << "the frame that ends the wait draws nothing";
    ASSERT_EQ(Frame(0.0f).size(), 1u);
    strip().Show(0.0f, 2);
    EXPECT_EQ(strip().m_Slot[0].source.top, 46);
    // A code without a name removes the flying one.
    strip().Show(0.0f, 9999);
    EXPECT_TRUE(Frame(0.1f).empty());
    // Removal marks the slots with -1 in both life and texture, unlike a spent name, which keeps
    // its texture and a life of 0.
    for (const CSkillNameStrip::Slot& slot : strip().m_Slot) {
        EXPECT_FLOAT_EQ(slot.fLife, -1.0f);
        EXPECT_EQ(slot.nTexture, -1);
    }
    // A slot the race has no picture for draws nothing.
    strip().m_pTexture[1].reset();
    strip().Show(0.0f, 53);
    EXPECT_TRUE(Frame(0.1f).empty());
}

// Checks the two static lookups apart from any drawing: skill code to texture slot and row, and
// texture slot plus model to file name. Rows do not follow the order of the codes, as 50 is in row
// 1 and 51 in row 0, and distant codes such as 258 and 557 can share a slot.
TEST_F(SkillNameStripTest, TheTablesGiveSlotsRowsAndFiles) {
    const struct {
        int code, slot, row;
    } rows[] = {{1, 0, 0},    {50, 1, 1},   {51, 1, 0},   {81, 8, 1},  {156, 3, 6},
                {258, 17, 3}, {557, 17, 5}, {465, 31, 2}, {174, 10, 3}};
    for (const auto& r : rows) {
        int slot = -1, row = -1;
        ASSERT_TRUE(CSkillNameStrip::FindSkillRow(r.code, slot, row)) << r.code;
        EXPECT_EQ(slot, r.slot) << r.code;
        EXPECT_EQ(row, r.row) << r.code;
    }
    int slot = 0, row = 0;
    for (int code : {0, 6, 155, 257, 600, -1})
        EXPECT_FALSE(CSkillNameStrip::FindSkillRow(code, slot, row)) << code;

    const struct {
        int slot, model;
        const char* file;
    } files[] = {{0, 0, "knightskilltxt.tga"},
                 {0, 1, "knightskilltxt.tga"},
                 {0, 2, nullptr},
                 {2, 2, "elliadenskilltxt.tga"},
                 {4, 3, "etc_skilltxt.tga"},
                 {4, 1, "etc_skilltxt.tga"},
                 {11, 3, "Fight warrior.tga"},
                 {11, 0, nullptr},
                 {28, 4, "ArcHunterl.tga"},
                 {32, 0, nullptr},
                 {-1, 0, nullptr}};
    for (const auto& f : files) {
        // A null result means no file for that pair. It is compared as "-" because a std::string
        // must not be built from a null pointer.
        const char* name = CSkillNameStrip::StripFileName(f.slot, f.model);
        EXPECT_EQ(name == nullptr ? std::string("-") : std::string(name),
                  f.file == nullptr ? std::string("-") : std::string(f.file))
            << f.slot << " " << f.model;
    }
}

TEST_F(SkillNameStripTest, ARunningStateSkillShowsItsNameWhileNothingFlies) {
    g_Pc.m_MyCharacter.m_pPcState->flags[7] = 1; // (54, 1, 4)
    // The flag alone makes the strip due, while drawing also needs the skill's delay timer to run.
    EXPECT_TRUE(strip().IsDue());
    EXPECT_TRUE(Frame(0.1f).empty()) << "its delay timer does not run";
    std::string table;
    for (int code : {52, 54, 353, 411})
        table += fixtures::SkillLine(code, {{fixtures::kSkillDelayMs, "10000"}});
    fixtures::LoadSkillTable(table);
    // Timers are started for the other codes too, because the class cases further down expect rows
    // other than the one of code 54.
    for (int code : {52, 54, 353, 411})
        g_SkillManager.StartSkillCooldown(code);
    std::vector<plat::GfxSpriteDraw> draws = Frame(0.1f);
    ASSERT_EQ(draws.size(), 10u) << "drawn once for each of the ten slots";
    for (const plat::GfxSpriteDraw& d : draws) {
        EXPECT_EQ(d.texture, strip().m_pTexture[1].get());
        EXPECT_FLOAT_EQ(d.translation.x, 699.0f);
        EXPECT_EQ(d.source.left, 324);
        // Row 4 starts at 4 * 46 = 184, and column 1 at 324.
        EXPECT_EQ(d.source.top, 184);
        EXPECT_EQ(d.colour, 0xFFFFFFFFu);
    }
    // A flying name takes precedence.
    strip().Show(0.0f, 13);
    draws = Frame(0.0f);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, strip().m_pTexture[7].get());

    // Transparent: the class decides before the state bytes.
    strip().Show(0.0f, 9999);
    g_Pc.m_MyEntry.byState = 1;
    const struct {
        int job;
        int texture;
        int top;
    } classes[] = {{9, 1, 92}, {43, 1, 92}, {48, 13, 92}, {34, 14, 368}, {5, -1, 0}};
    for (const auto& c : classes) {
        g_Pc.m_MyEntry.nJob = c.job;
        draws = Frame(0.1f);
        if (c.texture < 0) {
            EXPECT_TRUE(draws.empty()) << c.job;
            continue;
        }
        ASSERT_EQ(draws.size(), 10u) << c.job;
        EXPECT_EQ(draws[0].texture, strip().m_pTexture[c.texture].get()) << c.job;
        EXPECT_EQ(draws[0].source.top, c.top) << c.job;
    }
}

} // namespace
