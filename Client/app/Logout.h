#pragma once

#include <cstdint>

// Asked by the window procedure on a close request: true when the window
// may close now. In the world with a connection the first request sends
// CM_NORMAL_LOGOUT and holds the close back until the server's answer or
// the deadline (g_dwLogoutDeadline, 7000 ms later) sets state 2.
bool RequestNormalLogout();

// The normal logout on a close request: 0 none, 1 requested and waiting,
// 2 finished (the window may close). Never reset within a run.
extern uint8_t g_LogoutState;
// Frame-clock time after which a waiting logout closes the window.
extern uint32_t g_dwLogoutDeadline;
