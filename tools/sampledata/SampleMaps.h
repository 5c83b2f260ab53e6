#pragma once

#include "SamplePicture.h"

#include <string>
#include <utility>
#include <vector>

// The world maps: "map\\1.cdm" (outdoor, 32 blocks), "map\\2.cdm" (indoor,
// 16 blocks) and "map\\3.cdm" (hills, 128 blocks) with their far-terrain and minimap pictures, the terrain
// tiles with their partners, the tile blend picture "map\\alpha.tga" and the minimap's arrows, mask and
// area-view border.
constexpr int kSampleTileCount = 14;
std::vector<std::pair<std::string, std::string>> SampleMapMembers();

// The bytes of sample map 1, 2 or 3.
std::string SampleMapFile(int nMap);

// The minimap picture of a sample map: one pixel a cell, rows from the map's
// far edge, water, walls and gates in their colours, the ground by height.
SamplePicture SampleMapPicture(int nMap);
