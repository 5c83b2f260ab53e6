#include "player/PcManagerServices.h"

#include "app/Placeholder.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cstring>

// TODO: placeholders until the subsystem is built (all but the horse's
// rename); each reports its call with its arguments (a message or field by
// its first byte).

void CPcManagerServices::OnSM_281(int nId, int nItemCode, int nSerial) {
    PlaceholderCall("CPcManager::OnSM_281(%d,%d,%d)", nId, nItemCode, nSerial);
}

void CPcManagerServices::OnSM_283(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_283(@%u)", pMsg[0]);
}

void CPcManagerServices::OnSM_285(int nItemCode, int nSerial) {
    PlaceholderCall("CPcManager::OnSM_285(%d,%d)", nItemCode, nSerial);
}

void CPcManagerServices::OnSM_294(int nA, int nB, int nC, int nD, int nE, uint8_t byF) {
    PlaceholderCall("CPcManager::OnSM_294(%d,%d,%d,%d,%d,%u)", nA, nB, nC, nD, nE, byF);
}

void CPcManagerServices::OnSM_312(int nId) {
    PlaceholderCall("CPcManager::OnSM_312(%d)", nId);
}

void CPcManagerServices::OnSM_313(int nA, int nB, int nC, uint8_t byD) {
    PlaceholderCall("CPcManager::OnSM_313(%d,%d,%d,%u)", nA, nB, nC, byD);
}

void CPcManagerServices::OnSM_321(int nA, int nB) {
    PlaceholderCall("CPcManager::OnSM_321(%d,%d)", nA, nB);
}

void CPcManagerServices::OnSM_323(int nA) {
    PlaceholderCall("CPcManager::OnSM_323(%d)", nA);
}

void CPcManagerServices::OnSM_325(int nA, int nB) {
    PlaceholderCall("CPcManager::OnSM_325(%d,%d)", nA, nB);
}

void CPcManagerServices::OnSM_327(int nA, int nB, int nC) {
    PlaceholderCall("CPcManager::OnSM_327(%d,%d,%d)", nA, nB, nC);
}

void CPcManagerServices::OnSM_335(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_335(@%u)", pMsg[0]);
}

void CPcManagerServices::PlaySkillAction(int nKind, int nSkill, int nA, int nB, int nC, int nFlag) {
    PlaceholderCall("CPcManager::PlaySkillAction(%d,%d,%d,%d,%d,%d)", nKind, nSkill, nA, nB, nC, nFlag);
}

void CPcManagerServices::OnSM_341(int nSkill, int nA, int nB, int nC) {
    PlaceholderCall("CPcManager::OnSM_341(%d,%d,%d,%d)", nSkill, nA, nB, nC);
}

void CPcManagerServices::OnSM_351(uint16_t wA, int nB, int nC, int nD, int nE) {
    PlaceholderCall("CPcManager::OnSM_351(%u,%d,%d,%d,%d)", wA, nB, nC, nD, nE);
}

void CPcManagerServices::OnSM_HORSE_RIDE(uint16_t wA, int nB, int nC, int nD, int nE) {
    PlaceholderCall("CPcManager::OnSM_HORSE_RIDE(%u,%d,%d,%d,%d)", wA, nB, nC, nD, nE);
}

void CPcManagerServices::OnSM_357(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_357(@%u)", pMsg[0]);
}

void CPcManagerServices::OnSM_364(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_364(@%u)", pMsg[0]);
}

void CPcManagerServices::OnSM_TAMING_HORSE(uint16_t wA, int nB, int nC, int nD) {
    PlaceholderCall("CPcManager::OnSM_TAMING_HORSE(%u,%d,%d,%d)", wA, nB, nC, nD);
}

void CPcManagerServices::OnSM_374(uint16_t wA) {
    PlaceholderCall("CPcManager::OnSM_374(%u)", wA);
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

void CPcManagerServices::OnModeChange(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnModeChange(@%u)", pMsg[0]);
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

void CPcManagerServices::OnSM_419(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_419(@%u)", pMsg[0]);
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

void CPcManagerServices::OnSP_Quest(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSP_Quest(@%u)", pMsg[0]);
}

void CPcManagerServices::OnSM_456(const uint8_t* pMsg) {
    PlaceholderCall("CPcManager::OnSM_456(@%u)", pMsg[0]);
}

void CPcManagerServices::CheckItemSerials() {
    PlaceholderCall("CPcManager::CheckItemSerials()");
}

void CPcManagerServices::SetQuestSlot(const uint8_t* pState) {
    PlaceholderCall("CPcManager::SetQuestSlot(@%u)", pState[0]);
}

bool CPcManagerServices::PlayChatEmote(int nSpeakerId, const char* pszText) {
    PlaceholderCall("CPcManager::PlayChatEmote(%d,%s)", nSpeakerId, pszText);
    return true;
}

void CPcManagerServices::SetMyModelScaleOnce() {
    PlaceholderCall("CPcManager::SetMyModelScaleOnce()");
}

void CPcManagerServices::RenamePc(int nId, const char* pszName) {
    PlaceholderCall("CPcManager::RenamePc(%d,%s)", nId, pszName);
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

void CPcManagerServices::RemoveHorseOfRider(int nFlag, int nId, int nUnused) {
    PlaceholderCall("CPcManager::RemoveHorseOfRider(%d,%d,%d)", nFlag, nId, nUnused);
}

void CPcManagerServices::RequestModeChange(int nMode) {
    PlaceholderCall("CPcManager::RequestModeChange(%d)", nMode);
}
