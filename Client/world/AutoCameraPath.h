#pragma once

#include <cstddef>
#include <cstdint>

// A recorded camera path of the login screens ("AutoCamera_%d.dat"): a
// signed 16-bit point count, then the count's yaws, pitches, distances and
// target x, y and z as little-endian floats. The points are a second apart.
struct AutoCameraPath {
    static constexpr int kMaxPoints = 16;
    static constexpr size_t kHeaderBytes = 2;
    static constexpr size_t kPointBytes = 6 * sizeof(float);

    int16_t nCount = 0;
    float fYaw[kMaxPoints] = {};
    float fPitch[kMaxPoints] = {};
    float fDistance[kMaxPoints] = {};
    float fTargetX[kMaxPoints] = {};
    float fTargetY[kMaxPoints] = {};
    float fTargetZ[kMaxPoints] = {};
};

// Reads a path from the file's bytes into path. False, with path left
// unchanged, when the count lies outside 1..16 or the bytes are fewer than
// the count needs.
bool ReadAutoCameraPath(const uint8_t* pData, size_t nSize, AutoCameraPath& path);
