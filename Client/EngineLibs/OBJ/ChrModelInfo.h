#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One motion of a model: animation index, sound and key frame (-1: none).
struct MotionRow {
    int32_t nAni = -1;
    int32_t nSound = -1;
    int32_t nFrame = -1;
};
static_assert(sizeof(MotionRow) == 12);

// The second sound of a player motion and the frame it plays at.
struct MotionSoundRow {
    int32_t nSound2 = -1;
    int32_t nFrame2 = 1;
};
static_assert(sizeof(MotionSoundRow) == 8);

// What a ".fnx_chr" file says about one model: scale, bounds, default parts
// and, for NPC models, the motions, attachment bones and shadow light offset.
class ChrModelInfo {
public:
    static constexpr int kNpcMotionCount = 30;
    static constexpr int kPlayerMotionCount = 100; // rows in a player file, skipped
    static constexpr int kHeaderSize = 56;

    ChrModelInfo() { Reset(); }

    // Reads the ".fnx_chr" file at the pack path (bPlayer 1: player model,
    // 0: NPC model). A missing file leaves the record as it is; true when
    // the file was read.
    bool Load(const char* pszPath, int bPlayer);
    // The same from a file image. A file shorter than its layout keeps the
    // defaults of what it lacks; a part count the file cannot hold fails the
    // load (logged with the name) and leaves the record at its defaults.
    bool LoadFromMemory(const uint8_t* pData, size_t nSize, int bPlayer, const char* pszName);
    // Back to the defaults.
    void Reset();
    // Frees the motion rows and the default parts, then Reset.
    void Release();

    int32_t m_nHeader[2];
    float m_vScale[3];
    float m_vThird[3];
    float m_vBoundMin[3];
    float m_vBoundMax[3];
    std::vector<MotionRow> m_Motions; // NPC models: 30 rows; empty otherwise
    int32_t m_nPartCount;
    std::vector<int32_t> m_DefaultParts; // m_nPartCount entries
    int32_t m_nUnused[4];
    int32_t m_nAttachBone[4];
    float m_vLightOffset[3];
};
