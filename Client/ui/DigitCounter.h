#pragma once

// The rolling digit counters of the status and inventory windows.
// TODO: the counters' values, roll and drawing; until then only the
// pictures' load is asked for.
class CDigitCounterSet {
public:
    // The digit pictures of the counters.
    void LoadTextures(const char* pszGameDir);
};
