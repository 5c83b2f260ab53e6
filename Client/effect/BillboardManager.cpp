#include "effect/BillboardManager.h"

#include "EngineLibs/OBJ/Character.h"
#include "app/Placeholder.h"

void CBillboardManager::RemoveAllBillboards() {
    // TODO: the billboards.
    PlaceholderCall("CBillboardManager::RemoveAllBillboards()");
}

void CBillboardManager::AddBillboard(int nKind, const CCharacter* pChr, float fValue) {
    // TODO: the billboard on the character.
    PlaceholderCall("CBillboardManager::AddBillboard(%d,%d,%.1f)", nKind,
                    pChr != nullptr ? pChr->m_nTableIndex : -1, fValue);
}
