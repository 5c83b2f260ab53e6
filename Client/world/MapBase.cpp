#include "world/MapBase.h"

#include "app/Placeholder.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxTexture.h"

CMapBase::CMapBase() {
    for (auto& gate : m_GateTable)
        gate[0] = gate[1] = -1;
    for (auto& row : m_HeightGrid)
        for (HeightCell& cell : row)
            cell = HeightCell{};
}

CMapBase::~CMapBase() {
    CMapBase::DeleteDeviceObjects();
}

bool CMapBase::InitDeviceObjects(plat::GfxDevice* /*pDevice*/) {
    return true;
}

void CMapBase::FreeMap() {
    m_pTerrainVB.reset();
    m_pTerrainIB.reset();
    m_pShadowVB.reset();
    m_nTerrainVertices = m_nTerrainIndices = m_nShadowVertices = 0;
    m_GroundTileGrid.Release();
}

void CMapBase::DeleteDeviceObjects() {
    m_pDevice = nullptr;
    m_pTerrainVB.reset();
    m_pTerrainIB.reset();
    m_pShadowVB.reset();
    m_nTerrainVertices = m_nTerrainIndices = m_nShadowVertices = 0;
    m_GroundTileGrid.Release();
}

void CMapBase::SetVisibleArea(int /*nCellX*/, int /*nCellZ*/) {
    // TODO: the visible block window of the terrain.
}

void CMapBase::ClearObjects() {
    for (CMapObject& object : m_Objects)
        object.Clear();
    m_nObjectCount = 0;
    m_nPlacementCount = 0;
}

void CMapBase::ClearMapEffects() {
    for (CMapEffectMesh& effect : m_MapEffects)
        effect = CMapEffectMesh{};
    m_nMapEffectCount = 0;
}

void CMapBase::RemoveFinishedNpcs() {
    // TODO: the NPC table.
}

void CMapBase::UpdateLiveNpcs() {
    // TODO: the NPCs' motion and animation step.
    PlaceholderCall("CMapBase::UpdateLiveNpcs()");
}

int CMapBase::CreateHorse(int nKind, int nUnique, int nCell, int nValue) {
    // TODO: the horse's model, motion and effects; until then its record only.
    PlaceholderCall("CMapBase::CreateHorse(%d,%d,%d,%d)", nKind, nUnique, nCell, nValue);
    int free = kNpcSlots;
    for (int i = 0; i < kNpcSlots; ++i) {
        const NpcInfo& info = m_NpcInfo[i];
        if (info.race == -3 && info.uniq == nUnique)
            return i;
        if (free == kNpcSlots && info.idx == -1 && info.uniq == -1)
            free = i;
    }
    if (free == kNpcSlots)
        return kNpcSlots;
    NpcInfo& info = m_NpcInfo[free];
    info = NpcInfo{};
    info.race = -3;
    info.idx = nKind;
    info.uniq = nUnique;
    info.fromCell = info.cell = nCell;
    info.equipItem0 = nValue;
    CCharacter& horse = m_NpcTable[free];
    horse.Init();
    horse.m_bPC = 0;
    horse.m_nTableIndex = free;
    horse.m_bActive = 1;
    return free;
}

// TODO: placeholders until the subsystem is built; each reports its call with
// its arguments (a message or field by its first byte).

void CMapBase::OnSM_275(int nA, int nB, uint8_t byC) {
    PlaceholderCall("CMapBase::OnSM_275(%d,%d,%u)", nA, nB, byC);
}

void CMapBase::OnSM_276(const uint8_t* pMsg, int nFlag) {
    PlaceholderCall("CMapBase::OnSM_276(@%u,%d)", pMsg[0], nFlag);
}

void CMapBase::OnSM_277(int nA, int nB, int nC, int nD, int nE, uint8_t byF) {
    PlaceholderCall("CMapBase::OnSM_277(%d,%d,%d,%d,%d,%u)", nA, nB, nC, nD, nE, byF);
}

void CMapBase::OnSM_297(int nA, int nB, int nC, int nD) {
    PlaceholderCall("CMapBase::OnSM_297(%d,%d,%d,%d)", nA, nB, nC, nD);
}

void CMapBase::OnSM_298(int nA, int nB, uint8_t byC) {
    PlaceholderCall("CMapBase::OnSM_298(%d,%d,%u)", nA, nB, byC);
}

void CMapBase::OnSM_302(int nA, int nB, int nC, int nD, int nE, int nF) {
    PlaceholderCall("CMapBase::OnSM_302(%d,%d,%d,%d,%d,%d)", nA, nB, nC, nD, nE, nF);
}

void CMapBase::OnSM_306(int nA, int nB, int nC, int nD) {
    PlaceholderCall("CMapBase::OnSM_306(%d,%d,%d,%d)", nA, nB, nC, nD);
}

void CMapBase::OnSM_358(int nA, int nB, int nC, int nD, int nE, uint8_t byF, uint8_t byG, int nH) {
    PlaceholderCall("CMapBase::OnSM_358(%d,%d,%d,%d,%d,%u,%u,%d)", nA, nB, nC, nD, nE, byF, byG, nH);
}

void CMapBase::RemoveNpc(int nKind, int nUnique) {
    PlaceholderCall("CMapBase::RemoveNpc(%d,%d)", nKind, nUnique);
}

void CMapBase::OnSM_383(int nA, int nB, int nC) {
    PlaceholderCall("CMapBase::OnSM_383(%d,%d,%d)", nA, nB, nC);
}

void CMapBase::OnSM_395(int nA, int nB, uint8_t byC) {
    PlaceholderCall("CMapBase::OnSM_395(%d,%d,%u)", nA, nB, byC);
}

void CMapBase::OnSM_396(int nA, int nB, uint8_t byC) {
    PlaceholderCall("CMapBase::OnSM_396(%d,%d,%u)", nA, nB, byC);
}

void CMapBase::OnSM_397(int nA, int nB, int nC, uint8_t byD) {
    PlaceholderCall("CMapBase::OnSM_397(%d,%d,%d,%u)", nA, nB, nC, byD);
}

void CMapBase::OnSM_447(const uint8_t* pMsg) {
    PlaceholderCall("CMapBase::OnSM_447(@%u)", pMsg[0]);
}

plat::Matrix4 CMapBase::GetNpcMatrix(int /*nKind*/, int /*nUnique*/) {
    // TODO: the NPC table; until then no NPC is present.
    return plat::Matrix4::Identity();
}

plat::Vec3 CMapBase::GetNpcBoundsMax(int /*nKind*/, int /*nUnique*/) {
    // TODO: the NPC table; until then no NPC is present.
    return {0.0f, 0.0f, 0.0f};
}

// TODO: the NPC table of a map load.
void CMapBase::DeleteAllNpcs() {
    PlaceholderCall("CMapBase::DeleteAllNpcs()");
}

void CMapBase::ClearNpcTable() {
    PlaceholderCall("CMapBase::ClearNpcTable()");
}

int CMapBase::SpawnLocalNpc(int nKind, int nUnique, int nCell, uint8_t byLook, const uint8_t* /*pBlock*/,
                            int nValue) {
    // TODO: the NPC's model, motion and record block; until then a horse record.
    PlaceholderCall("CMapBase::SpawnLocalNpc(%d,%d,%d,%u,%d)", nKind, nUnique, nCell, byLook, nValue);
    return CreateHorse(nKind, nUnique, nCell, 0);
}

void CMapBase::DeleteAllNpcsAndHorse() {
    // TODO: the own horse's removal beside the NPCs.
    PlaceholderCall("CMapBase::DeleteAllNpcsAndHorse()");
    DeleteAllNpcs();
}
