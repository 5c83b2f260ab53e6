/*
 * Unpacks a camera recording stored column by column into fixed arrays, checking count and length
 * before any float is copied.
 */
#include "world/AutoCameraPath.h"

#include <cstring>

bool ReadAutoCameraPath(const uint8_t* pData, size_t nSize, AutoCameraPath& path) {
    if (pData == nullptr || nSize < AutoCameraPath::kHeaderBytes)
        return false;
    int16_t nCount = 0;
    std::memcpy(&nCount, pData, sizeof(nCount));
    if (nCount < 1 || nCount > AutoCameraPath::kMaxPoints)
        return false;
    const size_t nPoints = static_cast<size_t>(nCount);
    // Counts the whole points that fit: 73 bytes give 71 / 24 = 2, too few for a count of 3.
    // Surplus bytes are ignored.
    if ((nSize - AutoCameraPath::kHeaderBytes) / AutoCameraPath::kPointBytes < nPoints)
        return false;
    AutoCameraPath read;
    read.nCount = nCount;
    float* arrays[6] = {read.fYaw, read.fPitch, read.fDistance, read.fTargetX, read.fTargetY, read.fTargetZ};
    const uint8_t* p = pData + AutoCameraPath::kHeaderBytes;
    for (float* values : arrays) {
        std::memcpy(values, p, nPoints * sizeof(float));
        p += nPoints * sizeof(float);
    }
    path = read;
    return true;
}
