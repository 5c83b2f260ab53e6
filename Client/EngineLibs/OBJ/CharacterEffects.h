#pragma once

// Inside the area where the horses stand on the map (bounds inclusive).
bool IsInHorseArea(int nCellX, int nCellZ, int nMapId);
