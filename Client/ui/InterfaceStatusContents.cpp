// The contents of the status windows: the quick bar's gauges and progress
// (5), the party names (7) and the character status page (8).
#include "app/GameRules.h"
#include "platform/GfxFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/SkillManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kStatusBlack = 0xFF000000u;
constexpr uint32_t kStatusBlue = 0xFF0000FFu;
constexpr uint32_t kStatusCentred =
    plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix;
constexpr uint32_t kStatusRight =
    plat::kTextRight | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix;

// The control's screen corners in the order left, top, right, bottom.
plat::GfxRect StatusScreenRect(const MenuControl& c) {
    return {c.m_rcScreen[0], c.m_rcScreen[1], c.m_rcScreen[2], c.m_rcScreen[3]};
}

// The format must take exactly one long long. Callers pass narrower integers, which the parameter
// widens to match %lld. Text beyond 31 characters is cut.
std::string StatusFormat(const char* pszFormat, long long v) {
    char text[32];
    std::snprintf(text, sizeof(text), pszFormat, v);
    return text;
}

// A name field of up to n bytes, zero-terminated or not.
std::string StatusFieldText(const char* p, size_t n) {
    return std::string(p, strnlen(p, n));
}

} // namespace

// Halves both values before dividing, so 50 of 200 becomes 25 / 100 and gives 25. The result is
// not capped: progress above the target gives more than 100.
float ProgressPercent(int64_t llProgress, int64_t llTarget) {
    // Both are unsigned on the wire.
    const uint64_t half = static_cast<uint64_t>(llTarget) >> 1;
    // Targets 0 and 1 both halve to 0; returning here avoids a division by zero.
    if (half == 0)
        return 0.0f;
    return static_cast<float>(static_cast<uint64_t>(llProgress) >> 1) / static_cast<float>(half) * 100.0f;
}

int CInterfaceManager::GetBonusStat(int n) const {
    return n >= 1 && n <= 11 ? m_nBonusStat[n - 1] : 0;
}

// The digit counters and the booster indicators are drawn even without a font; only the gauge and
// progress texts depend on it. Each text lies between the font's Begin and End, and the indicators
// follow after End.
void CInterfaceManager::DrawQuickBarContents() {
    m_DigitCounters.DrawBar(m_fFrameDelta);
    const MenuControl* c = m_pInterfaceMenu[5].m_Controls;
    if (m_pFont) {
        m_pFont->Begin();
        m_pFont->DrawText(StatusFormat("%lld/", m_nGauge1Cur) + StatusFormat("%lld", m_nGauge1Max),
                          StatusScreenRect(c[70]), kStatusCentred, kStatusBlack);
        m_pFont->DrawText(StatusFormat("%lld/", m_nGauge2Cur) + StatusFormat("%lld", m_nGauge2Max),
                          StatusScreenRect(c[71]), kStatusCentred, kStatusBlack);
        char text[32];
        std::snprintf(text, sizeof(text), "%2.2f%%",
                      static_cast<double>(ProgressPercent(m_nProgress, m_nProgressNext)));
        plat::GfxRect rect = StatusScreenRect(c[19]);
        // Only the left edge moves, so the centred text shifts right by half of this, 9 pixels.
        rect.left += 18;
        m_pFont->DrawText(text, rect, kStatusCentred, kStatusBlack);
        m_pFont->End();
    }
    // The booster indicators run with the window's extras.
    g_SkillManager.RenderQuickBar();
}

void CInterfaceManager::DrawPartyNames() {
    // At most the list's eight members, the last on the fixed bottom line.
    const int n = m_nPartyCount > kPartySize ? kPartySize : m_nPartyCount;
    if (n < 1 || !m_pFont)
        return;
    const MenuControl& c0 = m_pInterfaceMenu[7].m_Controls[0];
    const int x = static_cast<int>(c0.m_fX), y = static_cast<int>(c0.m_fY);
    m_pFont->Begin();
    for (int i = 0; i < n; ++i) {
        // Rows are 25 pixels apart and counted up from the bottom, so the list grows upwards. With
        // three members the first is 75 above the base, at y + 129, and the last 25 above it, at y
        // + 179.
        const int up = 25 * (n - i);
        m_pFont->DrawText(StatusFieldText(m_PartyList[i].szName, sizeof(m_PartyList[i].szName)),
                          {x + 26, y + 204 - up, x + 146, y + 216 - up},
                          plat::kTextLeft | plat::kTextNoPrefix, 0xFFFFFFFFu);
    }
    m_pFont->End();
}

// Fills window 8 from three sources: the own player entry, the values the server sent
// (m_StatusValues, the gauges, the progress) and the derived values read through GetBonusStat.
// Nothing is stored, so each call shows the current values.
void CInterfaceManager::DrawCharacterStatus() {
    if (!m_pFont)
        return;
    const MenuControl* c = m_pInterfaceMenu[8].m_Controls;
    const PcTableEntry& own = g_Pc.m_MyEntry;
    plat::GfxFont& font = *m_pFont;
    font.Begin();
    font.DrawText(StatusFieldText(own.szName, sizeof(own.szName)), StatusScreenRect(c[11]), kStatusCentred,
                  kStatusBlack);
    font.DrawText(GetJobName(own.nJob), StatusScreenRect(c[12]), kStatusCentred, kStatusBlack);
    const int nGuild = g_GuildManager.FindGuild(own.nGuild);
    // Without a known guild an empty text is drawn. The name is read as a field of at most 13
    // bytes, ending earlier at a zero byte.
    font.DrawText(nGuild == CGuildManager::kNotFound ? std::string()
                                                     : StatusFieldText(g_GuildManager.GuildName(nGuild), 13),
                  StatusScreenRect(c[13]), kStatusCentred, kStatusBlack);
    int v = g_Pc.GetPcVariantIndex(CPcManager::kOwnIndex);
    // Variants 0..6 have their own title; anything else takes entry 7. The title texts are
    // therefore 186..193, or 264..271 when the own index is 3 or 4.
    v = v < 0 || v > 6 ? 7 : v;
    const int nTitle = own.nIndex == 3 || own.nIndex == 4 ? 264 + v : 186 + v;
    font.DrawText(GetInterfaceText(0, nTitle), StatusScreenRect(c[14]), kStatusCentred, kStatusBlack);
    font.DrawText(StatusFormat("%lld", m_StatusValues[5]), StatusScreenRect(c[15]), kStatusCentred,
                  kStatusBlack);
    font.DrawText(StatusFormat("%lld", own.byPkValue), StatusScreenRect(c[16]), kStatusCentred,
                  GetValueBandColor(own.byPkValue, 0, 1));
    font.DrawText(StatusFormat("%lld", m_StatusValues[6]), StatusScreenRect(c[17]), kStatusCentred,
                  kStatusBlack);
    char text[32];
    // The same figure as on the quick bar, here without a percent sign.
    std::snprintf(text, sizeof(text), "%0.2f",
                  static_cast<double>(ProgressPercent(m_nProgress, m_nProgressNext)));
    font.DrawText(text, StatusScreenRect(c[18]), kStatusCentred, kStatusBlack);
    font.DrawText(StatusFormat("%lld", m_StatusValues[4]), StatusScreenRect(c[33]), kStatusCentred,
                  kStatusBlack);
    // The three main stats without their bonuses, then the bonus when there is one.
    for (int i = 0; i < 3; ++i) {
        const int nBase = GetBonusStat(1 + i);
        const int nTotal = m_StatusValues[i];
        font.DrawText(StatusFormat("%lld", nBase), StatusScreenRect(c[19 + i]), kStatusRight, kStatusBlack);
        // m_StatusValues holds the total and the derived value the base. A total of 25 over a base
        // of 20 shows 20 in control 19 + i and a blue +5 in control 22 + i; equal values draw no
        // second text.
        if (nTotal != nBase)
            font.DrawText(StatusFormat("+%lld", static_cast<long long>(nTotal) - nBase),
                          StatusScreenRect(c[22 + i]), kStatusRight, kStatusBlue);
    }
    // Controls 25..32: the value and the bonus index that colours it blue.
    struct Row {
        int nControl;
        int nValue;
        int nBonus;
    };
    // The bonus index is kept apart from the value because controls 29 and 30 show the gauge
    // maxima, while derived values 9 and 7 decide their colour.
    const Row rows[] = {
        {25, GetBonusStat(4), 4}, {26, GetBonusStat(10), 10}, {27, GetBonusStat(11), 11},
        {28, GetBonusStat(8), 8}, {29, m_nGauge1Max, 9},      {30, m_nGauge2Max, 7},
        {31, GetBonusStat(5), 5}, {32, GetBonusStat(6), 6},
    };
    // Controls 25..29 are also blue while the own character's mark of a
    // raised value is set (byte k marks the value of bonus index k + 4).
    const uint8_t* raised = g_Pc.m_MyCharacter.m_StatusBytes;
    for (const Row& row : rows) {
        // The control test comes first, so the marks are read only for bonus indices 4, 8, 9, 10
        // and 11, which are bytes 0, 4, 5, 6 and 7. Control 26, for example, has bonus index 10
        // and reads byte 6.
        const bool bRaised = row.nControl <= 29 && raised[row.nBonus - 4] > 0;
        font.DrawText(StatusFormat("%lld", row.nValue), StatusScreenRect(c[row.nControl]), kStatusRight,
                      GetBonusStat(row.nBonus) >= 1 || bRaised ? kStatusBlue : kStatusBlack);
    }
    font.End();
}
