// Where a uniting character's partner stands and how the companion follows it.
#include "EngineLibs/OBJ/Character.h"
#include "app/GameRules.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>

namespace {

// Who a character's partner is: an NPC slot (before uniting, with a link),
// else the player id to look up; absent for a link outside 0..255.
struct UnitePartnerRef {
    bool bAbsent = false;
    int nNpcSlot = -1;
    int nPlayerId = -1;
};

UnitePartnerRef FindUnitePartner(const CCharacter& c) {
    UnitePartnerRef ref;
    ref.nPlayerId = c.m_LinkInfo.uniteUniq;
    if (c.GetUniteKind() == 0 || c.m_LinkInfo.unite == 1)
        return ref;
    const int slot = c.m_LinkInfo.lkIdx;
    ref.nPlayerId = -1; // no link: the player lookup is asked with -1
    // Slot -1 matches neither branch, so the callers go on to ask the player manager for id -1.
    // Any other slot out of range, such as -2, is marked absent and both callers return 0 without
    // a lookup.
    if (slot >= 0 && slot < CMapBase::kNpcSlots)
        ref.nNpcSlot = slot;
    else if (slot != -1)
        ref.bAbsent = true;
    return ref;
}

} // namespace

int GetUnitePartnerCell(const CCharacter* pChr) {
    if (pChr == nullptr)
        return 0;
    const UnitePartnerRef ref = FindUnitePartner(*pChr);
    if (ref.bAbsent)
        return 0;
    int cell;
    if (ref.nNpcSlot >= 0) {
        const NpcInfo& info = g_Map.m_NpcInfo[ref.nNpcSlot];
        cell = g_Map.GetNpcCell(info.idx, info.uniq);
    } else {
        cell = g_Pc.GetPcCell(ref.nPlayerId);
    }
    // A negative cell is turned into 0, so the result does not tell a failed lookup from cell 0.
    return cell < 0 ? 0 : cell;
}

int GetUnitePartnerDirection(const CCharacter* pChr) {
    if (pChr == nullptr)
        return 0;
    const UnitePartnerRef ref = FindUnitePartner(*pChr);
    if (ref.bAbsent)
        return 0;
    if (ref.nNpcSlot >= 0) {
        const NpcInfo& info = g_Map.m_NpcInfo[ref.nNpcSlot];
        return g_Map.GetNpcFacingInt(info.idx, info.uniq);
    }
    const float dir = g_Pc.GetPcDirection(ref.nPlayerId);
    // Casting a NaN, an infinity or a float beyond the int range is undefined, hence the test
    // before the cast. The cast cuts toward zero: 89.9 gives 89.
    return std::isfinite(dir) && std::fabs(dir) < 1.0e6f ? static_cast<int>(dir) : 0;
}

void SyncUnitePartner(CCharacter* pChr) {
    if (pChr == nullptr || !pChr->m_bPC)
        return;
    CCharacter& c = *pChr;
    const int kind = c.GetUniteKind();
    // Kind 101 goes on only when unite is 1, so it never reaches the link branch below.
    if (kind == 0 || (kind == 101 && c.m_LinkInfo.unite != 1))
        return;
    // Codes other than 257 (walk) and 294 (attack) leave the unite state as it was.
    const auto follow = [&c](int nCode) {
        if (nCode == 257)
            c.SetUniteState(1);
        else if (nCode == 294)
            c.SetUniteState(2);
    };
    if (c.m_LinkInfo.unite == 1) {
        const int id = c.m_LinkInfo.uniteUniq;
        if (id == -1)
            return;
        // The player's own character is taken from m_MyCharacter rather than looked up by id.
        const CCharacter* partner =
            id == g_Pc.GetMyUniqueId() ? &g_Pc.m_MyCharacter : g_Pc.GetPcCharacter(id);
        if (partner == nullptr)
            return;
        follow(partner->m_Action.code);
        plat::Matrix4 m = c.m_matWorld;
        c.UpdateUniteEffect(m);
        c.SetWorldMatrix(m, 0);
    } else if (c.m_LinkInfo.link == 1) {
        // While only linked, the character's own action drives the state, and its world matrix is
        // not touched here.
        follow(c.m_Action.code);
    }
}
