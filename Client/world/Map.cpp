#include "world/Map.h"

// TODO: every operation below is a placeholder until the world map is built.

void CMap::Render() {}

void CMap::RenderSelectScene() {}

void CMap::UpdateOccupancyOverlay(int /*nCellX*/, int /*nCellY*/) {}
