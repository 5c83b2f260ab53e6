#pragma once

#include <string>
#include <utility>
#include <vector>

// The control help "Interface\\ItfExplan.dat", the new-player guide's
// picture "Etc\\Guide\\0000.tex" and its notes files
// "Etc\\guide\\ninfo_NNNN.dat".
std::vector<std::pair<std::string, std::string>> SampleGuideMembers();
