#include "player/QuestRecord.h"

void QuestTextBlock::Free() {
    for (OwnedText& t : first)
        t.Free();
    for (OwnedText& t : second)
        t.Free();
    for (OwnedText& t : third)
        t.Free();
}

void QuestRecord::Clear() {
    m_Texts.Free();
    m_nCounter = 0;
    m_bLoaded = 0;
    m_byState0 = 0;
    m_byState1 = 0;
}
