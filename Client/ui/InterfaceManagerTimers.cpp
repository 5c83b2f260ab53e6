// The interface's cooldown timers and the per-frame upkeep the render runs.
#include "ui/InterfaceManager.h"

void CInterfaceManager::TickCooldowns(float /*fDelta*/) {
    // TODO: how each running timer advances and stops at its limit.
}

void CInterfaceManager::StartCooldown(int n) {
    if (n >= 0 && n < kCooldownTimers)
        m_fCooldown[n] = 0.01f;
}

float CInterfaceManager::GetCooldown(int n) const {
    return n >= 0 && n < kCooldownTimers ? m_fCooldown[n] : 0.0f;
}

void CInterfaceManager::UpdateEquipmentWarning() {
    // The six visible parts.
    m_nDurabilityWarning = static_cast<uint8_t>(DurabilityWarningOver(6));
    // TODO: the held item kept in step with its equipment slot, with the
    // held-item placement.
}

void CInterfaceManager::DrawHeldItemPlacement() {
    // TODO: the cells a held item would cover in the inventory or warehouse.
}
