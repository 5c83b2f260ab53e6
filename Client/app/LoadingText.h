#pragma once

#include <cstdint>
#include <string>

// The loading progress as a text: the stage's label and a percent that climbs
// by one every 100 ms through the stage's range ("<label>(<n>%)").
class CLoadingText {
public:
    static constexpr int kFirstStep = 1;
    static constexpr int kLastStep = 9;
    static constexpr uint32_t kRiseInterval = 99; // a rise needs more than this many ms
    // Short texts of the interface's text table that label steps 1 to 9.
    static constexpr int kFirstLabelEntry = 300;
    // Steps below this one draw a shadow under the text.
    static constexpr int kShadowBelowStep = 7;

    struct Range {
        int low, high;
    };
    // The percent range of a step 1..9; {0, 0} for any other step.
    static Range StepRange(int nStep);

    // One frame at the loading step: a new step starts at its range's low
    // end; within a step the percent rises by one when more than 99 ms have
    // passed since the last rise, never past the range's high end. Returns
    // the percent, -1 for a step without a text.
    int Step(int nStep, uint32_t dwNow);
    // The label followed by "(<percent>%)".
    static std::string Format(const char* pszLabel, int nPercent);

    int Shown() const { return m_nShown; }

private:
    int m_nStep = -1;
    int m_nShown = 0;
    uint32_t m_dwLastRise = 0;
};
