// Item, skill-book, derived-stat and digit-counter operations
// of the game windows that the interface's replies and utilities call.
#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

// TODO: a placeholder until the derived stats are built; it reports its
// call.

void CInterfaceManager::RecalcBonusStats() {
    PlaceholderCall("CInterfaceManager::RecalcBonusStats()");
}

void CInterfaceManager::ShowProgressCounters() {
    m_DigitCounters.m_C.SetValue64(m_nProgress);
    m_DigitCounters.m_D.SetValue64(m_nProgressNext);
}
