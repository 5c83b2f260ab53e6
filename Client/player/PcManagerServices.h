#pragma once

#include <cstdint>

class CCharacter;

// Services of the player manager (g_Pc) that the connection object and the
// dispatcher call, reached through g_Pc (CPcManager derives from it).
// TODO: each one is a placeholder that reports its call (app/Placeholder.h)
// until the player manager's handlers are built into CPcManager.
class CPcManagerServices {
public:
    void SetMyModelScaleOnce();
    void RenameHorseOfPc(int nId, const char* pszName);
};
