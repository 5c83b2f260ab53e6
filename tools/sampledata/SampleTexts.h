#pragma once

#include <string>
#include <utility>
#include <vector>

// The interface's text tables (system and server messages, interface
// strings, job names, listed items, name filter strings, quest list) and the
// notice panel's frame picture, with their pack paths.
std::vector<std::pair<std::string, std::string>> SampleTextTables();

// The quests of the quest list: "Etc\\Quest\\%d.qst" and ".qtx".
std::vector<std::pair<std::string, std::string>> SampleQuestMembers();
