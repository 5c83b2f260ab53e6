#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxTexture;
}

// One row of rolling digits: each digit is a 9 x 11 window onto a vertical
// strip of the digits 0..9 (110 pixels a turn). A changed digit rolls forward
// by more than one and less than two turns before it rests on its target.
class CDigitCounter {
public:
    static constexpr int kDigitWidth = 9;
    static constexpr int kDigitHeight = 11;
    static constexpr int kTurn = 110;
    static constexpr int kPixelsPerSecond = 500;

    // nCount digits, all at rest on 0; a count below 0 makes none.
    void Init(int nCount);
    // The value truncated to an integer (times 10000 first when the flag is
    // set); a negative, non-finite or too large value sets 0.
    void SetValue(bool bTimes10000, float fValue);
    // The targets from the value (its low digits when it is longer than the
    // counter; a negative value sets 0) and every digit's roll started.
    void SetValue64(int64_t llValue);
    // Advances digit n's roll by the seconds at 500 pixels a second.
    void Step(int nDigit, float fSeconds);
    // The strip rectangle digit n shows now.
    plat::GfxRect GetSourceRect(int nDigit) const;
    // Every digit at rest on its target at once.
    void JumpToTarget();
    // The first digit that is not a leading zero of the targets (the last
    // digit always).
    int FirstSignificantDigit() const;
    int Count() const { return static_cast<int>(m_Position.size()); }
    // The number the digits roll to (their targets read as one value).
    int64_t TargetValue() const;
    // True while a digit still rolls.
    bool IsRolling() const;

    std::vector<int> m_Position; // strip offset at rest, 0..109
    std::vector<int> m_Distance; // pixels of the current roll, 0 at rest
    std::vector<int> m_Rolled;   // pixels rolled so far
    std::vector<int> m_Target;   // 0..9
};

// The four counters of the interface: A and B (7 digits) the two booster
// slots' uses, C and D (13 digits) the own progress and the value the next
// level needs; with the four digit strips.
class CDigitCounterSet {
public:
    static constexpr int kStripCount = 4;
    enum Strip { kPlain = 0, kBlack = 1, kLine = 2, kOrange = 3 };

    CDigitCounterSet();
    ~CDigitCounterSet();
    CDigitCounterSet(const CDigitCounterSet&) = delete;
    CDigitCounterSet& operator=(const CDigitCounterSet&) = delete;

    // Loads the four strips once (0 when already loaded); kFail at the first
    // that does not load, the ones loaded before released and the counters
    // left without digits.
    plat::HResult Load();
    // The strips of the game folder's pack; the same as Load.
    void LoadTextures(const char* pszGameDir);
    // Releases the strips and the digits; the next Load loads again.
    void Release();
    bool IsLoaded() const { return m_bLoaded != 0; }

    // The in-game bar's counters (window 5) and the inventory's (window 6),
    // each digit stepped by the seconds before it is drawn.
    void DrawBar(float fSeconds);
    void DrawInventory(float fSeconds);

    CDigitCounter m_A;
    CDigitCounter m_B;
    CDigitCounter m_C;
    CDigitCounter m_D;
    std::unique_ptr<plat::GfxTexture> m_pStrips[kStripCount];
    uint8_t m_bLoaded = 0;

private:
    void DrawDigits(CDigitCounter& counter, int nFirst, plat::GfxTexture* pStrip, float fX, float fY,
                    uint32_t dwColour, float fSeconds);
};
