#include "world/Map.h"

#include "app/Placeholder.h"

CMap::CMap() {
    m_Light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Light.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Light.direction[0] = 0.0f;
    m_Light.direction[1] = -1.0f;
    m_Light.direction[2] = 0.0f;
    ClearSelectSceneFlags();
}

void CMap::ClearSelectSceneFlags() {
    m_bSelectWindowOpened = 0;
    m_bSelectionSent = 0;
}

// TODO: every operation below is a placeholder until the world map is built.

void CMap::Render() {}

void CMap::UpdateOccupancyOverlay(int /*nCellX*/, int /*nCellY*/) {}

// TODO: placeholders until the subsystem is built; each reports its call with
// its arguments (a message or field by its first byte).

void CMap::AddDroppedItem(int nA, int nB, uint8_t byC, int nD, int nE) {
    PlaceholderCall("CMap::AddDroppedItem(%d,%d,%u,%d,%d)", nA, nB, byC, nD, nE);
}

void CMap::RemoveDroppedItem(int nA, int nB, int nC) {
    PlaceholderCall("CMap::RemoveDroppedItem(%d,%d,%d)", nA, nB, nC);
}

void CMap::TakeDroppedItem(int nA, int nB, int nFlag) {
    PlaceholderCall("CMap::TakeDroppedItem(%d,%d,%d)", nA, nB, nFlag);
}

float CMap::GetTerrainHeight(int /*nCellX*/, int /*nCellZ*/) {
    // TODO: the terrain; until then the ground is flat at 0.
    return 0.0f;
}

// TODO: the map loading; until then each step reports itself and a loaded
// map is only its number.

void CMap::ResetLight(int nKind) {
    PlaceholderCall("CMap::ResetLight(%d)", nKind);
}

void CMap::InitDeviceObjects() {
    PlaceholderCall("CMap::InitDeviceObjects()");
}

void CMap::FreeMap() {
    PlaceholderCall("CMap::FreeMap()");
    m_bLoaded = 0;
}

void CMap::LoadMap(int nMapId) {
    PlaceholderCall("CMap::LoadMap(%d)", nMapId);
    m_nLoadedMap = nMapId;
    m_bLoaded = 1;
}

void CMap::ClearOccupancyKeepBlocked() {
    PlaceholderCall("CMap::ClearOccupancyKeepBlocked()");
}

void CMap::ResetDroppedItems() {
    PlaceholderCall("CMap::ResetDroppedItems()");
}

void CMap::UpdateVisibleArea(int nCellX, int nCellY) {
    PlaceholderCall("CMap::UpdateVisibleArea(%d,%d)", nCellX, nCellY);
}

void CMap::ClearSetupValues() {}
