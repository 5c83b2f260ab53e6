// The interface's sprite and font across a reset of the drawing device.
#include "ui/InterfaceManager.h"

#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"

plat::HResult CInterfaceManager::RestoreDeviceObjects(plat::GfxDevice* pDevice) {
    if (pDevice == nullptr)
        return plat::kFail;
    if (!m_pSprite)
        m_pSprite = pDevice->CreateSprite();
    if (!m_pSprite)
        return plat::kFail;
    if (!m_pFont && m_hFont)
        m_pFont = pDevice->CreateFont(m_hFont->Desc());
    return !m_hFont || m_pFont ? plat::kOk : plat::kFail;
}

void CInterfaceManager::InvalidateDeviceObjects() {
    // The notice panel draws with them; it gets them again at its next draw.
    m_NoticePanel.SetDrawing(nullptr, nullptr);
    m_pSprite.reset();
    m_pFont.reset();
}
