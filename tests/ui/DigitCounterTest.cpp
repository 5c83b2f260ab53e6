// The rolling digit counters: their targets and roll distances, the step at
// 500 pixels a second, the values they refuse, their strips' load and what
// the bar and the inventory draw of them.
#include "UiFixture.h"

#include "ui/DigitCounter.h"
#include "ui/InterfaceManager.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using uitest::Ctl;

std::string Targets(const CDigitCounter& c) {
    std::string s;
    for (int d : c.m_Target)
        s += static_cast<char>('0' + d);
    return s;
}

TEST(DigitCounterTest, AChangedDigitRollsMoreThanOneAndLessThanTwoTurns) {
    CDigitCounter c;
    c.Init(7);
    c.SetValue64(1234567);
    EXPECT_EQ(Targets(c), "1234567");
    EXPECT_EQ(c.m_Distance, (std::vector<int>{121, 132, 143, 154, 165, 176, 187}));

    // The same value again moves nothing; 5 -> 3 rolls past the 9.
    c.JumpToTarget();
    c.SetValue64(1234567);
    EXPECT_FALSE(c.IsRolling());
    c.SetValue64(1234563);
    EXPECT_EQ(c.m_Distance, (std::vector<int>{0, 0, 0, 0, 0, 0, 33 - 77 + 220}));
    c.JumpToTarget();
    c.SetValue64(5);
    c.JumpToTarget();
    c.SetValue64(3);
    EXPECT_EQ(c.m_Distance[6], 33 - 55 + 220);

    // A value longer than the counter keeps its low digits.
    CDigitCounter wide;
    wide.Init(13);
    wide.SetValue64(10000000000000LL);
    EXPECT_EQ(Targets(wide), "0000000000000");
    wide.SetValue64(42);
    EXPECT_EQ(wide.FirstSignificantDigit(), 11);
    wide.SetValue64(0);
    EXPECT_EQ(wide.FirstSignificantDigit(), 12) << "the last digit shows always";
}

TEST(DigitCounterTest, StepsAtFiveHundredPixelsASecondAndRestsOnTheTarget) {
    CDigitCounter c;
    c.Init(1);
    c.SetValue64(1); // 121 pixels
    int frames = 0;
    while (c.IsRolling() && frames < 100) {
        c.Step(0, 1.0f / 60.0f); // 8 pixels a frame
        ++frames;
        if (frames == 1) {
            EXPECT_EQ(c.m_Rolled[0], 8);
        }
    }
    // Rolled passes 121 on the 16th frame (128); the 17th ends the roll.
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(c.m_Position[0], 11);
    EXPECT_EQ(c.GetSourceRect(0).top, 11);
    EXPECT_EQ(c.GetSourceRect(0).bottom, 22);

    // A roll stopped halfway snaps to the digit it shows before the next.
    c.SetValue64(5); // from 11: 55 - 11 + 110 = 154
    c.Step(0, 0.1f); // 50 pixels: the strip shows 61, digit 5
    c.SetValue64(7);
    EXPECT_EQ(c.m_Position[0], 55);
    EXPECT_EQ(c.m_Distance[0], 77 - 55 + 110);

    // Time that is not a positive number rolls nothing.
    for (float f : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}) {
        const int before = c.m_Rolled[0];
        c.Step(0, f);
        EXPECT_EQ(c.m_Rolled[0], before) << f;
    }
    c.Step(5, 1.0f); // a digit outside the counter
}

TEST(DigitCounterTest, ValuesWithoutAnIntegerShowZero) {
    struct Case {
        bool bTimes10000;
        float fValue;
        const char* pszTargets;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {true, 0.5f, "0005000"},
        {false, 1234.9f, "0001234"},
        {false, -3.0f, "0000000"},
        {true, -0.5f, "0000000"},
        {false, std::numeric_limits<float>::quiet_NaN(), "0000000"},
        {false, inf, "0000000"},
        {true, 1e30f, "0000000"},
    };
    for (const Case& k : cases) {
        CDigitCounter c;
        c.Init(7);
        c.SetValue64(9999999);
        c.SetValue(k.bTimes10000, k.fValue);
        EXPECT_EQ(Targets(c), k.pszTargets) << k.fValue;
    }
    CDigitCounter c;
    c.Init(7);
    c.SetValue64(-12);
    EXPECT_EQ(Targets(c), "0000000");
    CDigitCounter none;
    none.SetValue64(5); // no digits: nothing to set
    EXPECT_EQ(none.Count(), 0);
}

class DigitCounterSetTest : public uitest::UiFixture {
protected:
    void TearDown() override {
        g_InterfaceManager.m_DigitCounters.Release();
        UiFixture::TearDown();
    }
    static uitest::Members Strips(int n) {
        const char* names[] = {"NumCir", "NumCirBlack", "NumCirLine", "NumCirOrange"};
        uitest::Members m;
        for (int i = 0; i < n; ++i)
            m.emplace_back(std::string("interface\\tex\\") + names[i] + ".tga",
                           uitest::Tga(9, 121, 0xFFFFFFFFu));
        return m;
    }
};

TEST_F(DigitCounterSetTest, AMissingStripReleasesTheOthersAndLeavesNoDigits) {
    CDigitCounterSet& set = g_InterfaceManager.m_DigitCounters;
    UseArchive(Strips(3));
    EXPECT_EQ(set.Load(), plat::kFail);
    EXPECT_FALSE(set.IsLoaded());
    for (const auto& strip : set.m_pStrips)
        EXPECT_FALSE(strip);
    EXPECT_EQ(set.m_A.Count(), 0);
    EXPECT_EQ(set.m_C.Count(), 0);

    UseArchive(Strips(4));
    EXPECT_EQ(set.Load(), 0);
    const plat::GfxTexture* first = set.m_pStrips[0].get();
    EXPECT_EQ(set.Load(), 0) << "loaded once";
    EXPECT_EQ(set.m_pStrips[0].get(), first);
    EXPECT_EQ(set.m_A.Count(), 7);
    EXPECT_EQ(set.m_B.Count(), 7);
    EXPECT_EQ(set.m_C.Count(), 13);
    EXPECT_EQ(set.m_D.Count(), 13);
}

TEST_F(DigitCounterSetTest, TheBarAndTheInventoryDrawTheirDigitsAndRollTwiceAsFastTogether) {
    CInterfaceManager& ui = g_InterfaceManager;
    CDigitCounterSet& set = ui.m_DigitCounters;
    UseArchive(Strips(4));
    ASSERT_EQ(set.Load(), 0);
    std::vector<MenuControl> bar(70, Ctl(0, 0, 8, 8));
    bar[16] = Ctl(0, 0, 8, 8, 100.0f, 200.0f);
    bar[69] = Ctl(0, 0, 8, 8, 300.0f, 400.0f);
    std::copy(bar.begin(), bar.end(), ui.m_pInterfaceMenu[5].m_Controls);
    ui.m_pInterfaceMenu[6].m_Controls[0] = Ctl(0, 0, 8, 8, 10.0f, 20.0f);
    set.m_C.SetValue64(1000000000000LL);
    set.m_C.JumpToTarget();
    set.m_C.SetValue64(42); // the leading 1 rolls back to a leading zero
    set.m_D.SetValue64(0);
    set.m_A.SetValue64(1);

    auto drawsOf = [&](const plat::GfxTexture* strip) {
        std::vector<plat::GfxSpriteDraw> out;
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            if (d.texture == strip)
                out.push_back(d);
        return out;
    };
    // One draw pass of the bar, the inventory or both.
    auto pass = [&](float fSeconds, bool bBar, bool bInventory) {
        device->ClearCallLog();
        device->BeginScene();
        ui.m_pSprite->Begin();
        if (bBar)
            set.DrawBar(fSeconds);
        if (bInventory)
            set.DrawInventory(fSeconds);
        ui.m_pSprite->End();
        device->EndScene();
    };
    const plat::GfxTexture* line = set.m_pStrips[CDigitCounterSet::kLine].get();
    const plat::GfxTexture* black = set.m_pStrips[CDigitCounterSet::kBlack].get();

    // Control 20 released: A and B only.
    pass(0.0f, true, false);
    auto draws = drawsOf(line);
    ASSERT_EQ(draws.size(), 14u);
    EXPECT_EQ(draws[0].translation.x, 326.0f);
    EXPECT_EQ(draws[0].translation.y, 404.0f);
    EXPECT_EQ(draws[0].colour, 0xFFFFD2D2u);
    EXPECT_EQ(draws[7].translation.y, 419.0f);
    EXPECT_EQ(draws[7].colour, 0xFFD2D2FFu);
    EXPECT_EQ(draws[6].translation.x, 326.0f + 54.0f);

    // Pressed: C draws its two digits, D its last one.
    ui.m_pInterfaceMenu[5].m_Controls[20].m_nPressed = 1;
    pass(0.02f, true, false);
    draws = drawsOf(line);
    ASSERT_EQ(draws.size(), 2u + 1u + 14u);
    EXPECT_EQ(draws[0].translation.x, 167.0f + 9.0f * 11.0f);
    EXPECT_EQ(draws[0].translation.y, 190.0f);
    EXPECT_EQ(draws[2].translation.x, 167.0f + 9.0f * 12.0f);
    EXPECT_EQ(draws[2].translation.y, 205.0f);
    EXPECT_EQ(set.m_C.m_Rolled[0], 0) << "leading zeros are not stepped";
    EXPECT_EQ(set.m_C.m_Rolled[11], 10);

    // The inventory: black strips at control 0 + (15, 49) and (15, 96).
    pass(0.0f, false, true);
    draws = drawsOf(black);
    ASSERT_EQ(draws.size(), 14u);
    EXPECT_EQ(draws[0].translation.x, 25.0f);
    EXPECT_EQ(draws[0].translation.y, 69.0f);
    EXPECT_EQ(draws[7].translation.y, 116.0f);

    // Both in one frame step the shown digits twice.
    const int before = set.m_A.m_Rolled[6];
    pass(0.02f, true, true);
    EXPECT_EQ(set.m_A.m_Rolled[6], before + 20);
}

} // namespace
