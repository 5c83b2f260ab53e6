#pragma once

#include "EngineLibs/OBJ/AniKey.h"
#include "platform/MathTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One bone of an animation: its number, its matrix and one key per frame.
struct AniBone {
    int32_t nBone = 0;
    plat::Matrix4 matrix = plat::Matrix4::Identity();
    std::vector<AniKey> keys; // frame count keys
};

// A bone animation read from a ".ani" file: frame N of the skeleton is key N
// of every bone. Records live in fixed arrays of their owners.
class CResAni {
public:
    static constexpr size_t kMaxPath = 63;

    CResAni() = default;
    CResAni(const CResAni&) = delete;
    CResAni& operator=(const CResAni&) = delete;

    // Reads the ".ani" file at the pack path. Nothing when already loaded or
    // when the member does not open; a file that does not hold what its
    // counts say is logged once with the path and leaves the record empty.
    void Load(const char* pszPath);
    // The same from a file image in memory; true when loaded by this call.
    bool LoadFromMemory(const uint8_t* pData, size_t nSize, const char* pszName);
    // Frees the bones and their keys and clears loaded.
    void Release();

    int16_t m_nFileNumber = -1;
    uint8_t m_bLoaded = 0;
    uint32_t m_nBoneCount = 0;
    int32_t m_nFrameCount = 0;
    std::vector<AniBone> m_Bones;
};
