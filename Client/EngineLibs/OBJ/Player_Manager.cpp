#include "EngineLibs/OBJ/Player_Manager.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"

Player_Manager g_Player_Manager;

namespace {

bool IsTextureIndex(int nIndex) {
    return nIndex >= 0 && nIndex < Player_Manager::kTextureCount;
}

} // namespace

void Player_Manager::ResetChrSortList(int /*nMode*/) {
    // TODO: the character resource manager and its draw-order list.
}

// The busy byte is one atomic test-and-set, so no critical section is needed
// around it for the character textures.
bool Player_Manager::TryLockTexture(int nIndex) {
    return IsTextureIndex(nIndex) && m_Textures[nIndex].TryLock();
}

void Player_Manager::SetTextureLock(int nIndex, uint8_t value) {
    if (IsTextureIndex(nIndex))
        m_Textures[nIndex].SetLock(value);
}

void Player_Manager::LoadTexture(int nKind, int nIndex) {
    if (!TryLockTexture(nIndex))
        return;
    m_Textures[nIndex].LoadByKind(nKind, nIndex);
    SetTextureLock(nIndex, 0);
}

void Player_Manager::PurgeTexture(int nIndex) {
    if (nIndex < 0 || nIndex >= kNpcTextureBase || !TryLockTexture(nIndex))
        return;
    m_Textures[nIndex].Purge();
    SetTextureLock(nIndex, 0);
}

bool Player_Manager::BindTexture(int nKind, int nIndex) {
    if (!TryLockTexture(nIndex))
        return false;
    const bool bBound = m_Textures[nIndex].Bind(nKind, nIndex);
    SetTextureLock(nIndex, 0);
    return bBound;
}

bool Player_Manager::RequestTexture(int nKind, int nIndex) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld) {
        if ((nKind & 0xFF) == 0 && nIndex >= 0 && nIndex < kNpcTextureBase)
            nIndex += kNpcTextureBase;
        if (IsTextureIndex(nIndex) && m_Textures[nIndex].IsLoaded())
            return true;
    }
    LoadTexture(nKind, nIndex);
    return true;
}

void Player_Manager::TouchAllTextures() {
    const uint32_t dwNow = LoadFrameTime();
    for (CResTexture& texture : m_Textures)
        texture.SetLastUse(dwNow);
}
