#pragma once

#include <cstdint>

// One vertex of a weapon-trail strip (24 bytes): position, colour, u, v.
struct CharTrailVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(CharTrailVertex) == 24);

// A weapon-trail block of a held blade (3036 bytes): the sampled columns of
// the blade's tip and base, the last five positions of both, the two blade
// points in the item model's space and the strip drawn from memory.
struct CharTrailBlock {
    static constexpr int kColumns = 40;
    static constexpr int kHistory = 5;
    float tipColumn[kColumns][3];
    float baseColumn[kColumns][3];
    float tipHistory[kHistory][3]; // oldest first
    float baseHistory[kHistory][3];
    float anchorA[3];     // the tip in the item model's space
    float anchorB[3];     // the base
    int32_t spare;        // 0 after a reset
    int32_t historyCount; // spline segments 0..4; -1 starts a new history
    int32_t columnCount;
    CharTrailVertex strip[kColumns * 2];
};
static_assert(sizeof(CharTrailBlock) == 3036);

// The extra record of a player character (6160 bytes): the held items, the
// pulsing glow, the two weapon trails, the head turn, the sixteen state flags
// (flags[0] is state flag 1) and the skill pose.
struct CharPcState {
    int32_t held[4];     // item model of each held item, -1 none: [0] main hand, [1] off hand
    int32_t holdBone[4]; // bones that pose them
    uint8_t glowDir;
    uint8_t reserved0;
    int16_t glowFrame; // 0..11
    uint32_t glowNext; // tick of the next glow frame
    CharTrailBlock trail[2];
    int32_t headTurn;     // 0..18, 9 straight ahead
    int32_t prevHeadTurn; // the code before
    uint32_t headTurnTime;
    uint8_t byHeadTurn; // 1: the head is turned (no cached skinning)
    uint8_t flags[16];
    uint8_t reserved1[2];
    uint8_t byShopMode; // 1 while the character keeps a private shop
    int32_t poseCode;
    float poseSpeed;
    uint8_t poseByte;
    uint8_t reserved2[3];
    float lastScale; // 1.0 after a reset

    // Held items none, bones, flags and glow 0, head straight ahead since now,
    // the trails emptied, the last float 1.
    void Reset();
    // Keeps the current code as the previous one and stores the new code with
    // the frame time.
    void SetHeadTurn(int32_t nCode);
};
static_assert(sizeof(CharPcState) == 6160);
