#pragma once

#include <string>
#include <utility>
#include <vector>

// The character resources the player manager reads at start-up: the
// character tables, five small player models ("chr\\%04d.fnx_chr" with their
// part item models, meshes, animations and textures), a few weapons, and four
// non-player models with their files in "Npc\\". Every number a table or
// model file names points at a file of the sample; everything else stays
// absent.
std::vector<std::pair<std::string, std::string>> SampleCharacterMembers();
