#include "ui/InterfaceManager.h"

// TODO: every operation below is a placeholder until the interface windows
// are built; no window is ever shown.

bool CInterfaceManager::IsWindowShown(int) const {
    return false;
}

void CInterfaceManager::AdvanceScreenMode() {}

void CInterfaceManager::RenderInterface() {}

void CInterfaceManager::RenderInterfaceOverlay() {}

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

const char* CInterfaceManager::GetAppText(AppText text) const {
    // TODO: the entries of "Interface\\interfacestr.dat"; until then plain words.
    switch (text) {
    case AppText::RemainingTime:
        return "Time left";
    case AppText::Seconds:
        return "s";
    case AppText::Minutes:
        return "min";
    case AppText::ScreenshotSaved:
        return "Screenshot saved ";
    }
    return "";
}

// TODO: the notice panel and the system message table arrive with the
// interface windows.
void CInterfaceManager::ShowSystemMessage(int) {}

// TODO: the window controls arrive with the interface windows.
void CInterfaceManager::SetControlState(int, int, bool) {}
