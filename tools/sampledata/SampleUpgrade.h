#pragma once

#include <string>
#include <utility>
#include <vector>

// The upgrade table "interface\item\upgrade.dat" (material grades 0..12 on
// their lines, then recipes of classes 0, 1 and 2) and the charm table
// "interface\item\charm_make.dat" (the eight charm products and a few more).
std::vector<std::pair<std::string, std::string>> SampleUpgradeMembers();
