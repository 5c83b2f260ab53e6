#include "world/Map.h"

#include "app/Placeholder.h"

// TODO: every operation below is a placeholder until the world map is built.

void CMap::Render() {}

void CMap::RenderSelectScene() {}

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
