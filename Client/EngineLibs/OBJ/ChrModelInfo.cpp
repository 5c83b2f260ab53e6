/*
 * Fills a model record from a packed file or a memory image. Load opens the file and hands its
 * bytes to LoadFromMemory, which reads the fields strictly in file order through a bounds-checked
 * Reader. Player and NPC files share the start and the part list but differ in the motion rows and
 * the tail.
 */
#include "EngineLibs/OBJ/ChrModelInfo.h"

#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/CountFits.h"

#include <cstring>

namespace {

// Reads little-endian fields from a file image; a field past the end is
// not read, leaves its destination alone and ends the image.
class Reader {
public:
    Reader(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool Get(void* pDest, size_t n) {
        // m_nPos never exceeds m_nSize, so the subtraction cannot wrap. Moving to the end makes
        // later fields fail too, instead of being read from a wrong offset.
        if (m_nSize - m_nPos < n) {
            m_nPos = m_nSize;
            return false;
        }
        std::memcpy(pDest, m_pData + m_nPos, n);
        m_nPos += n;
        return true;
    }
    void Skip(size_t n) { m_nPos = m_nSize - m_nPos < n ? m_nSize : m_nPos + n; }
    size_t Left() const { return m_nSize - m_nPos; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

} // namespace

void ChrModelInfo::Reset() {
    m_nHeader[0] = m_nHeader[1] = 0;
    for (int i = 0; i < 3; ++i) {
        m_vScale[i] = 1.0f;
        m_vThird[i] = 0.0f;
        m_vBoundMin[i] = 0.0f;
        m_vBoundMax[i] = 0.0f;
    }
    m_nPartCount = 0;
    for (int i = 0; i < 4; ++i) {
        m_nUnused[i] = -1;
        m_nAttachBone[i] = 0;
    }
    m_vLightOffset[0] = -15.0f;
    m_vLightOffset[1] = 70.0f;
    m_vLightOffset[2] = -25.0f;
}

// Reset leaves both vectors alone, so they are emptied here first.
void ChrModelInfo::Release() {
    m_Motions.clear();
    m_Motions.shrink_to_fit();
    m_DefaultParts.clear();
    m_DefaultParts.shrink_to_fit();
    Reset();
}

bool ChrModelInfo::Load(const char* pszPath, int bPlayer) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    const bool bRead = LoadFromMemory(
        pFile->m_pData, pFile->m_pData ? static_cast<size_t>(pFile->m_nSize) : 0, bPlayer, pszPath);
    g_FileManager.CloseDataFile(pFile);
    return bRead;
}

bool ChrModelInfo::LoadFromMemory(const uint8_t* pData, size_t nSize, int bPlayer, const char* pszName) {
    Reader in(pData, pData ? nSize : 0);
    // Results are ignored on purpose: a field the file lacks keeps the value the record already
    // had.
    in.Get(m_nHeader, sizeof(m_nHeader));
    in.Get(m_vScale, sizeof(m_vScale));
    in.Get(m_vThird, sizeof(m_vThird));
    in.Get(m_vBoundMin, sizeof(m_vBoundMin));
    in.Get(m_vBoundMax, sizeof(m_vBoundMax));
    if (bPlayer) {
        in.Skip(kPlayerMotionCount * sizeof(MotionRow));
    } else {
        // Rows start at -1, so those after a short read mean no animation, sound or frame.
        m_Motions.assign(kNpcMotionCount, MotionRow{});
        for (MotionRow& row : m_Motions)
            if (!in.Get(&row, sizeof(row)))
                break;
    }
    int32_t nCount = 0;
    if (!in.Get(&nCount, sizeof(nCount)))
        return true;
    // The sign is tested before the cast, which would turn a negative count into a huge one. Ten
    // parts need 40 bytes left.
    if (nCount < 0 || !plat::CountFits(uint64_t(nCount), 4, in.Left())) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("%s: part count %d does not fit the file", pszName ? pszName : "", nCount);
        // Also discards the scale, bounds and motions already read, so no half-filled record
        // remains.
        Release();
        return false;
    }
    m_nPartCount = nCount;
    m_DefaultParts.assign(static_cast<size_t>(nCount), 0);
    if (nCount > 0)
        in.Get(m_DefaultParts.data(), static_cast<size_t>(nCount) * 4);
    if (!bPlayer) {
        in.Get(m_nUnused, sizeof(m_nUnused));
        in.Get(m_nAttachBone, sizeof(m_nAttachBone));
        in.Get(m_vLightOffset, sizeof(m_vLightOffset));
    }
    return true;
}
