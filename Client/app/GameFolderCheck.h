#pragma once

#include <string>

// Whether the game folder can be read and holds "main.cvf" as a pack archive
// whose root folder can be read. When not, strProblem says what is wrong in
// the words shown to the player (code page 949), naming the file and the
// folder, and what to do about it.
bool CheckGameFolder(const char* pszGameDir, std::string& strProblem);
