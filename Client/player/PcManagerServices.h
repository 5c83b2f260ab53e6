#pragma once

#include <cstdint>

class CCharacter;

// Services of the player manager (g_Pc) that the connection object and the
// dispatcher call, reached through g_Pc (CPcManager derives from it).
// TODO: each one is a placeholder that reports its call (app/Placeholder.h)
// until the player manager's handlers are built into CPcManager.
class CPcManagerServices {
public:
    void OnSM_312(int nId);
    void OnSM_321(int nA, int nB);
    void OnSM_335(const uint8_t* pMsg);
    void OnSM_357(const uint8_t* pMsg);
    void OnSM_410(int nA, uint8_t byB, uint8_t byC);
    void OnSM_417(uint8_t byA, uint8_t byB);
    void SetMyModelScaleOnce();
    void RenameHorseOfPc(int nId, const char* pszName);
};
