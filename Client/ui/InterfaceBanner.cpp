// The banner across the top of the screen, the operator's timed chat lines
// and the derived stats of the character window.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceMenu.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kBannerBandTime = 13.0f; // slide-in, ten seconds of text, slide-out
constexpr float kBannerFullTime = 11.5f; // the band at full height from here down
constexpr float kBannerSlideTime = 1.5f;
constexpr float kBannerTextTime = 10.0f;
constexpr float kBannerHeight = 28.0f;
constexpr uint32_t kTimedLineStep = 3500; // milliseconds between two timed lines

} // namespace

void CInterfaceManager::SetBannerText(const char* pszText) {
    auto& banner = m_BannerText;
    if (banner.szText[0] != '\0') {
        // The band is up already: no slide-in.
        banner.szText[0] = '\0';
        // The first byte of the text tells whether a banner is up. Starting at 11.5 puts the band
        // at full height at once, so the new text shows from the next draw and again gets its full
        // ten seconds.
        banner.fBandTime = kBannerFullTime;
    } else {
        banner.fBandTime = kBannerBandTime;
    }
    const char* text = pszText != nullptr ? pszText : "";
    int n = static_cast<int>(::strnlen(text, sizeof(banner.szText)));
    if (n > static_cast<int>(sizeof(banner.szText)) - 1) {
        n = static_cast<int>(sizeof(banner.szText)) - 1;
        // A cut between the two bytes of a character would leave a lone lead byte at the end, so
        // the cut moves back by one.
        if (!IsDbcsCharBoundary(text, n))
            --n;
    }
    std::memcpy(banner.szText, text, static_cast<size_t>(n));
    banner.szText[n] = '\0';
    banner.fTime = kBannerTextTime;
}

void CInterfaceManager::DrawBannerText(float fDelta) {
    auto& banner = m_BannerText;
    // The text is cleared only here, on the first draw after the time has run out. Until then a
    // new text counts as a replacement and skips the slide-in.
    if (banner.fBandTime <= 0.0f) {
        banner.szText[0] = '\0';
        return;
    }
    const float fBand = banner.fBandTime;
    float fHeight = kBannerHeight;
    bool bFull = false;
    // Both slides last 1.5 seconds, hence the factor 2/3. At 12.25 the band is 28 - 0.75 * 2/3 *
    // 28 = 14 pixels high on its way in, and at 0.75 it is 14 pixels high on its way out.
    if (fBand > kBannerFullTime)
        fHeight = kBannerHeight - (fBand - kBannerFullTime) * 2.0f / 3.0f * kBannerHeight;
    else if (fBand > kBannerSlideTime)
        bFull = true;
    else
        fHeight = fBand * 2.0f / 3.0f * kBannerHeight;
    const int nHeight = static_cast<int>(fHeight);
    const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
    if (plat::GfxTexture* pBand = CControlHelp::Texture(); pBand != nullptr && m_pSprite) {
        // One texel is stretched over the screen's width and the band's current height, and the
        // colour's alpha makes it translucent.
        const plat::GfxRect source{0, 0, 1, 1};
        const plat::GfxVec2 scale{static_cast<float>(screen.nWidth), static_cast<float>(nHeight)};
        const plat::GfxVec2 at{0.0f, 0.0f};
        m_pSprite->Draw(pBand, &source, &scale, nullptr, 0.0f, &at, 0xB4000000u);
    }
    banner.fBandTime -= fDelta;
    // The text's time runs only while the band is at full height, so the slide-in takes nothing
    // from its ten seconds.
    if (bFull && banner.fTime > 0.0f) {
        if (m_pFont)
            m_pFont->DrawText(banner.szText, {0, 8, screen.nWidth, 23},
                              plat::kTextCenter | plat::kTextSingleLine | plat::kTextNoPrefix, 0xFFFFFF32u);
        banner.fTime -= fDelta;
    }
}

void CInterfaceManager::SendTimedChatLines(uint32_t dwFrameTime) {
    RaceRules& rules = g_Pc.m_RaceRules;
    if (rules.nStartTime == -1)
        return;
    const uint32_t k = (dwFrameTime - static_cast<uint32_t>(rules.nStartTime)) / kTimedLineStep;
    const int nCount = std::clamp(rules.nLines, 0, RaceRules::kLines);
    if (k >= static_cast<uint32_t>(nCount)) {
        rules.nStartTime = -1;
        rules.nPage = -1;
        return;
    }
    const int nLine = static_cast<int>(k);
    // nPage is the last line sent, so a line goes out once although this runs on many frames.
    // Lines whose time passed entirely between two calls are skipped, not sent late.
    if (nLine > rules.nPage) {
        rules.nPage = nLine;
        char text[RaceRules::kLineSize];
        std::memcpy(text, rules.szLine[nLine], sizeof(text));
        text[sizeof(text) - 1] = '\0';
        g_Session.SendNormalChat(text);
    }
}

void CInterfaceManager::SetBonusStat(int n, int nValue) {
    if (n >= 1 && n <= 11)
        m_nBonusStat[n - 1] = nValue;
}

// Where the three bonus parts (u16 each) sit in the status block of message
// 318 (the block starts at +8: message bytes +22, +24, +26). An assumption:
// no message layout names them; the test server writes them there.
constexpr int kStatBonusAt = 14;

void CInterfaceManager::RecalcBonusStats() {
    if (!g_Pc.m_MyCharacter.m_pPcState)
        return;
    // The three main stats less their bonus parts.
    double abc[3];
    for (int i = 0; i < 3; ++i) {
        uint16_t wBonus = 0;
        std::memcpy(&wBonus, m_StatusBlock + kStatBonusAt + 2 * i, sizeof(wBonus));
        // With a value of 120, a bonus part of 20 and the guild bonus on, the result is 130.
        abc[i] = static_cast<double>(m_StatusValues[i]) - wBonus + (g_nGuildBonus == 1 ? 30 : 0);
    }
    const double a = abc[0], b = abc[1], c = abc[2];
    for (int i = 0; i < 3; ++i)
        SetBonusStat(1 + i, static_cast<int>(abc[i]));

    const PcTableEntry& own = g_Pc.m_MyEntry;
    // The first row of the character's class is used. Below level 90 the class steps 3 and 4 get
    // no row at all and fall through to the fixed formulas at the end.
    const BalanceRow* pRow = nullptr;
    for (const BalanceRow& row : g_Player_Manager.m_Balance) {
        if (row.nClass != own.nJob)
            continue;
        // The rows of the second class steps count from level 90.
        if ((own.nClassStep == 3 || own.nClassStep == 4) && m_Status.nLevel < 90)
            continue;
        pRow = &row;
        break;
    }
    const auto put = [this](int n, double v) { SetBonusStat(n, static_cast<int>(v)); };
    if (pRow != nullptr) {
        // The row's coefficients are percentages, hence the factor 0.01; put drops the fraction of
        // each result.
        const int* k = pRow->coef;
        const double s1 = a + b * 0.7692307692307692;
        const double s2 = c + b * 0.7692307692307692;
        put(4, k[2] * s1 * 0.01);
        put(5, k[6] * b * 0.25 * 0.01);
        put(6, b * 0.25 * 1.1 * 0.01 * k[7]);
        put(7, 6.0 * c * 0.01 * k[1]);
        put(8, s2 * 0.7 * 0.01 * k[5]);
        put(9, 6.0 * a * 0.01 * k[0]);
        put(10, s1 * 0.3 * 0.01 * k[3]);
        put(11, k[4] * s2 * 0.01);
        return;
    }
    // Without a row, a = 50 and b = 30 give stat 4 as 50 + 20 = 70. Stats 10 and 8 are derived
    // from the stored stats 4 and 11, so those have to be put first; with 70 in stat 4, stat 10
    // becomes 28.
    put(4, a + b * 2.0 / 3.0);
    put(5, b * 0.2);
    // The division by 5 is done on integers: b = 34 gives 6 * 1.1, stored as 6.
    put(6, static_cast<double>(static_cast<int>(b) / 5) * 1.1);
    put(7, 4.0 * c);
    put(9, 4.0 * a);
    put(10, GetBonusStat(4) * 0.4);
    put(11, c + b * 2.0 / 3.0);
    put(8, GetBonusStat(11) * 0.8);
}
