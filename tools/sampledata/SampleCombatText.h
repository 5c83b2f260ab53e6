#pragma once

#include <string>
#include <utility>
#include <vector>

// The combat text's pictures ("interface\\tex\\...": number sheets, hit and
// miss marks, the critical banner) and the skill-name strips of every race
// ("Interface\\Skill\\...").
std::vector<std::pair<std::string, std::string>> SampleCombatTextMembers();
