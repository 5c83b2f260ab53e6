// Item, skill-book, derived-stat, digit-counter and horse-bonus operations
// of the game windows that the interface's replies and utilities call.
#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the item containers, the skill books, the derived
// stats, the digit counters and the horse tables are built; each reports its call and answers
// what an item that is nowhere would give.

void CInterfaceManager::RemoveInventoryItem(int nItemCode, int nSerial) {
    PlaceholderCall("CInterfaceManager::RemoveInventoryItem(%d,%d)", nItemCode, nSerial);
}

void CInterfaceManager::ReturnHeldItem(const ItemRecord& record) {
    PlaceholderCall("CInterfaceManager::ReturnHeldItem(%d,%d,%d)", record.nItemCode, record.nSerial,
                    record.nPosition);
}

void CInterfaceManager::UpdateHeldItem(int nSerial, int nDurability, int nValue) {
    PlaceholderCall("CInterfaceManager::UpdateHeldItem(%d,%d,%d)", nSerial, nDurability, nValue);
}

int CInterfaceManager::GetItemDurability(int nItemCode, int nSerial) const {
    PlaceholderCall("CInterfaceManager::GetItemDurability(%d,%d)", nItemCode, nSerial);
    return 0;
}

int CInterfaceManager::GetItemUpgradeLevel(int nItemCode, int nSerial) const {
    PlaceholderCall("CInterfaceManager::GetItemUpgradeLevel(%d,%d)", nItemCode, nSerial);
    return 0;
}

int CInterfaceManager::GetItemTypeGroup(int nItemType) const {
    PlaceholderCall("CInterfaceManager::GetItemTypeGroup(%d)", nItemType);
    return -1;
}

int CInterfaceManager::CountInventoryItems(int nItemCode, bool bFirst) const {
    PlaceholderCall("CInterfaceManager::CountInventoryItems(%d,%d)", nItemCode, bFirst ? 1 : 0);
    return 0;
}

int CInterfaceManager::SlotNumberToItemCode(int nSkillCode) const {
    PlaceholderCall("CInterfaceManager::SlotNumberToItemCode(%d)", nSkillCode);
    return 0;
}

int CInterfaceManager::ItemCodeToSlotNumber(int nItemCode) const {
    PlaceholderCall("CInterfaceManager::ItemCodeToSlotNumber(%d)", nItemCode);
    return 0;
}

void CInterfaceManager::RecalcBonusStats() {
    PlaceholderCall("CInterfaceManager::RecalcBonusStats()");
}

void EnchantBonus(uint8_t byGroup, uint8_t byState, uint8_t byLevel, int out[4]) {
    PlaceholderCall("EnchantBonus(%u,%u,%u)", byGroup, byState, byLevel);
    for (int i = 0; i < 4; ++i)
        out[i] = 0;
}

int GetHorseItemBonus(int nIndex) {
    PlaceholderCall("GetHorseItemBonus(%d)", nIndex);
    return 0;
}

void CInterfaceManager::ShowProgressCounters() {
    PlaceholderCall("CInterfaceManager::ShowProgressCounters(%lld,%lld)", static_cast<long long>(m_nProgress),
                    static_cast<long long>(m_nProgressNext));
}
