#pragma once

#include <string>
#include <utility>
#include <vector>

// The environment pictures: the water textures "env\\water0000.tga" to
// "env\\water0002.tga" and the skies "Env\\sky0000.tga" (day clouds),
// "Env\\sky1000.tga" (dusk) and "Env\\sky2000.tga" (night).
constexpr int kSampleWaterTextureCount = 3;
std::vector<std::pair<std::string, std::string>> SampleEnvironmentMembers();
