// Item, skill-book, derived-stat and digit-counter operations
// of the game windows that the interface's replies and utilities call.
#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the skill books, the derived stats and the digit
// counters are built; each reports its call and answers
// what an item that is nowhere would give.

void CInterfaceManager::RecalcBonusStats() {
    PlaceholderCall("CInterfaceManager::RecalcBonusStats()");
}

void CInterfaceManager::ShowProgressCounters() {
    PlaceholderCall("CInterfaceManager::ShowProgressCounters(%lld,%lld)", static_cast<long long>(m_nProgress),
                    static_cast<long long>(m_nProgressNext));
}
