#pragma once

// The effects that a player's display state (byState) brings.

// One effect of a display state: set, kind and start value.
struct StateEffect {
    int nSet;
    int nKind;
    float fStart;
};

// The effects of a display state; false for the states that show a ground
// mark of their own number instead (the own character). *pCount 0: none.
inline bool StateEffects(int nState, StateEffect (&out)[2], int* pCount) {
    *pCount = 0;
    const auto one = [&](int nSet, int nKind = 0, float fStart = 0.0f) {
        out[0] = {nSet, nKind, fStart};
        *pCount = 1;
        return true;
    };
    switch (nState) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 11:
        return true;
    case 4:
        return one(48);
    case 6:
        return one(50);
    case 7:
        return one(63);
    case 8:
        return one(88, 18, 1.0f);
    case 12:
        return one(179);
    case 13:
        return one(180);
    case 14:
        return one(177, 18, 1.0f);
    case 16:
        return one(197, 98);
    case 17:
        return one(198, 98);
    case 18:
        return one(199, 98);
    case 19:
    case 20:
        return one(208);
    case 21:
        return one(230);
    case 22:
        return one(221);
    case 150:
        out[0] = {45, 17, 0.25f};
        out[1] = {46, 0, 0.25f};
        *pCount = 2;
        return true;
    default:
        return false;
    }
}
