#include "player/PcManagerServices.h"

#include "app/Placeholder.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstring>

// TODO: placeholders until the subsystem is built (all but the horse's
// rename); each reports its call with its arguments (a message or field by
// its first byte).

// TODO: the character's take-off and wear steps and the sounds; until
// then only the own interface step is done, so that equipping works.
void CPcManagerServices::OnSM_281(int nId, int nItemCode, int nSerial) {
    PlaceholderCall("CPcManager::OnSM_281(%d,%d,%d)", nId, nItemCode, nSerial);
    if (nId == g_Pc.m_MyEntry.nUnique)
        g_InterfaceManager.DropHeldItem(nItemCode != 0 ? 1 : 0);
}

void CPcManagerServices::OnSM_283(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_283(@%u)", pMsg[0]);
    int32_t id, code, serial, position;
    std::memcpy(&id, pMsg + 8, 4);
    std::memcpy(&code, pMsg + 12, 4);
    std::memcpy(&serial, pMsg + 16, 4);
    std::memcpy(&position, pMsg + 20, 4);
    if (id == g_Pc.m_MyEntry.nUnique)
        g_InterfaceManager.EquipHeldItem(code, serial, position, pMsg[24]);
}

void CPcManagerServices::OnSM_285(int nItemCode, int nSerial) {
    PlaceholderCall("CPcManager::OnSM_285(%d,%d)", nItemCode, nSerial);
}

void CPcManagerServices::OnSM_312(int nId) {
    PlaceholderCall("CPcManager::OnSM_312(%d)", nId);
}

void CPcManagerServices::OnSM_321(int nA, int nB) {
    PlaceholderCall("CPcManager::OnSM_321(%d,%d)", nA, nB);
}

void CPcManagerServices::OnSM_335(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_335(@%u)", pMsg[0]);
}

void CPcManagerServices::PlaySkillAction(int nKind, int nSkill, int nA, int nB, int nC, int nFlag) {
    PlaceholderCall("CPcManager::PlaySkillAction(%d,%d,%d,%d,%d,%d)", nKind, nSkill, nA, nB, nC, nFlag);
}

void CPcManagerServices::OnSM_357(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_357(@%u)", pMsg[0]);
}

void CPcManagerServices::OnSM_377(uint8_t byA, int nB, int nC, int nD, int nE, int nF) {
    PlaceholderCall("CPcManager::OnSM_377(%u,%d,%d,%d,%d,%d)", byA, nB, nC, nD, nE, nF);
}

void CPcManagerServices::OnSM_404(int nItemCode, int nSerial) {
    PlaceholderCall("CPcManager::OnSM_404(%d,%d)", nItemCode, nSerial);
}

void CPcManagerServices::OnSM_406(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_406(@%u)", pMsg[0]);
}

void CPcManagerServices::OnSM_410(int nA, uint8_t byB, uint8_t byC) {
    PlaceholderCall("CPcManager::OnSM_410(%d,%u,%u)", nA, byB, byC);
}

void CPcManagerServices::OnSM_417(uint8_t byA, uint8_t byB) {
    PlaceholderCall("CPcManager::OnSM_417(%u,%u)", byA, byB);
}

void CPcManagerServices::OnSM_418(uint8_t byA) {
    PlaceholderCall("CPcManager::OnSM_418(%u)", byA);
}

void CPcManagerServices::OnSM_422(int nA, int nB, int nC, int nD) {
    PlaceholderCall("CPcManager::OnSM_422(%d,%d,%d,%d)", nA, nB, nC, nD);
}

void CPcManagerServices::OnSM_423(int nA, int nB, int nC) {
    PlaceholderCall("CPcManager::OnSM_423(%d,%d,%d)", nA, nB, nC);
}

void CPcManagerServices::OnSM_424(int nA, int nB, int nC, uint8_t byD, uint8_t byE, int nF) {
    PlaceholderCall("CPcManager::OnSM_424(%d,%d,%d,%u,%u,%d)", nA, nB, nC, byD, byE, nF);
}

void CPcManagerServices::CheckItemSerials() {
    PlaceholderCall("CPcManager::CheckItemSerials()");
}

void CPcManagerServices::WritePcLog() {
    PlaceholderCall("CPcManager::WritePcLog()");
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
