/*
 * Decides whether a character may be drawn, with separate rules for players and NPCs chosen by
 * m_bPC. Both read the tables of g_Pc by index and check the range first, so a bad index means not
 * shown.
 */
#include "app/CharacterShown.h"

#include "EngineLibs/OBJ/Character.h"
#include "player/PcManager.h"
#include "world/Map.h"

namespace {

// Set up and passing the view test.
bool IsSetUpInView(const CCharacter& c) {
    return c.m_bActive != 0 && c.m_bInView != 0;
}

bool IsPlayerShown(const CCharacter& c) {
    const int index = c.m_nTableIndex;
    if (index == CCharacter::kOwnIndex)
        return g_Pc.m_MyEntry.byState != 1;
    if (index < 0 || index >= CPcManager::kMaxPcs)
        return false;
    // The current target needs only to be set up: neither the view test nor its state hides it.
    if (g_Pc.m_bTargetIsPc == 1 && g_Pc.m_nTargetIndex == index)
        return c.m_bActive != 0;
    return IsSetUpInView(c) && g_Pc.m_PcTable[index].byState != 1;
}

bool IsNpcShown(const CCharacter& c) {
    const int slot = c.m_nTableIndex;
    if (slot < 0 || slot >= CMapBase::kNpcSlots)
        return false;
    const uint8_t byKind = c.GetMode();
    const int rider = c.m_LinkInfo.lkIdx;
    const CCharacter* pRider = nullptr;
    if (rider == CCharacter::kOwnIndex)
        pRider = &g_Pc.m_MyCharacter;
    else if (rider >= 0 && rider < CPcManager::kMaxPcs && g_Pc.m_PcCharacter[rider].m_bActive != 0)
        pRider = &g_Pc.m_PcCharacter[rider];
    // The link must hold from both sides; a rider now linked to another slot no longer affects
    // this NPC.
    if (pRider == nullptr || pRider->m_LinkInfo.lkIdx != slot)
        return byKind != 1;
    const uint8_t riding = pRider->m_LinkInfo.link;
    if (riding == 0)
        return byKind != 1;
    if (riding > 1)
        return false;
    if (pRider->GetUniteKind() != 0 && pRider->m_LinkInfo.unite == 1)
        return false;
    // The player's own linked NPC skips the view test; another player's also hides with its
    // rider's state.
    if (rider == CCharacter::kOwnIndex)
        return byKind != 1;
    return g_Pc.m_PcTable[rider].byState != 1 && IsSetUpInView(c);
}

} // namespace

bool IsCharacterShown(const CCharacter* pChr) {
    if (pChr == nullptr)
        return false;
    return pChr->m_bPC ? IsPlayerShown(*pChr) : IsNpcShown(*pChr);
}
