/*
 * Measures intervals on a millisecond clock passed in by the caller; the unsigned difference
 * survives a counter wrap: mark 0xFFFFFF00 and now 0x100 give 512.
 */
#include "ui/windows/IntervalTimer.h"

void CIntervalTimer::MarkOnce(uint32_t dwNow) {
    if (!m_bMarked) {
        m_dwMark = dwNow;
        m_bMarked = true;
    }
}

bool CIntervalTimer::CheckHourElapsed(uint32_t dwNow) {
    MarkOnce(dwNow);
    if (dwNow - m_dwMark < kHourMs)
        return false;
    m_dwMark = dwNow;
    return true;
}

bool CIntervalTimer::CheckWithinThreeSeconds(uint32_t dwNow) {
    MarkOnce(dwNow);
    if (dwNow - m_dwMark < kShowMs)
        return true;
    m_dwMark = dwNow;
    return false;
}
