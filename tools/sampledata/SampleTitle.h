#pragma once

#include <string>
#include <utility>
#include <vector>

// The login scenes' pictures ("Etc\\Wide.tex", the logo, its four frames and
// the background) and their recorded camera paths ("AutoCamera_%d.dat").
std::vector<std::pair<std::string, std::string>> SampleTitleMembers();
