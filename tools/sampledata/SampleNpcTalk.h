#pragma once

#include <string>
#include <utility>
#include <vector>

// The NPC conversation's talk pages ("Npc\\npctalk.dat"), its frame picture
// and the seventeen portrait sheets ("interface\\tex\\...").
std::vector<std::pair<std::string, std::string>> SampleNpcTalkMembers();
