#include "world/MapBase.h"

#include "app/Placeholder.h"

void CMapBase::RemoveFinishedNpcs() {
    // TODO: the NPC table.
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

// TODO: the placed objects, map effects and NPC table of a map load.
void CMapBase::ClearObjects() {
    PlaceholderCall("CMapBase::ClearObjects()");
}

void CMapBase::ClearMapEffects() {
    PlaceholderCall("CMapBase::ClearMapEffects()");
}

void CMapBase::DeleteAllNpcs() {
    PlaceholderCall("CMapBase::DeleteAllNpcs()");
}

void CMapBase::ClearNpcTable() {
    PlaceholderCall("CMapBase::ClearNpcTable()");
}
