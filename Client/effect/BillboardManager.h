#pragma once

class CCharacter;

// The running billboard effects.
// TODO: the billboards; until then there are none.
class CBillboardManager {
public:
    // Removes every billboard (a map load).
    void RemoveAllBillboards();
    // Billboard nKind on a character.
    void AddBillboard(int nKind, const CCharacter* pChr, float fValue);
};

extern CBillboardManager g_BillboardManager;
