#pragma once

#include <cstdint>

// Asked by the window procedure on a close request: true when the window
// may close now; in the world it first logs out with the server.
bool RequestNormalLogout();

// The normal logout on a close request: 0 none, 1 requested and waiting,
// 2 finished (the window may close).
// TODO: RequestNormalLogout and its deadline.
extern uint8_t g_LogoutState;
