#pragma once

#include <cstdint>

class CCharacter;

// Services of the player manager (g_Pc) that the connection object and the
// dispatcher call, reached through g_Pc (CPcManager derives from it).
// TODO: each one is a placeholder that reports its call (app/Placeholder.h)
// until the player manager's handlers are built into CPcManager.
class CPcManagerServices {
public:
    void OnSM_281(int nId, int nItemCode, int nSerial);
    void OnSM_283(const uint8_t* pMsg);
    void OnSM_285(int nItemCode, int nSerial);
    void OnSM_312(int nId);
    void OnSM_321(int nA, int nB);
    void OnSM_335(const uint8_t* pMsg);
    void PlaySkillAction(int nKind, int nSkill, int nA, int nB, int nC, int nFlag);
    void OnSM_357(const uint8_t* pMsg);
    void OnSM_377(uint8_t byA, int nB, int nC, int nD, int nE, int nF);
    void OnSM_404(int nItemCode, int nSerial);
    void OnSM_406(const uint8_t* pMsg);
    void OnSM_410(int nA, uint8_t byB, uint8_t byC);
    void OnSM_417(uint8_t byA, uint8_t byB);
    void OnSM_418(uint8_t byA);
    void OnSM_422(int nA, int nB, int nC, int nD);
    void OnSM_423(int nA, int nB, int nC);
    void OnSM_424(int nA, int nB, int nC, uint8_t byD, uint8_t byE, int nF);
    void CheckItemSerials();
    // "PCLOG.txt": the player-table dump.
    void WritePcLog();
    void SetMyModelScaleOnce();
    void RenameHorseOfPc(int nId, const char* pszName);
};
