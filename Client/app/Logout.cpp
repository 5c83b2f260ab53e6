#include "app/Logout.h"

// TODO: in the world the normal logout (the server's answer or a deadline of
// seven seconds) holds the close back; there is no world yet, so the window
// may always close.
bool RequestNormalLogout() {
    return true;
}
