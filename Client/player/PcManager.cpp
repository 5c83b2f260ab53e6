#include "player/PcManager.h"

#include <cstring>

CPcManager::CPcManager() {
    std::memset(&m_MyEntry, 0, sizeof(m_MyEntry));
    std::memset(&m_WarpEntry, 0, sizeof(m_WarpEntry));
    std::memset(m_PcTable, 0, sizeof(m_PcTable));
    m_MyCharacter.m_nTableIndex = kOwnIndex;
    for (int i = 0; i < kMaxPcs; ++i)
        m_PcCharacter[i].m_nTableIndex = i;
    InitPcEntry(m_WarpEntry);
    ResetState(0);
}

bool CPcManager::ResetState(int /*nUnused*/) {
    m_nPcCount = 0;
    m_nMapWidth = 512;
    InitPcEntry(m_MyEntry);
    ResetPcTable();
    m_nPickedPc = -1;
    m_nMyCell = -1;
    m_nQuestCount = 0;
    m_nPreviewKind = -1;
    for (int32_t& id : m_PendingPcId)
        id = -1;
    m_bBonusStatFlag = 0;
    return true;
}

void CPcManager::InitPcEntry(PcTableEntry& e) {
    e.nIndex = e.nUnique = e.nGuild = e.nPrevCell = e.nCell = -1;
    e.nHorseMode = e.nHorseKind = e.nHorseParamA = e.nHorseParamB = e.nHorseTamed = -1;
    e.byHorseState = 0;
    e.nHitValue = 0.0f;
    e.byShowBody = 1;
    e.byCombatFlag = e.byState = e.byMarkState = e.byAppearByte = e.byLevel = 0;
    std::memset(e.byPartLevel, 0, sizeof(e.byPartLevel));
    e.byCommonLevel = e.byMotionStage = 0;
    e.byVariant = 100;
}

void CPcManager::ResetPcTable() {
    for (PcTableEntry& e : m_PcTable)
        InitPcEntry(e);
}

int CPcManager::GetMyCellX(bool bStored) const {
    const int cell = bStored ? m_nMyCell : m_MyEntry.nCell;
    return cell < 0 || m_nMapWidth <= 0 ? -1 : cell % m_nMapWidth;
}

int CPcManager::GetMyCellY(bool bStored) const {
    const int cell = bStored ? m_nMyCell : m_MyEntry.nCell;
    return cell < 0 || m_nMapWidth <= 0 ? -1 : cell / m_nMapWidth;
}

void CPcManager::UpdateFrame() {
    // TODO: the pending request of the player manager (at most 3 tries).
}

void CPcManager::OnWorldFirstFrame(uint8_t /*byStored*/) {
    // TODO: the player manager's first world frame after a login.
}

void CPcManager::ProcessPendingRemovals() {
    // TODO: removes the players whose leave was deferred to the scene render.
}

void CPcManager::DrawOverlays() {
    // TODO: the per-frame overlay pass of the players (marks, names).
}
