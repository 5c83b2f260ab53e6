#pragma once

#include <string>
#include <utility>
#include <vector>

// The item tables of the sample: the item table "interface\item\Item_Index.dat"
// (the items the sample characters carry and the shops sell), the NPC shops'
// stock "interface\item\RMW.dat" and the level table "nb.dat".
std::vector<std::pair<std::string, std::string>> SampleItemMembers();
