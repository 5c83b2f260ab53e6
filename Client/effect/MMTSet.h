#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CPackFile;
namespace plat {
class GfxTexture;
}

// The head of a ".MMT" file; frame names of 256 bytes follow.
#pragma pack(push, 1)
struct MmtFileHead {
    int32_t nFrameCount;
    float fFrameTime;
};
#pragma pack(pop)
static_assert(sizeof(MmtFileHead) == 8);

// One frame of an animated texture set.
class CMMTFrame {
public:
    CMMTFrame(std::unique_ptr<plat::GfxTexture> pTexture, float fFrameTime);
    virtual ~CMMTFrame();

    std::unique_ptr<plat::GfxTexture> m_pTexture;
    float m_fFrameTime;
};

// An animated texture set: frames shown one after another at a fixed time.
class CMMTSet {
public:
    static constexpr size_t kMaxFrames = 256;
    static constexpr size_t kNameSize = 256;

    CMMTSet() = default;
    virtual ~CMMTSet();
    CMMTSet(const CMMTSet&) = delete;
    CMMTSet& operator=(const CMMTSet&) = delete;

    // Reads "%s\\tex\\ani\\%d.MMT" (folder, number) and adds its frames.
    // False when the file does not open or breaks its bounds.
    bool Load(const char* pszFolder, int n);
    // The same from an open member; frames load from "%s\\tex\\ani\\%s".
    bool LoadFrom(CPackFile& file, const char* pszFolder);
    // Adds the image at the pack path as a frame; false for a frame time
    // not above 0, a file that does not open or an image that does not decode.
    bool AddFrame(const char* pszPath, float fFrameTime);
    // Deletes every frame.
    void Clear();
    // The frame for a clock value in seconds; -1 without frames.
    int GetFrameIndex(float fTime) const;
    // The texture of that frame, null without frames.
    plat::GfxTexture* GetFrameTexture(float fTime) const;

    float m_fFrameTime = 0.0f;
    std::vector<std::unique_ptr<CMMTFrame>> m_Frames;
};
