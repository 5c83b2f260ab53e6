#pragma once

#include <string>
#include <utility>
#include <vector>

// The environment pictures: the water textures "env\\water0000.tga" to
// "env\\water0002.tga" and the skies "Env\\sky0000.tga" (day clouds),
// "Env\\sky1000.tga" (dusk) and "Env\\sky2000.tga" (night).
constexpr int kSampleWaterTextureCount = 3;
std::vector<std::pair<std::string, std::string>> SampleEnvironmentMembers();

// The plants: grass pictures "Env\\grs0000.tga" to "Env\\grs0018.tga" (blades
// on the key colour 0x254014) and the definitions "Env\\0.fng" to
// "Env\\23.fng" (heights 6 to 20 on the first six pictures).
constexpr int kSampleGrassTextureCount = 19;
constexpr int kSamplePlantCount = 24;
std::vector<std::pair<std::string, std::string>> SamplePlantMembers();
