// Item, skill-book and digit-counter operations
// of the game windows that the interface's replies and utilities call.
#include "ui/InterfaceManager.h"

void CInterfaceManager::ShowProgressCounters() {
    m_DigitCounters.m_C.SetValue64(m_nProgress);
    m_DigitCounters.m_D.SetValue64(m_nProgressNext);
}
