#include "player/PcManagerServices.h"

#include "app/Placeholder.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>

// TODO: placeholders until the subsystem is built (all but the horse's
// rename); each reports its call with its arguments (a message or field by
// its first byte).

void CPcManagerServices::OnSM_312(int nId) {
    PlaceholderCall("CPcManager::OnSM_312(%d)", nId);
}

void CPcManagerServices::OnSM_321(int nA, int nB) {
    PlaceholderCall("CPcManager::OnSM_321(%d,%d)", nA, nB);
}

void CPcManagerServices::OnSM_335(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_335(@%u)", pMsg[0]);
}

void CPcManagerServices::OnSM_357(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_357(@%u)", pMsg[0]);
}

void CPcManagerServices::OnSM_410(int nA, uint8_t byB, uint8_t byC) {
    PlaceholderCall("CPcManager::OnSM_410(%d,%u,%u)", nA, byB, byC);
}

void CPcManagerServices::OnSM_417(uint8_t byA, uint8_t byB) {
    PlaceholderCall("CPcManager::OnSM_417(%u,%u)", byA, byB);
}

void CPcManagerServices::SetMyModelScaleOnce() {
    PlaceholderCall("CPcManager::SetMyModelScaleOnce()");
}

void CPcManagerServices::RenameHorseOfPc(int nId, const char* pszName) {
    CPcManager& pc = g_Pc;
    const CCharacter* rider = nullptr;
    if (nId == pc.m_MyEntry.nUnique) {
        rider = &pc.m_MyCharacter;
    } else {
        const int index = pc.FindPcIndex(nId);
        if (index >= 0 && index < CPcManager::kMaxPcs)
            rider = &pc.m_PcCharacter[index];
    }
    if (rider == nullptr || pszName == nullptr)
        return;
    const int horse = rider->m_LinkInfo.lkIdx;
    if (horse < 0 || horse >= CMapBase::kNpcSlots || g_Map.m_NpcInfo[horse].race != -3)
        return;
    char(&name)[13] = g_Map.m_NpcInfo[horse].name;
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, pszName, strnlen(pszName, sizeof(name) - 1));
}
