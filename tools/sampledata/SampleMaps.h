#pragma once

#include <string>
#include <utility>
#include <vector>

// The world maps: "map\\1.cdm" (outdoor, 32 blocks) and "map\\2.cdm" (indoor,
// 16 blocks) with their far-terrain and minimap pictures, the terrain tiles
// with their partners and the tile blend picture "map\\alpha.tga".
constexpr int kSampleTileCount = 14;
std::vector<std::pair<std::string, std::string>> SampleMapMembers();

// The bytes of sample map 1 and 2.
std::string SampleMapFile(int nMap);
