#pragma once

#include <string>
#include <utility>
#include <vector>

// What is drawn over characters' heads: the 16 speech-balloon and shop-sign
// frames, the selection ring's gauge rows and the PK mark.
std::vector<std::pair<std::string, std::string>> SampleOverheadMembers();
