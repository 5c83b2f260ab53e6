// Item, skill-book, derived-stat, digit-counter and horse-bonus operations
// of the game windows that the interface's replies and utilities call.
#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the skill books, the derived stats and the
// horse tables are built; each reports its call and answers
// what an item that is nowhere would give.

int CInterfaceManager::GetItemTypeGroup(int nItemType) const {
    PlaceholderCall("CInterfaceManager::GetItemTypeGroup(%d)", nItemType);
    return -1;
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
    m_DigitCounters.m_C.SetValue64(m_nProgress);
    m_DigitCounters.m_D.SetValue64(m_nProgressNext);
}
