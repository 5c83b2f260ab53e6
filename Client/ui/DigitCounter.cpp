/*
 * Turns numbers into rows of digits that roll like a mechanical counter and draws them on the main
 * bar and in the inventory. A new value becomes a target and a roll distance for each digit;
 * drawing then advances the digits it shows by the frame's seconds and cuts a window out of the
 * digit strip at the offset reached. Loading sizes the counters and puts them on 0, so values have
 * to be set after it: a counter without digits keeps nothing. The bar and the inventory share the
 * first two counters and draw them with different strips.
 */
#include "ui/DigitCounter.h"

#include "platform/DrawnFrame.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"

#include <cmath>
#include <string>

void CDigitCounter::Init(int nCount) {
    const size_t n = nCount > 0 ? static_cast<size_t>(nCount) : 0;
    m_Position.assign(n, 0);
    m_Distance.assign(n, 0);
    m_Rolled.assign(n, 0);
    m_Target.assign(n, 0);
}

void CDigitCounter::SetValue(bool bTimes10000, float fValue) {
    double v = static_cast<double>(fValue);
    if (bTimes10000)
        v *= 10000.0;
    // Past 2^63 the value has no integer; such a value and a negative one show 0.
    constexpr double kLimit = 9223372036854775808.0;
    // The range is checked before the cast, because converting a float outside the range of
    // int64_t is undefined.
    const bool bUsable = std::isfinite(v) && v >= 0.0 && v < kLimit;
    SetValue64(bUsable ? static_cast<int64_t>(v) : 0);
}

int64_t CDigitCounter::TargetValue() const {
    int64_t v = 0;
    for (int t : m_Target)
        v = v * 10 + t;
    return v;
}

void CDigitCounter::SetValue64(int64_t llValue) {
    int64_t v = llValue < 0 ? 0 : llValue;
    // Digit 0 is the leftmost, so the value is taken apart from the last index down. With 7
    // digits, 123 gives 0000123, and 12345678 keeps only 2345678.
    for (int i = Count() - 1; i >= 0; --i) {
        m_Target[i] = static_cast<int>(v % 10);
        v /= 10;
    }
    for (int i = 0; i < Count(); ++i) {
        // Snap to the digit shown now, then roll forward onto the target.
        const int a = (m_Rolled[i] + m_Position[i]) % kTurn / kDigitHeight * kDigitHeight;
        const int b = m_Target[i] * kDigitHeight;
        m_Position[i] = a;
        // The extra turns keep the roll forward and visible. From 3 to 5, a = 33 and b = 55 give
        // 22 + 110 = 132 pixels; from 5 to 2, a = 55 and b = 22 give -33 + 220 = 187. The result
        // lies between 121 and 209, or is 0 when the digit already shows its target.
        m_Distance[i] = a < b ? b - a + kTurn : b < a ? b - a + 2 * kTurn : 0;
        m_Rolled[i] = 0;
    }
}

void CDigitCounter::Step(int nDigit, float fSeconds) {
    if (nDigit < 0 || nDigit >= Count() || m_Distance[nDigit] == 0)
        return;
    // The roll ends on the call after the one that passed the distance. The resting offset comes
    // from the distance, not from the pixels rolled, so the digit lands exactly on its target
    // whatever the frame times were.
    if (m_Rolled[nDigit] > m_Distance[nDigit]) {
        m_Position[nDigit] = (m_Distance[nDigit] + m_Position[nDigit]) % kTurn;
        m_Distance[nDigit] = 0;
        m_Rolled[nDigit] = 0;
        return;
    }
    // A frame of a minute or more adds no more than a full roll.
    const float fPixels = fSeconds * static_cast<float>(kPixelsPerSecond);
    // Only whole pixels count: 0.05 seconds add 25. The cap of 221 is above the longest roll of
    // 209, so a long frame still finishes the roll, and the float is small enough for the cast.
    const int nAdd = std::isfinite(fPixels) && fPixels > 0.0f
                         ? fPixels < 2.0f * kTurn + 1.0f ? static_cast<int>(fPixels) : 2 * kTurn + 1
                         : 0;
    m_Rolled[nDigit] += nAdd;
}

plat::GfxRect CDigitCounter::GetSourceRect(int nDigit) const {
    if (nDigit < 0 || nDigit >= Count())
        return {0, 0, kDigitWidth, kDigitHeight};
    // The offset wraps at a turn but the lower edge does not: an offset of 105 gives the rows 105
    // to 116.
    const int top = (m_Rolled[nDigit] + m_Position[nDigit]) % kTurn;
    return {0, top, kDigitWidth, top + kDigitHeight};
}

void CDigitCounter::JumpToTarget() {
    for (int i = 0; i < Count(); ++i) {
        m_Position[i] = m_Target[i] * kDigitHeight;
        m_Distance[i] = 0;
        m_Rolled[i] = 0;
    }
}

int CDigitCounter::FirstSignificantDigit() const {
    int i = 0;
    // The search stops before the last digit, so a value of 0 still shows one 0. A counter without
    // digits returns 0.
    while (i < Count() - 1 && m_Target[i] == 0)
        ++i;
    return i;
}

bool CDigitCounter::IsRolling() const {
    for (int d : m_Distance)
        if (d != 0)
            return true;
    return false;
}

namespace {

constexpr const char* kStripPaths[CDigitCounterSet::kStripCount] = {
    "interface\\tex\\NumCir.tga",
    "interface\\tex\\NumCirBlack.tga",
    "interface\\tex\\NumCirLine.tga",
    "interface\\tex\\NumCirOrange.tga",
};

} // namespace

CDigitCounterSet::CDigitCounterSet() = default;
CDigitCounterSet::~CDigitCounterSet() = default;

plat::HResult CDigitCounterSet::Load() {
    if (m_bLoaded != 0)
        return 0;
    for (int i = 0; i < kStripCount; ++i) {
        m_pStrips[i] = LoadPackTexture(kStripPaths[i], plat::kImageFilterTriangle, 0xFF000000u);
        if (!m_pStrips[i]) {
            // A partial set is not kept: the strips loaded so far go too, and the next call starts
            // from the first one.
            Release();
            return plat::kFail;
        }
    }
    m_A.Init(7);
    m_B.Init(7);
    m_C.Init(13);
    m_D.Init(13);
    m_bLoaded = 1;
    return 0;
}

void CDigitCounterSet::LoadTextures(const char* /*pszGameDir*/) {
    Load();
}

void CDigitCounterSet::Release() {
    for (auto& strip : m_pStrips)
        strip.reset();
    for (CDigitCounter* counter : {&m_A, &m_B, &m_C, &m_D})
        counter->Init(0);
    m_bLoaded = 0;
}

void CDigitCounterSet::DrawDigits(CDigitCounter& counter, int nFirst, plat::GfxTexture* pStrip, float fX,
                                  float fY, uint32_t dwColour, float fSeconds) {
    plat::GfxSprite* pSprite = g_InterfaceManager.m_pSprite.get();
    // The digits as drawn, for a script's checks: a digit between two shows '~'.
    std::string shown;
    for (int i = nFirst; i < counter.Count(); ++i) {
        // The roll advances even when there is no sprite or strip to draw with, so its timing does
        // not depend on drawing.
        counter.Step(i, fSeconds);
        if (pSprite == nullptr || pStrip == nullptr)
            continue;
        const plat::GfxRect source = counter.GetSourceRect(i);
        // The column follows from the digit's index, not from how many were drawn, so skipped
        // leading zeros leave the number right-aligned.
        const plat::GfxVec2 at{fX + static_cast<float>(CDigitCounter::kDigitWidth * i), fY};
        pSprite->Draw(pStrip, &source, nullptr, nullptr, 0.0f, &at, dwColour);
        shown += source.top % CDigitCounter::kDigitHeight == 0
                     ? static_cast<char>('0' + source.top / CDigitCounter::kDigitHeight % 10)
                     : '~';
    }
    if (!shown.empty() && plat::DrawnFrame::IsOn()) {
        const int left = static_cast<int>(fX) + CDigitCounter::kDigitWidth * nFirst,
                  top = static_cast<int>(fY);
        plat::DrawnFrame::AddText(shown, {left, top,
                                          left + CDigitCounter::kDigitWidth * static_cast<int>(shown.size()),
                                          top + CDigitCounter::kDigitHeight});
    }
}

void CDigitCounterSet::DrawBar(float fSeconds) {
    if (m_bLoaded == 0)
        return;
    const MenuControl* c = g_InterfaceManager.m_pInterfaceMenu[5].m_Controls;
    plat::GfxTexture* pLine = m_pStrips[kLine].get();
    // The two long counters are drawn, and therefore stepped, only while control 20 is pressed;
    // otherwise their rolls wait.
    if (c[20].m_nPressed != 0) {
        DrawDigits(m_C, m_C.FirstSignificantDigit(), pLine, c[16].m_fX + 67.0f, c[16].m_fY - 10.0f,
                   0xFFFFFFFFu, fSeconds);
        DrawDigits(m_D, m_D.FirstSignificantDigit(), pLine, c[16].m_fX + 67.0f, c[16].m_fY + 5.0f,
                   0xFFFFFFFFu, fSeconds);
    }
    DrawDigits(m_A, 0, pLine, c[69].m_fX + 26.0f, c[69].m_fY + 4.0f, 0xFFFFD2D2u, fSeconds);
    DrawDigits(m_B, 0, pLine, c[69].m_fX + 26.0f, c[69].m_fY + 19.0f, 0xFFD2D2FFu, fSeconds);
}

void CDigitCounterSet::DrawInventory(float fSeconds) {
    if (m_bLoaded == 0)
        return;
    const MenuControl& c0 = g_InterfaceManager.m_pInterfaceMenu[6].m_Controls[0];
    plat::GfxTexture* pBlack = m_pStrips[kBlack].get();
    DrawDigits(m_A, 0, pBlack, c0.m_fX + 15.0f, c0.m_fY + 49.0f, 0xFFFFFFFFu, fSeconds);
    DrawDigits(m_B, 0, pBlack, c0.m_fX + 15.0f, c0.m_fY + 96.0f, 0xFFFFFFFFu, fSeconds);
}
