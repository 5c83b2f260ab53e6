#pragma once

#include <cstdint>

// The normal logout on a close request: 0 none, 1 requested and waiting,
// 2 finished (the window may close).
// TODO: RequestNormalLogout and its deadline.
extern uint8_t g_LogoutState;
