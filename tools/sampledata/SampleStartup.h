#pragma once

#include <string>
#include <utility>
#include <vector>

// What the game initialisation and the start-up loader read: the logos, the
// software cursor sheet and the small start-up tables.
std::vector<std::pair<std::string, std::string>> SampleStartupMembers();
