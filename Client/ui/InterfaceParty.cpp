#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>

bool CInterfaceManager::IsInMyParty(int nIndex) const {
    if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs)
        return false;
    const int nId = g_Pc.m_PcTable[nIndex].nUnique;
    if (nId == -1)
        return false; // a free entry is nobody, though empty members hold -1 too
    for (const PartyMember& member : m_PartyList)
        if (member.nId == nId)
            return true;
    return false;
}

const PartyMember* CInterfaceManager::FindPartyMember(int nId) const {
    const int nCount = std::clamp(m_nPartyCount, 0, kPartySize);
    for (int i = 0; i < nCount; ++i)
        if (m_PartyList[i].nId == nId)
            return &m_PartyList[i];
    return nullptr;
}
