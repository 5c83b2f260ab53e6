#pragma once

#include <string>
#include <utility>
#include <vector>

// The effect data the effect manager loads at start-up: "effect\\effect.ini",
// particle definitions for every particle type the game names, billboard
// kinds over all ten mesh types, animated texture sets, effect sets up to
// number 456, the NPC effect table, effect meshes, textures and effect-object
// models, and the pictures they show.
std::vector<std::pair<std::string, std::string>> SampleEffectMembers();
