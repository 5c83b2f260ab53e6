/*
 * Loads a list of image names from the pack, makes a texture of each and picks the one to show for
 * a clock value. Load opens the list, LoadFrom checks its head and passes each name to AddFrame,
 * and GetFrameTexture asks GetFrameIndex where the time falls. Loading appends to m_Frames, so a
 * set that is to be read anew needs Clear first.
 */
#include "effect/MMTSet.h"

#include "app/ErrorLog.h"
#include "effect/EffectRead.h"
#include "effect/EffectTexture.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CMMTFrame::CMMTFrame(std::unique_ptr<plat::GfxTexture> pTexture, float fFrameTime)
    : m_pTexture(std::move(pTexture)), m_fFrameTime(fFrameTime) {}

CMMTFrame::~CMMTFrame() = default;

CMMTSet::~CMMTSet() {
    Clear();
}

bool CMMTSet::Load(const char* pszFolder, int n) {
    char szPath[300];
    std::snprintf(szPath, sizeof(szPath), "%s\\tex\\ani\\%d.MMT", pszFolder, n);
    CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
    if (pFile == nullptr)
        return false;
    const bool bLoaded = LoadFrom(*pFile, pszFolder);
    g_FileManager.CloseDataFile(pFile);
    return bLoaded;
}

bool CMMTSet::LoadFrom(CPackFile& file, const char* pszFolder) {
    MmtFileHead head;
    if (!ReadEffectRecord(file, &head, sizeof(head)))
        return false;
    m_fFrameTime = head.fFrameTime;
    if (!std::isfinite(head.fFrameTime) || !(head.fFrameTime > 0.0f)) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("MMT frame time %g: %s", static_cast<double>(head.fFrameTime), file.GetName());
        return false;
    }
    size_t nFrames = head.nFrameCount > 0 ? static_cast<size_t>(head.nFrameCount) : 0;
    // The count is cut to kMaxFrames and to the whole names still in the file: a head that claims
    // 40 frames before 1024 bytes gives 4.
    nFrames = std::min({nFrames, kMaxFrames, EffectBytesLeft(file) / kNameSize});
    for (size_t i = 0; i < nFrames; ++i) {
        char szName[kNameSize];
        ReadEffectRecord(file, szName, sizeof(szName));
        TerminateEffectName(szName);
        char szPath[600];
        std::snprintf(szPath, sizeof(szPath), "%s\\tex\\ani\\%s", pszFolder, szName);
        // An image that does not load is left out: the later frames move up one place and the
        // period gets shorter.
        AddFrame(szPath, head.fFrameTime);
    }
    return true;
}

bool CMMTSet::AddFrame(const char* pszPath, float fFrameTime) {
    if (!(fFrameTime > 0.0f) || !std::isfinite(fFrameTime) || m_Frames.size() >= kMaxFrames)
        return false;
    std::unique_ptr<plat::GfxTexture> pTexture;
    if (LoadEffectTexture(pszPath, 1, pTexture) != EffectTextureResult::Loaded)
        return false;
    m_Frames.push_back(std::make_unique<CMMTFrame>(std::move(pTexture), fFrameTime));
    return true;
}

void CMMTSet::Clear() {
    m_Frames.clear();
}

int CMMTSet::GetFrameIndex(float fTime) const {
    if (m_Frames.empty())
        return -1;
    // The clock wraps after one run of the frames. Four frames of 0.1 s make a period of 0.4, so
    // time 0.95 leaves 0.15; the sums go 0.1, 0.2 and the answer is frame 1.
    const float fPeriod = static_cast<float>(m_Frames.size()) * m_fFrameTime;
    const float r = (std::isfinite(fPeriod) && fPeriod > 0.0f) ? std::fmod(fTime, fPeriod) : 0.0f;
    float fSum = 0.0f;
    for (size_t i = 0; i < m_Frames.size(); ++i) {
        fSum += m_Frames[i]->m_fFrameTime;
        if (fSum >= r)
            return static_cast<int>(i);
    }
    // Reached when rounding keeps the sum just below the remainder, or for a NaN time, which fails
    // each comparison.
    return static_cast<int>(m_Frames.size()) - 1;
}

plat::GfxTexture* CMMTSet::GetFrameTexture(float fTime) const {
    const int nIndex = GetFrameIndex(fTime);
    if (nIndex < 0)
        return nullptr;
    return m_Frames[static_cast<size_t>(nIndex)]->m_pTexture.get();
}
