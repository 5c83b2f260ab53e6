#include "ui/InterfaceManager.h"

#include "app/FrameTime.h"
#include "app/Placeholder.h"
#include "platform/GfxSprite.h"

// TODO: the operations below are placeholders until their windows are built.

bool CInterfaceManager::IsWindowShown(int nWindow) const {
    return nWindow >= 0 && nWindow < kWindowCount && m_pInterfaceMenu[nWindow].m_bShown != 0;
}

void CInterfaceManager::SetServerOption(int nType, int nValue) {
    // TODO: the per-type settings and the windows that show them.
    PlaceholderCall("CInterfaceManager::SetServerOption(%d,%d)", nType, nValue);
}

void CInterfaceManager::AdvanceScreenMode() {
    PlaceholderCall("CInterfaceManager::AdvanceScreenMode()");
}

void CInterfaceManager::BackScreenMode() {
    PlaceholderCall("CInterfaceManager::BackScreenMode()");
}

void CInterfaceManager::SetBannerText(const char* pszText) {
    PlaceholderCall("CInterfaceManager::SetBannerText(%.64s)", pszText != nullptr ? pszText : "");
}

void CInterfaceManager::CreateLoadingTex(const char* /*pszGameDir*/) {
    PlaceholderCall("CInterfaceManager::CreateLoadingTex()");
}

void CInterfaceManager::PutInventoryItem(const ItemRecord& item) {
    PlaceholderCall("CInterfaceManager::PutInventoryItem(%d,%d)", item.nItemCode, item.nSerial);
}

int CInterfaceManager::GetPotionKind(int nItemCode) const {
    // Consumables 0x10009D00..0x10009D3A come in three kinds.
    // TODO: the kind of each code from the item table.
    return nItemCode >= 0x10009D00 && nItemCode <= 0x10009D3A ? 1 : 0;
}

void CInterfaceManager::RenderInterface() {
    const uint32_t dwNow = g_dwFrameTime;
    m_fFrameDelta = m_dwLastFrameTime != 0 ? static_cast<float>(dwNow - m_dwLastFrameTime) * 0.001f : 0.0f;
    m_dwLastFrameTime = dwNow;
    if (!m_pSprite)
        return;
    // The pictures of the shown windows in window-number order; the message
    // box lies over them in the overlay pass.
    // TODO: the windows' own contents, the strips and labels over the world and
    // the overlays on top of every window.
    m_pSprite->Begin();
    for (int n = 0; n < kWindowCount; ++n)
        if (n != 12 && m_pInterfaceMenu[n].m_bShown != 0) {
            m_pInterfaceMenu[n].DrawControls(n);
            DrawWindowExtras(n);
        }
    m_pSprite->End();
}

void CInterfaceManager::SendTimedChatLines(uint32_t /*dwFrameTime*/) {}

void CInterfaceManager::ReleaseLoadingTex() {}

void CInterfaceManager::LoadMapNameTex(const char* /*pszGameDir*/) {}

void CInterfaceManager::StartMapNameBanner() {}

void CInterfaceManager::SendCM_413() {}

void CInterfaceManager::SendCM_401() {}

bool CInterfaceManager::IsSpecialCursor() const {
    return IsSpecialCursorOn();
}

bool CInterfaceManager::DrawHeldItemAtCursor() {
    return false;
}
