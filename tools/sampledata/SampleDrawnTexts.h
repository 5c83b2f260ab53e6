#pragma once
// Texts the sample draws into its window pictures, UTF-8: the help over the
// darkened screen (window 15, H or the bar's HELP), the keys beside what they
// do, then the windows; the own character's modes (window 22).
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
// The labels of window 22's controls 0..4: modes 3, 10, 12, 11 and 16.
const std::vector<std::string>& SampleOwnModeLabels();
