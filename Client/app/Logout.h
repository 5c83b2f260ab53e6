#pragma once

// Asked by the window procedure on a close request: true when the window
// may close now; in the world it first logs out with the server.
bool RequestNormalLogout();
