#pragma once

#include <cstdint>

// A cell of the movement code with the terrain height there.
struct CharCell {
    int32_t cellX;
    int32_t cellZ;
    float height;
};

// The cell position of a character (92 bytes): cell [0] is the current
// cell, [1]..[3] the step cells of the movement code; the running move step
// and the smooth turn.
struct CharPosition {
    CharCell cell[4];
    float step[3]; // per-frame displacement (x, z, height)
    float yaw;     // radians
    float targetYaw;
    float yawStep;
    float tilt;
    float targetTilt;
    float tiltStep;
    uint8_t turning;
    uint8_t tilting;
    uint8_t reserved[2];
    int32_t turnCount; // the smooth turn runs 4 steps

    // All four cells to (x, z) with the terrain height there.
    void SetCell(int nCellX, int nCellZ);
    // The step, the six angles, turning and the turn count to 0 (tilting stays).
    void ResetMovement();
    // When cell [0] is cell [2]: true if cell [1] is too, else cell [2] takes
    // cell [1] and false. False when cell [0] is not cell [2].
    bool AdvanceStep();
};
static_assert(sizeof(CharPosition) == 92);
