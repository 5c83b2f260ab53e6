#pragma once
// The texts of the sample's help over the darkened screen (window 15, H or
// the bar's HELP): the keys beside what they do, then the windows; UTF-8,
// drawn into the window's picture.
#include <string>
#include <utility>
#include <vector>

// Key and what it does; an empty pair leaves a line free.
const std::vector<std::pair<std::string, std::string>>& SampleHelpKeys();
// The lines of the windows' panel.
const std::vector<std::string>& SampleHelpWindowLines();
// The panels' titles: keys, windows.
const char* SampleHelpKeysTitle();
const char* SampleHelpWindowsTitle();
