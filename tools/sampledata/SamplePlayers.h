#pragma once

#include <string>
#include <utility>
#include <vector>

// The 61 shared character textures as small generated pictures (32-bit TGA),
// with their pack paths.
std::vector<std::pair<std::string, std::string>> SampleCharacterTextures();
