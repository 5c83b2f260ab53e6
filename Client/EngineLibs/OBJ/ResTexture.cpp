/*
 * Loads textures on demand, binds them for drawing and frees them after a time without use.
 * LoadByKind turns a kind and file number into a path, Load reads the member and Create makes the
 * device texture. Bind stamps the time of use, which Purge compares with the frame time before it
 * calls Unload. The loading, loaded and failed flags are atomic and steer these calls: loading
 * holds off Bind in world mode and Unload, and failed stops further attempts by Load.
 */
#include "EngineLibs/OBJ/ResTexture.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"

#include <cstdio>
#include <string>

namespace {

// Whether a texture of the kind (low byte) and file number has a file path.
bool KindHasPath(int nKind, int nFileNumber) {
    const int nType = nKind & 0xFF;
    return (nType == 0 && nFileNumber >= 1000) || nType == 1 || nType == 2; // NPC textures from 1000
}

bool IsQuitting() {
    // Relaxed order is enough for the flag itself, but it promises nothing about other data
    // written beside it.
    return std::atomic_ref<uint8_t>(g_App.m_bQuitting).load(std::memory_order_relaxed) != 0;
}

} // namespace

void CResTexture::Init() {
    m_bBusy.store(0);
    m_bLoaded.store(0);
    m_bLoading.store(0);
    m_bFailed.store(0);
    SetLastUse(LoadFrameTime());
    m_nFileNumber = -1;
    m_nPurgeClass = kPurgeAfter60s;
    m_pTexture.reset();
}

bool CResTexture::MakePath(int nKind, int nFileNumber, char* pszPath, size_t nSize) {
    if (!KindHasPath(nKind, nFileNumber))
        return false;
    const char* pszFormat = "Obj\\Data\\%04d.fnx_tex";
    int nNumber = nFileNumber;
    // NPC textures are numbered from 1000; two whole-body looks of players
    // are NPC textures.
    if ((nKind & 0xFF) == 0 || ((nKind & 0xFF) == 1 && (nFileNumber == 1058 || nFileNumber == 1191))) {
        pszFormat = "Npc\\Data\\%04d.fnx_tex";
        nNumber = nFileNumber - 1000;
    } else if ((nKind & 0xFF) == 1) {
        pszFormat = "chr\\data\\%04d.fnx_tex";
    }
    const int n = std::snprintf(pszPath, nSize, pszFormat, nNumber);
    // snprintf returns the length it wanted to write, so a result of nSize or more means the path
    // was cut off.
    return n > 0 && static_cast<size_t>(n) < nSize;
}

bool CResTexture::LoadByKind(int nKind, int nFileNumber) {
    // Called for every drawn part: a loaded texture needs no path made.
    if (KindHasPath(nKind, nFileNumber) && (IsLoaded() || m_pTexture))
        return true;
    char szPath[256];
    if (!MakePath(nKind, nFileNumber, szPath, sizeof(szPath)))
        return false;
    return Load(szPath);
}

bool CResTexture::Create(const void* pData, size_t nSize, bool bGameOptions, const char* pszName) {
    if (g_pDevice == nullptr)
        return false;
    plat::GfxImageLoad load; // the library's defaults
    if (bGameOptions) {
        // Every game texture: 4 levels, DXT5 (kept as 32-bit pixels with
        // their alpha), no resizing filter, linear mip filter, no colour key.
        load.mipLevels = 4;
        load.format = plat::GfxFormat::Dxt5;
        load.filter = plat::kImageFilterNone;
        load.mipFilter = plat::kImageFilterLinear;
    }
    std::unique_ptr<plat::GfxTexture> texture;
    std::string reason;
    if (plat::Failed(g_pDevice->CreateTextureFromFileInMemory(pData, nSize, load, texture, &reason))) {
        // Remembered so that Load gives up at once next time instead of decoding and logging the
        // same bad file for each draw. Init clears it.
        m_bFailed.store(1, std::memory_order_release);
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("texture %s does not load: %s", pszName, reason.c_str());
        return false;
    }
    m_pTexture = std::move(texture);
    return true;
}

bool CResTexture::Load(const char* pszPath) {
    if (IsLoaded() || m_pTexture)
        return true;
    if (HasFailed() || pszPath == nullptr)
        return false;
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    // A member that does not open is not marked as failed, so a later call tries again.
    if (pFile == nullptr) {
        m_bLoaded.store(0, std::memory_order_release);
        return false;
    }
    m_bLoading.store(1, std::memory_order_release);
    const bool bOk = Create(pFile->m_pData, static_cast<size_t>(pFile->m_nSize), true, pszPath);
    g_FileManager.CloseDataFile(pFile);
    if (bOk) {
        // The time is stamped before the loaded flag goes up; with an old stamp, Purge could drop
        // the new texture at once. The release store comes after Create has set m_pTexture, so a
        // thread that reads the flag with acquire also sees the texture.
        SetLastUse(LoadFrameTime());
        m_bLoaded.store(1, std::memory_order_release);
    }
    m_bLoading.store(0, std::memory_order_release);
    return bOk;
}

bool CResTexture::LoadFromMemory(const void* pData, size_t nSize) {
    if (IsLoaded() || m_pTexture)
        return true;
    if (!Create(pData, nSize, false, "in memory"))
        return false;
    SetLastUse(LoadFrameTime());
    m_bLoaded.store(1, std::memory_order_release);
    return true;
}

bool CResTexture::Bind(int nKind, int nFileNumber) {
    SetLastUse(LoadFrameTime());
    // In world mode a texture that is not ready costs this draw: false tells the caller that
    // nothing was bound. In other modes the load happens within the call and the result is true
    // even if nothing could be bound.
    if (g_App.m_nGameMode == CClientApp::kModeWorld) {
        if (IsLoading())
            return false;
        if (!IsLoaded()) {
            LoadByKind(nKind, nFileNumber); // drawn from the next call on
            return false;
        }
        if (g_pDevice != nullptr) {
            g_pDevice->SetTexture(0, m_pTexture.get());
            m_pTexture->PreLoad();
        }
        return true;
    }
    if (LoadByKind(nKind, nFileNumber) && g_pDevice != nullptr)
        g_pDevice->SetTexture(0, m_pTexture.get());
    return true;
}

void CResTexture::Unload() {
    if (IsQuitting() || !IsLoaded() || IsLoading())
        return;
    // The flag goes down before the texture is freed, so GetTexture stops handing out the pointer
    // first.
    m_bLoaded.store(0, std::memory_order_release);
    m_pTexture.reset();
    m_bLoading.store(0, std::memory_order_release);
}

void CResTexture::Purge() {
    // As a signed difference, a stamp slightly newer than the frame time gives a small negative
    // number rather than a huge age. Textures of other purge classes are not unloaded here.
    const int32_t nElapsed = static_cast<int32_t>(LoadFrameTime() - GetLastUse());
    if ((m_nPurgeClass == kPurgeAfter30s && nElapsed >= 30000) ||
        (m_nPurgeClass == kPurgeAfter60s && nElapsed >= 60000))
        Unload();
}

plat::GfxTexture* CResTexture::GetTexture() const {
    // The texture stays owned by this record; the pointer is no longer valid after Unload or Init.
    return IsLoaded() ? m_pTexture.get() : nullptr;
}
