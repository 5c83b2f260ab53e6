// The zone server's NPC fight messages: deaths, attacks, timed hits, the
// statuses that NPCs put on players and the acts of the players' creatures.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "net/MsgHeader.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"
#include "world/NpcFightTimes.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns fight messages into character actions, effects and floating numbers. The handlers resolve
// kinds and unique ids to an NPC slot or a FightPlayer, where kind -1 stands for a player, and
// stop or ask the server when someone they need is unknown. For attacks and timed hits they work
// out a show time from the attacker's motion or the action code, and pass it on so that numbers
// and effects appear with the blow. OnSM_358 stores that time in the target's hitDelay, and
// OnSM_298 adds it to the frame time, so a death waits for its hit.
constexpr int kFightNpcMissing = CMapBase::kNpcSlots;
constexpr int kFightAttackAction = 294;
constexpr int kFightDeathAction = 298;
constexpr int kCreatureAction = 447;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kNoNumbersKind = 3;
// On this map every number shows, whatever the players' settings.
constexpr int kArenaMap = 98;

// Never below 1, because the result is used as a divisor when a cell is split into x and z.
int FightMapWidth() {
    return g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
}

// Copied rather than cast, so the offset need not be aligned. The message must hold at least
// nOffset + 4 bytes.
int32_t FightMsgInt(const uint8_t* pMsg, int nOffset) {
    int32_t v;
    std::memcpy(&v, pMsg + nOffset, sizeof(v));
    return v;
}

// Row 3 of the matrix holds the position.
plat::Vec3 Translation(const plat::Matrix4& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

CCombatText& Numbers() {
    return g_InterfaceManager.m_CombatText;
}

void AddEffectAt(float fDelay, int nSet, int nKind, float fLife, int nTargetUnique, int nTargetIndex,
                 const plat::Vec3& vPos) {
    g_EffectManager.AddEffect(fDelay, nSet, nKind, fLife, nTargetUnique, nTargetIndex, vPos.x, vPos.y,
                              vPos.z);
}

void AddHitMark(int nValue, int nKind, int nUnique, float fDelay, uint8_t byCritical) {
    Numbers().AddHitMark(nValue, nKind, nUnique, fDelay, byCritical);
}

void AddHitMarkOnPlayer(int nValue, int nId, float fDelay, uint8_t byCritical) {
    Numbers().AddHitMarkOnPlayer(nValue, nId, fDelay, byCritical);
}

// A player of a fight: the own character or an entry of the player table.
struct FightPlayer {
    // Both pointers refer to data held by g_Pc and are not owned here. They stay null until
    // PlayerAtIndex succeeds, and OnSM_358 reads a null entry as "this side is an NPC".
    CCharacter* chr = nullptr;
    PcTableEntry* entry = nullptr;
    bool own = false;
};

// Table index 0..255, or 256 for the own character.
bool PlayerAtIndex(int nIndex, FightPlayer& out) {
    if (nIndex == CPcManager::kOwnIndex) {
        out = {&g_Pc.m_MyCharacter, &g_Pc.m_MyEntry, true};
        return true;
    }
    // On failure out is left as it was.
    if (nIndex < 0 || nIndex >= CPcManager::kMaxPcs)
        return false;
    out = {&g_Pc.m_PcCharacter[nIndex], &g_Pc.m_PcTable[nIndex], false};
    return true;
}

// The own id is tested first and does not go through the table search.
bool FindPlayer(int nId, FightPlayer& out) {
    if (nId == g_Pc.m_MyEntry.nUnique)
        return PlayerAtIndex(CPcManager::kOwnIndex, out);
    if (nId == -1)
        return false;
    const int index = g_Pc.FindPcIndex(nId);
    // The limit test must come before PlayerAtIndex: a search result of 256 is also kOwnIndex and
    // would be taken for the own character.
    return index < CPcManager::kMaxPcs && PlayerAtIndex(index, out);
}

// The slot of a present NPC; a free slot (kind -1) never counts.
int FindFighter(const CMapBase& map, int nKind, int nUnique) {
    return nKind < 0 ? kFightNpcMissing : map.FindNpc(nKind, nUnique);
}

bool IsArenaMap() {
    return g_Map.m_nLoadedMap == kArenaMap;
}

// The colour of the own character's numbers over an NPC.
uint32_t OwnHitColour(int nActionCode) {
    switch (nActionCode) {
    case 553:
        return 0x00FF00;
    case 554:
        return 0x0000FF;
    default:
        return kWhite;
    }
}

} // namespace

float NpcAttackShowTime(int nAttackerKind, float fMotionTime) {
    const bool slow = (nAttackerKind >= 41 && nAttackerKind <= 45) || nAttackerKind == 197;
    return slow ? fMotionTime + 0.7f : fMotionTime;
}

float TimedHitShowTime(int nActionCode, float fBase) {
    switch (nActionCode) {
    case 51:
    case 102:
        return fBase + 0.4f;
    case 66:
        return fBase + 800.0f;
    case 100:
        return fBase + 500.0f;
    case 103:
        return fBase + 0.25f;
    case 151:
        return fBase + 0.45f;
    case 314:
        return fBase + 600.0f;
    case 200:
    case 201:
    case 202:
    case 203: {
        // Codes 200 to 203 pick the creature by position, so 201 means kind 173. The time is then
        // that of the creature's motion 19 instead of the attacker's; if the creature is not in
        // the table, the base time stays.
        static constexpr int kSummonKinds[4] = {87, 173, 175, 212};
        const int slot = g_Map.FindNpc(kSummonKinds[nActionCode - 200], 256);
        return slot != kFightNpcMissing ? g_Map.m_NpcTable[slot].GetMotionTimeOf(19, 0) : fBase;
    }
    default:
        return fBase;
    }
}

// Sets the death action, removes the effect that follows the NPC, frees its cells and raises dust.
// An unknown NPC is ignored without asking the server.
void CMapBase::OnSM_298(int nKind, int nUnique, uint8_t /*byUnused*/) {
    const int slot = FindFighter(*this, nKind, nUnique);
    if (slot == kFightNpcMissing)
        return;
    NpcInfo& info = m_NpcInfo[slot];
    CharAction death = {};
    death.Clear();
    death.code = kFightDeathAction;
    // hitDelay is the show time OnSM_358 stored for a timed hit. At frame time 10000 with a delay
    // of 600 the death is set for 10600.
    death.time = static_cast<float>(g_dwFrameTime) + info.hitDelay;
    death.firstPhase = 0;
    m_NpcTable[slot].SetActionEvent(death);

    // A set of -1 in the row means that no effect follows this kind.
    if (const NpcEffectRow* row = g_EffectManager.GetNpcEffect(nKind);
        row != nullptr && row->nSetFollow != -1)
        g_EffectManager.RemoveEffect(row->nSetFollow, 0, nUnique, nKind);
    // These bodies keep their cells.
    if ((nKind >= 330 && nKind <= 333) || nKind == 355 || (nKind >= 497 && nKind <= 504))
        return;
    // Mark 0 frees the cells around info.cell. The kinds that returned above keep their marks and
    // raise no dust either.
    g_Map.MarkActorCells(0, slot, info.cell, 0);
    // Kind 3 frees its cells but raises no dust.
    if (nKind == 3)
        return;
    // The dust of the fall, at the NPC's feet and by its size.
    const bool small = nKind < Player_Manager::kNpcModelCount && g_Player_Manager.m_NpcAttr[nKind].size == 2;
    // Kinds beyond the attribute table are not looked up and get the larger scale.
    const float scale = small ? 2.0f : 6.0f;
    g_BillboardManager.AddBillboard(0.0f, 20, nUnique, nKind, -1);
    g_ParticleManager.AddParticleSys(26, nUnique, nKind, -1, 0.0f, 0.5f, scale, -1);
}

// The shorter death: it removes no effects, raises no dust and frees the cells whatever the kind.
void CMapBase::KillNpc(int nKind, int nUnique) {
    const int slot = FindFighter(*this, nKind, nUnique);
    if (slot == kFightNpcMissing)
        return;
    CharAction death = {};
    death.Clear();
    death.code = kFightDeathAction;
    // The delay is the own character's motion time, not the NPC's hitDelay, so the fall is timed
    // to the own swing.
    death.time = static_cast<float>(g_dwFrameTime) + g_Pc.m_MyCharacter.GetMotionTime();
    death.firstPhase = 0;
    m_NpcTable[slot].SetActionEvent(death);
    g_Map.MarkActorCells(0, slot, m_NpcInfo[slot].cell, 0);
}

// nTargetCell decides the kind of target: 0 means the player nTargetUnique, any other value the
// NPC at that cell. The attacker's swing is set first, then the effects and numbers are timed by
// it.
void CMapBase::OnSM_302(int nKind, int nUnique, int nSkill, int nDamage, int nTargetUnique, int nTargetCell) {
    const int slot = FindFighter(*this, nKind, nUnique);
    if (slot == kFightNpcMissing) {
        // Without the attacker nothing can be shown: the server is asked about it and this message
        // is dropped.
        g_Session.SendInfoRequest(InfoRequestFields{1, nUnique, nKind});
        return;
    }
    CCharacter& attacker = m_NpcTable[slot];
    const bool npcTarget = nTargetCell != 0;
    int targetKind = -1;
    int target = kFightNpcMissing;
    FightPlayer player;
    if (npcTarget) {
        // The message gives no target kind, so it is looked up from the cell. A negative kind
        // makes FindFighter report the target as missing.
        targetKind = GetNpcKindAtCell(nTargetCell);
        target = FindFighter(*this, targetKind, nTargetUnique);
        // An unknown target gets no swing; the results still show.
        if (target != kFightNpcMissing) {
            const int w = FightMapWidth();
            CharAction attack = {};
            attack.Clear();
            attack.code = kFightAttackAction;
            attack.target = m_NpcInfo[target].race;
            // For an NPC target this field carries the slot in the NPC table; for a player target
            // MakeTargetAction puts the player's index there.
            attack.kind = target;
            attack.uniq = nTargetUnique;
            // Cells are linear over the map width: with width 100, cell 305 is x 5, z 3.
            attack.cellX = nTargetCell % w;
            attack.cellZ = nTargetCell / w;
            attack.skill = nSkill;
            const plat::Vec3 pos = Translation(GetNpcMatrix(targetKind, nTargetUnique));
            attack.step[0] = pos.x;
            attack.step[1] = pos.y;
            attack.step[2] = pos.z;
            attacker.SetActionEvent(attack);
        }
    } else {
        // A player without a cell ends the message here, and no request is sent.
        if (g_Pc.GetPcCell(nTargetUnique) == -1)
            return;
        CharAction attack = {};
        g_Pc.MakeTargetAction(attack, nTargetUnique);
        // Turns the index in attack.kind into the character and entry that the rest of the method
        // uses, so a failure has to return before the swing is set.
        if (attack.uniq == -1 || !PlayerAtIndex(attack.kind, player))
            return;
        attack.skill = nSkill;
        attacker.SetActionEvent(attack);
    }

    const float t = NpcAttackShowTime(nKind, attacker.GetMotionTime());
    // The numbers take the time in milliseconds, the effects in seconds.
    const float delay = t * 0.001f;
    g_EffectManager.PlaySkillEffect(nKind, nUnique, nSkill, nDamage, nTargetUnique);

    if (npcTarget) {
        if (nDamage >= 0) {
            g_Pc.m_MyEntry.nHitValue = t;
            // At the target, lifted by half the player height of its id.
            plat::Vec3 pos = {};
            if (target != kFightNpcMissing)
                pos = Translation(m_NpcTable[target].m_matWorld);
            pos.y += g_Pc.GetPcHeight(nTargetUnique) * 0.5f;
            AddEffectAt(delay, 53, 0, 0.4f, nTargetUnique, targetKind, pos);
            Numbers().AddDamage(nDamage, targetKind, nTargetUnique, t, 0, kWhite);
            Numbers().AddDamageOnPlayer(nDamage, nTargetUnique, t, 0);
        }
        // Runs for negative damage too, which is shown as a mark of 0 without the hit effect or a
        // damage number.
        AddHitMark(std::max(nDamage, 0), targetKind, nTargetUnique, t, 0);
        return;
    }

    // A character may have no state block; all three flags then count as off.
    const CharPcState* state = player.chr->m_pPcState.get();
    const bool first = state != nullptr && state->flags[5] != 0;
    const bool second = state != nullptr && state->flags[6] != 0;
    const bool third = state != nullptr && state->flags[10] != 0;
    // The own character, or one whose link names the own character as its partner.
    const bool mine = player.own || player.chr->m_LinkInfo.uniteUniq == g_Pc.m_MyEntry.nUnique;
    // A blow ends the item service: the state is sent to the server before the window closes.
    if (mine && g_InterfaceManager.IsWindowShown(45)) {
        g_Session.SendEndItemService(g_InterfaceManager.m_byItemServiceState);
        g_InterfaceManager.CloseWindow(45);
    }
    if (nDamage > 0)
        player.entry->nHitValue = t;
    // The first two flags come before the third, and the first wins over the second, giving set 58
    // rather than 175.
    if (first || second) {
        plat::Vec3 front;
        g_Pc.GetPointInFront(front, nTargetUnique, 4.0f, 0.0f);
        AddEffectAt(delay, first ? 58 : 175, 0, 2.0f, nTargetUnique, -1, front);
        // Raised only after the effect has taken its position, so the particles start higher than
        // the effect.
        front.y += g_Pc.GetPcHeight(nTargetUnique) * 0.6f;
        g_ParticleManager.AddParticleSys(58, front, -1, 0.0f, 100.0f);
    } else if (third && nDamage >= 0) {
        g_EffectManager.AddEffect(0.0f, 174, 0, 2.5f, nTargetUnique, -1);
        // The motion plays only when no action is running, so it does not cut one short.
        if (player.chr->m_Action.code == 0)
            player.chr->SetMotion(121);
    } else {
        int set = -1;
        // Reached with none of the flags set, or with only the third and negative damage. Modes
        // without a set of their own add nothing.
        switch (player.chr->GetMode()) {
        case 7:
            set = 65;
            break;
        case 12:
            set = 169;
            break;
        case 13:
            set = 170;
            break;
        default:
            break;
        }
        if (set != -1)
            g_EffectManager.AddEffect(delay, set, 0, 2.0f, nTargetUnique, -1);
    }

    // byCombatFlag hides another player's numbers, except on the arena map. The own character's
    // always show.
    const bool shown = player.own || IsArenaMap() || player.entry->byCombatFlag == 0;
    if (nDamage > 0) {
        AddEffectAt(delay, 53, 0, 0.4f, nTargetUnique, -1,
                    g_Pc.GetActorPointAtHeight(-1, nTargetUnique, 0.5f));
        if (shown)
            Numbers().AddDamageOnPlayer(nDamage, nTargetUnique, t, 0);
    }
    // The own character gets the mark from any attacker but kind 557; others follow the rule
    // above. Zero damage thus gives a mark of 0 but no damage number.
    const bool markShown = player.own ? nKind != 557 : shown;
    if (markShown)
        AddHitMarkOnPlayer(std::max(nDamage, 0), nTargetUnique, t, 0);
}

// Shows a hit whose time depends on the action code. An unknown player as attacker drops the
// message, while an unknown NPC attacker leaves the base time at 0 and the hit still shows.
void CMapBase::OnSM_358(int nAttackerKind, int nAttackerUnique, int nTargetKind, int nTargetUnique,
                        int nDamage, uint8_t /*byUnused*/, uint8_t byCritical, int nActionCode) {
    const bool ownAttacker = nAttackerKind == -1 && nAttackerUnique == g_Pc.m_MyEntry.nUnique;
    float base = 0.0f;
    FightPlayer attacker;
    if (nAttackerKind == -1) {
        if (!FindPlayer(nAttackerUnique, attacker))
            return;
        base = attacker.chr->GetMotionTime();
    } else {
        const int slot = FindFighter(*this, nAttackerKind, nAttackerUnique);
        if (slot != kFightNpcMissing)
            base = m_NpcTable[slot].GetMotionTime();
    }
    const float t = TimedHitShowTime(nActionCode, base);

    const bool playerTarget = nTargetKind == -1;
    FightPlayer target;
    if (playerTarget) {
        if (!FindPlayer(nTargetUnique, target)) {
            // An unknown target, player or NPC, is asked for and nothing is shown for this hit.
            g_Session.SendPlayerInfoRequest(nTargetUnique, -1);
            return;
        }
        if (!target.own)
            target.entry->nHitValue = t;
    } else {
        const int slot = FindFighter(*this, nTargetKind, nTargetUnique);
        if (slot == kFightNpcMissing) {
            g_Session.SendInfoRequest(InfoRequestFields{1, nTargetUnique, nTargetKind});
            return;
        }
        // Kept for OnSM_298, which delays the death by it. It is stored whatever the damage.
        m_NpcInfo[slot].hitDelay = t;
    }

    // Only damage above 0 with effects switched on draws a hit. A critical one uses set 52;
    // otherwise the remainder 0 or 1 plus 9 gives set 9 or 10.
    if (nDamage > 0 && g_App.m_Settings.byEffect != 0) {
        // The game's shared generator, not reseeded here.
        const int set = byCritical != 0 ? 52 : plat::CrtRand() % 2 + 9;
        g_EffectManager.AddEffect(t * 0.001f, set, 0, 0.4f, nTargetUnique, nTargetKind);
    }

    // Whose number-hiding byte counts: the target's for the own blows, the
    // attacker's otherwise (NPCs hide nothing).
    const FightPlayer& decider = ownAttacker ? target : attacker;
    // An NPC on the deciding side has a null entry, so nothing is hidden.
    const bool hidden = !IsArenaMap() && decider.entry != nullptr && decider.entry->byCombatFlag != 0;
    if (playerTarget) {
        if (hidden)
            return;
        // These codes show the damage number without the hit mark.
        switch (nActionCode) {
        case 101:
        case 157:
        case 172:
        case 501:
        case 502:
            break;
        default:
            // The mark shows a critical hit only for the own blows; the damage number below
            // carries the flag for everyone.
            AddHitMarkOnPlayer(nDamage, nTargetUnique, t, ownAttacker ? byCritical : 0);
            break;
        }
        Numbers().AddDamageOnPlayer(nDamage, nTargetUnique, t, byCritical);
        return;
    }
    // Only the numbers are skipped; the hit delay and the effect are already set.
    if (nTargetKind == kNoNumbersKind || nActionCode == 101)
        return;
    // The own blows on an NPC are shown without asking the hidden flag, and only they get a colour
    // by action code.
    if (ownAttacker) {
        AddHitMark(nDamage, nTargetKind, nTargetUnique, t, byCritical);
        Numbers().AddDamage(nDamage, nTargetKind, nTargetUnique, t, byCritical, OwnHitColour(nActionCode));
    } else if (!hidden) {
        AddHitMark(nDamage, nTargetKind, nTargetUnique, t, 0);
        Numbers().AddDamage(nDamage, nTargetKind, nTargetUnique, t, byCritical, kWhite);
    }
}

// Shows the mark of a status over the player. The NPC is only checked for presence: if it is not
// in the table, the whole message is ignored.
void CMapBase::OnSM_397(int nPlayerUnique, int nKind, int nUnique, uint8_t bySubCode) {
    if (FindFighter(*this, nKind, nUnique) == kFightNpcMissing)
        return;
    if (bySubCode == 1 && nPlayerUnique == g_Pc.m_MyEntry.nUnique)
        g_Pc.m_MyEntry.byState = 6;
    if (bySubCode == 6) {
        // Builds a mode message of type 407 so that OnModeChange handles this status like any
        // other change: header first, the player's id at byte 8, then the values 2 and 1 at bytes
        // 12 and 13.
        uint8_t record[16] = {};
        MsgHeader header = {};
        header.wType = 407;
        std::memcpy(record, &header, sizeof(header));
        std::memcpy(record + 8, &nPlayerUnique, sizeof(nPlayerUnique));
        record[12] = 2;
        record[13] = 1;
        g_Pc.OnModeChange(record);
    }
    g_Pc.AddOverheadMark(-1, nPlayerUnique, bySubCode);
}

// Subcode 0 lets the player's linked creature act; 1 and 2 show a blow by a creature found through
// its master. The fields read reach byte 27, so the message needs at least 28 bytes.
void CMapBase::OnSM_447(const uint8_t* pMsg) {
    const uint8_t subCode = pMsg[8];
    const int playerId = FightMsgInt(pMsg, 12);
    const int targetUnique = FightMsgInt(pMsg, 16);
    const int damage = FightMsgInt(pMsg, 20);
    const int targetKind = FightMsgInt(pMsg, 24);
    FightPlayer player;
    if (!FindPlayer(playerId, player))
        return;
    // Stored before the subcode is looked at. The branch for subcode 0 shows no number itself.
    m_nLinkHitDamage = damage;

    CharAction target = {};
    // Fills target from the player or the NPC; a uniq of -1 afterwards means there is none.
    auto buildTarget = [&]() {
        if (targetKind == -1)
            g_Pc.MakeTargetAction(target, targetUnique);
        else
            GetNpcTarget(targetKind, targetUnique, target);
        return target.uniq != -1;
    };

    if (subCode == 0) {
        // The link is used as a slot of the NPC table, so it is range-checked before the slot is
        // read.
        const int link = player.chr->m_LinkInfo.lkIdx;
        if (link < 0 || link >= kNpcSlots || m_NpcTable[link].m_bActive == 0)
            return;
        CCharacter& creature = m_NpcTable[link];
        // A creature already busy with an action is left to finish it.
        if (!buildTarget() || creature.m_Action.code != 0)
            return;
        // Set after the target is built, so the action keeps the target's data but runs as code
        // 447.
        target.code = kCreatureAction;
        creature.SetActionEvent(target);
        const NpcInfo& info = m_NpcInfo[link];
        // The old effect goes first, so a repeated message starts it anew.
        g_EffectManager.RemoveEffect(134, 32, info.uniq, info.idx);
        g_EffectManager.AddEffect(0.0f, 134, 32, 101.0f, info.uniq, info.idx);
        return;
    }
    if (subCode != 1 && subCode != 2)
        return;
    const int creatureKind = subCode == 1 ? 297 : 109;
    const int slot = FindNpcByKindAndMaster(creatureKind, playerId);
    // For these subcodes the target is built only to make sure that it exists; its contents are
    // not used further on.
    if (slot == kFightNpcMissing || !buildTarget())
        return;
    if (targetKind == -1)
        Numbers().AddDamageOnPlayer(damage, targetUnique, 0.0f, 0);
    else
        Numbers().AddDamage(damage, targetKind, targetUnique, 0.0f, 0, kWhite);
    CCharacter& creature = m_NpcTable[slot];
    if (subCode == 1) {
        // The effect starts at the creature, raised by half its upper bound, not at the target.
        plat::Vec3 pos = Translation(creature.m_matWorld);
        pos.y += creature.GetBoundMax().y * 0.5f;
        AddEffectAt(0.0f, 187, 1, 0.4f, targetUnique, targetKind, pos);
        return;
    }
    plat::Matrix4 bone;
    // Without bone 7 the creature's own position serves as the starting point.
    if (!creature.GetBoneMatrix(7, bone))
        bone = creature.m_matWorld;
    AddEffectAt(0.2f, 6, 1, 0.4f, targetUnique, targetKind, Translation(bone));
    creature.SetMotion(10);
}
