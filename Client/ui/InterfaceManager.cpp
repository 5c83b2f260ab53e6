#include "ui/InterfaceManager.h"

// TODO: the interface windows are not built yet; no window is ever shown.
bool CInterfaceManager::IsWindowShown(int) const {
    return false;
}

// TODO: the notice panel and the system message table arrive with the
// interface windows.
void CInterfaceManager::ShowSystemMessage(int) {}

// TODO: the window controls arrive with the interface windows.
void CInterfaceManager::SetControlState(int, int, bool) {}
