#pragma once

#include <string>
#include <utility>
#include <vector>

// The skill table "Interface\\Skill\\Skill.dat", the icon sheets of the skill
// families (each cell shows its skill code) and the two delay animation
// strips.
std::vector<std::pair<std::string, std::string>> SampleSkillMembers();
