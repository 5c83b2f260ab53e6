#pragma once

#include <string>
#include <vector>

// Calls into subsystems that are not built yet go to small placeholders.
// Each placeholder reports itself here: its name is logged to the debug
// console the first time ("\n TODO : <name>"), and the call with its
// arguments is kept (the latest 512) so that tests can see what the built
// code asked of the missing parts. Any thread may call it.
void PlaceholderCall(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// The kept calls, oldest first, and forgets them.
std::vector<std::string> TakePlaceholderCalls();
