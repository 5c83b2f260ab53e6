#pragma once

#include <cstdint>

// The rolling digit counters of the status and inventory windows.
// TODO: the counters' values, roll and drawing; until then only the
// pictures' load is asked for.
class CDigitCounterSet {
public:
    // The digit pictures of the counters.
    void LoadTextures(const char* pszGameDir);
    // Counter n (0 the own experience, 1 the next level's) rolls to a value.
    void SetValue64(int nCounter, int64_t llValue);
};
