#include "ui/InterfaceManager.h"

// TODO: the interface windows are not built yet; no window is ever shown.
bool CInterfaceManager::IsWindowShown(int) const {
    return false;
}
