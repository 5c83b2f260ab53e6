// The banner's band and text over its thirteen seconds, the operator's timed
// chat lines on the frame clock, and the derived stats of message 318.
#include "UiFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "net/MessageTypes.h"
#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class BannerStatsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        ui.m_BannerText = {};
        ui.m_BannerText.fTime = ui.m_BannerText.fBandTime = -1.0f;
        ASSERT_EQ(device->BeginScene(), plat::kOk); // the null device logs draws in a scene
    }
    void TearDown() override {
        device->EndScene();
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_BannerText.szText[0] = '\0';
        ui.m_BannerText.fTime = ui.m_BannerText.fBandTime = -1.0f;
        ui.m_pExplanTexture.reset();
        ui.m_pFont.reset();
        g_Pc.m_RaceRules = RaceRules();
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_MyEntry.nJob = 0;
        g_Pc.m_MyEntry.nClassStep = 0;
        for (BalanceRow& row : g_Player_Manager.m_Balance)
            row = BalanceRow{};
        g_nGuildBonus = 0;
        ui.m_Status.nLevel = 0;
        UiFixture::TearDown();
    }
    // One banner frame: the band's height (-1 none) and the texts drawn.
    struct Frame {
        int nBand = -1;
        std::vector<std::string> texts;
    };
    Frame DrawBanner(float fDelta) {
        device->ClearCallLog();
        g_InterfaceManager.DrawBannerText(fDelta);
        Frame f;
        for (const auto& d : device->SpriteDraws())
            f.nBand = static_cast<int>(d.scaling.y);
        for (const auto& t : device->TextDraws())
            f.texts.push_back(t.text);
        return f;
    }
    // The texts of the normal chat lines sent since the last call.
    static std::vector<std::string> SentLines() {
        std::vector<std::string> out;
        for (const auto& m : uitest::TakeSentMessages())
            if (m.size() >= 72 && (m[0] | m[1] << 8) == CM_CHAT_NORMAL)
                out.emplace_back(reinterpret_cast<const char*>(m.data() + 8));
        return out;
    }
    // Message 318's stats: the three main stats and their bonus parts.
    static void SetStats(int p1, int p2, int p3, uint16_t e1 = 0, uint16_t e2 = 0, uint16_t e3 = 0) {
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_StatusValues[0] = p1;
        ui.m_StatusValues[1] = p2;
        ui.m_StatusValues[2] = p3;
        const uint16_t bonus[3] = {e1, e2, e3};
        std::memcpy(ui.m_StatusBlock + 14, bonus, sizeof(bonus));
    }
    static std::vector<int> Derived() {
        std::vector<int> v;
        for (int n = 1; n <= 11; ++n)
            v.push_back(g_InterfaceManager.GetBonusStat(n));
        return v;
    }
};

TEST_F(BannerStatsTest, TheBandSlidesInShowsTheTextAndSlidesOut) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pExplanTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    ui.SetBannerText("100% %s %n event");
    EXPECT_FLOAT_EQ(ui.m_BannerText.fBandTime, 13.0f);
    EXPECT_FLOAT_EQ(ui.m_BannerText.fTime, 10.0f);
    const struct {
        float fDelta; // the frame's delta, after which the next frame draws
        int nBand;
        bool bText;
    } frames[] = {
        {0.75f, 0, false},  // 13.0: nothing of the band yet
        {0.75f, 14, false}, // 12.25: halfway in
        {0.75f, 28, true},  // 11.5: full height, the text
        {9.0f, 28, true},   // 10.75
        {0.75f, 28, true},  // 1.75: the text's last 0.25 s
        {0.25f, 18, false}, // 1.0: the band slides out
        {0.5f, 14, false},  // 0.75: half of it
        {0.25f, 4, false},  // 0.25
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        const Frame f = DrawBanner(frames[i].fDelta);
        EXPECT_EQ(f.nBand, frames[i].nBand);
        EXPECT_EQ(f.texts, frames[i].bText ? std::vector<std::string>{"100% %s %n event"}
                                           : std::vector<std::string>{});
    }
    EXPECT_EQ(DrawBanner(0.1f).nBand, -1);
    EXPECT_STREQ(ui.m_BannerText.szText, "");

    // Without the help picture the text still shows.
    ui.m_pExplanTexture.reset();
    ui.SetBannerText("plain");
    DrawBanner(2.0f);
    const Frame f = DrawBanner(0.1f);
    EXPECT_EQ(f.nBand, -1);
    EXPECT_EQ(f.texts, std::vector<std::string>{"plain"});
}

TEST_F(BannerStatsTest, ABannerOverABannerSkipsTheSlideInAndKeepsSixtyThreeBytes) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pExplanTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    ui.SetBannerText("first");
    DrawBanner(5.0f);
    // 62 bytes and a Korean character on bytes 63 and 64: it is dropped.
    const std::string text = std::string(62, 'a') + plat::Cp949Literal("한") + "tail";
    ui.SetBannerText(text.c_str());
    EXPECT_EQ(std::string(ui.m_BannerText.szText), std::string(62, 'a'));
    EXPECT_FLOAT_EQ(ui.m_BannerText.fBandTime, 11.5f);
    EXPECT_FLOAT_EQ(ui.m_BannerText.fTime, 10.0f);
    const Frame f = DrawBanner(0.1f);
    EXPECT_EQ(f.nBand, 28);
    EXPECT_EQ(f.texts.size(), 1u);
    ui.SetBannerText(nullptr);
    EXPECT_STREQ(ui.m_BannerText.szText, "");
}

TEST_F(BannerStatsTest, TimedLinesGoOneByOneAndAStallSkipsLines) {
    CInterfaceManager& ui = g_InterfaceManager;
    RaceRules& rules = g_Pc.m_RaceRules;
    for (int i = 0; i < 3; ++i)
        std::snprintf(rules.szLine[i], sizeof(rules.szLine[i]), "line %d", i);
    rules.nLines = 3;
    // Idle: nothing.
    ui.SendTimedChatLines(1000);
    EXPECT_TRUE(SentLines().empty());

    // Started near the clock's wrap: the difference is taken unsigned.
    const uint32_t t0 = 0xFFFFF000u;
    rules.nStartTime = static_cast<int32_t>(t0);
    rules.nPage = -1;
    const struct {
        uint32_t dt;
        std::vector<std::string> sent;
    } steps[] = {
        {0, {"line 0"}}, {16, {}},           {3499, {}},  {3500, {"line 1"}},
        {6999, {}},      {7000, {"line 2"}}, {10499, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dt);
        ui.SendTimedChatLines(t0 + s.dt);
        EXPECT_EQ(SentLines(), s.sent);
    }
    ui.SendTimedChatLines(t0 + 10500);
    EXPECT_EQ(rules.nStartTime, -1);
    EXPECT_EQ(rules.nPage, -1);
    EXPECT_TRUE(SentLines().empty());

    // A stall over two steps sends only the line of the step it lands on.
    rules.nStartTime = 5000;
    ui.SendTimedChatLines(5000);
    ui.SendTimedChatLines(5000 + 7100);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"line 0", "line 2"}));

    // A count beyond ten sends no line past the tenth.
    rules.nLines = 50;
    rules.nStartTime = 0;
    rules.nPage = -1;
    ui.SendTimedChatLines(35000);
    EXPECT_TRUE(SentLines().empty());
    EXPECT_EQ(rules.nStartTime, -1);
}

TEST_F(BannerStatsTest, DerivedStatsFromTheStatsAndTheJobRow) {
    CInterfaceManager& ui = g_InterfaceManager;
    // No player state of the own character: nothing changes.
    SetStats(10, 9, 8);
    ui.SetBonusStat(4, 77);
    ui.RecalcBonusStats();
    EXPECT_EQ(ui.GetBonusStat(4), 77);
    g_Pc.m_MyCharacter.CreatePcState();

    g_Player_Manager.m_Balance[0] = {5, {100, 100, 100, 100, 100, 100, 100, 100}};
    g_Player_Manager.m_Balance[1] = {7, {50, 60, 70, 80, 90, 110, 120, 130}};
    const struct {
        const char* what;
        int job, step, level, guild;
        int p[3];
        uint16_t e[3];
        std::vector<int> values;
    } cases[] = {
        {"no row", 3, 0, 10, 0, {10, 9, 8}, {}, {10, 9, 8, 16, 1, 1, 32, 11, 40, 6, 14}},
        {"bonus parts, negative",
         3,
         0,
         10,
         0,
         {12, 9, 8},
         {2, 0, 10},
         {10, 9, -2, 16, 1, 1, -8, 3, 40, 6, 4}},
        {"row 5", 5, 0, 10, 0, {20, 13, 10}, {}, {20, 13, 10, 30, 3, 3, 60, 14, 120, 9, 20}},
        {"row 7", 7, 0, 10, 0, {20, 13, 10}, {}, {20, 13, 10, 21, 3, 4, 36, 15, 60, 7, 18}},
        {"second step below 90", 7, 3, 89, 0, {20, 13, 10}, {}, {20, 13, 10, 28, 2, 2, 40, 14, 80, 11, 18}},
        {"second step at 90", 7, 4, 90, 0, {20, 13, 10}, {}, {20, 13, 10, 21, 3, 4, 36, 15, 60, 7, 18}},
        {"guild +30", 3, 0, 10, 1, {10, 9, 8}, {}, {40, 39, 38, 66, 7, 7, 152, 51, 160, 26, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_Pc.m_MyEntry.nJob = c.job;
        g_Pc.m_MyEntry.nClassStep = c.step;
        ui.m_Status.nLevel = c.level;
        g_nGuildBonus = c.guild;
        SetStats(c.p[0], c.p[1], c.p[2], c.e[0], c.e[1], c.e[2]);
        ui.RecalcBonusStats();
        EXPECT_EQ(Derived(), c.values);
    }
    EXPECT_EQ(ui.GetBonusStat(0), 0);
    EXPECT_EQ(ui.GetBonusStat(12), 0);
    ui.SetBonusStat(12, 5);
    ui.SetBonusStat(0, 5);
    EXPECT_EQ(Derived()[10], 64);
}

} // namespace
