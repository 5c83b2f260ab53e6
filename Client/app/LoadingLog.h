#pragma once

#include <cstdio>

// "loading_log.txt" in the game folder: one line, the name of the current
// loading step, rewritten by each step. A file that cannot be written
// leaves no log; loading goes on. Any thread.
void WriteLoadingLog(const char* pszText);

// The handle of the last write; null between writes (each write opens,
// writes, flushes and closes the file).
extern std::FILE* g_fpLoadingLog;
