#pragma once

#include <cstdint>

// A mark on the frame clock for the interface's long intervals: the hourly
// reminder asks whether an hour has passed and then whether it is still
// within its three seconds. The first question marks the clock.
class CIntervalTimer {
public:
    static constexpr uint32_t kHourMs = 3600000;
    static constexpr uint32_t kShowMs = 3000;

    // True once an hour has passed since the mark; the mark then moves to now.
    bool CheckHourElapsed(uint32_t dwNow);
    // True while less than three seconds have passed since the mark; after
    // that the mark moves to now and the answer is false.
    bool CheckWithinThreeSeconds(uint32_t dwNow);

private:
    void MarkOnce(uint32_t dwNow);

    uint32_t m_dwMark = 0;
    bool m_bMarked = false;
};
