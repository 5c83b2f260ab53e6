#include "player/PcManagerServices.h"

#include "app/Placeholder.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>

// TODO: placeholders until the subsystem is built (all but the horse's
// rename); each reports its call with its arguments (a message or field by
// its first byte).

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
