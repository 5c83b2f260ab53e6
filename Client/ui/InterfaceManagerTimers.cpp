// The interface's cooldown timers and the per-frame upkeep the render runs.
#include "ui/InterfaceManager.h"

void CInterfaceManager::UpdateEquipmentWarning() {
    // The six visible parts.
    m_nDurabilityWarning = static_cast<uint8_t>(DurabilityWarningOver(6));
    // TODO: the held item kept in step with its equipment slot, with the
    // held-item placement.
}
