#pragma once

// The game mode of the application: 1 world loaded, 2 in the world, 3 login
// screen, 4 loading after the character choice, 5 character select, 6 map
// loading, 7 start-up loading.
// TODO: read and write g_App.m_nGameMode once the application object exists;
// until then the mode is kept here (0 = none yet).
int GetGameMode();
void SetGameMode(int nMode);
