#pragma once

#include <cstdint>

// The account id and password the client logs in with: from the launcher's
// command line, or from the updater through shared memory. Never logged.
struct LoginInfo {
    char szUserId[33];
    char szPassword[33];
};
static_assert(sizeof(LoginInfo) == 66);

extern LoginInfo g_LoginInfo;
