// Logout, world reset and world entry.
#include "app/ClientApp.h"

void CClientApp::CheckLogoutDeadline() {
    // TODO: the normal logout's deadline (state 1 past its 7000 ms closes the window).
}

void CClientApp::DrawLogoutCountdown() {
    // TODO: the countdown texts of the normal logout.
}

void CClientApp::EnterWorld() {
    // TODO: the chosen character's record into the own character's state,
    // its skills and quests, and the map loader thread; until then only the
    // mode change that the map loader's step 20 continues from.
    m_nGameMode = kModeMapLoading;
}
