#pragma once

#include <cstdint>

class CCharacter;

// Services of the player manager (g_Pc) that the connection object and the
// dispatcher call, reached through g_Pc (CPcManager derives from it).
class CPcManagerServices {
public:
    // The own character takes its model's scale at the first warp of the
    // process; later warps keep it.
    void SetMyModelScaleOnce();
    void RenameHorseOfPc(int nId, const char* pszName);

    uint8_t m_bMyScaleSet = 0;
};
