// The player's input turned into actions of the own character (the current
// skill, the basic action, a skill on a party member), other players' hits
// on NPCs and the start of a skill motion of any character.
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/ItemModel.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "effect/EffectManager.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/RoamPoint.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr int kStrikeTargetAction = 294;
constexpr int kStrikeMountAction = 354;
constexpr int kStrikeWalkAction = 257;
constexpr int kStrikeSkillAction = 376;
constexpr int kStrikeCastAction = 341;
constexpr int kStrikeArenaMap = 98;
constexpr int kMainBarWindow = 5;
constexpr uint32_t kStrikeWhite = 0xFFFFFF;
constexpr int kStrikeCriticalSpark = 52;
// Kind 3 shows neither numbers nor marks.
constexpr int kStrikeQuietKind = 3;

constexpr int kSkillBasicAttack = 0;
constexpr int kSkillMergedAttack = 109;
constexpr int kSkillHorseAttack = 550;

constexpr int kSelfSkills[] = {
    7,   8,   10,  16,  17,  20,  33,  34,  35,  36,  37,  52,  54,  61,  62,  63,  64,  81,  84,  85,
    86,  106, 108, 110, 111, 112, 121, 123, 125, 130, 131, 132, 133, 134, 157, 171, 173, 174, 175, 177,
    178, 252, 254, 256, 258, 259, 260, 263, 264, 304, 305, 311, 312, 313, 316, 353, 358, 359, 360, 364,
    408, 409, 410, 411, 453, 455, 457, 459, 460, 461, 464, 465, 502, 504, 509, 510, 511, 512, 513, 557};
constexpr int kAreaSkills[] = {5, 15, 32, 50, 82, 262, 361, 403};
// Area skills that take the own cell when the own character is the player target.
constexpr int kOwnCellAreaSkills[] = {50, 82};
constexpr int kPartySkills[] = {101, 104, 105, 150, 152, 156, 157, 172, 173, 176, 501, 502, 514};
// The skills that state byte 8 alone leaves, and those of state byte 9.
constexpr int kStateByte8Skills[] = {54, 61};
constexpr int kStateByte9Skills[] = {0, 8, 52, 53, 54, 56, 61, 62, 63, 64, 65, 66, 67, 68, 69};
// While the own byState is one of these, the basic action does nothing.
constexpr int kNoAttackStates[] = {16, 17, 18, 24, 25};

template <size_t N> bool StrikeListHas(const int (&list)[N], int nValue) {
    return std::find(std::begin(list), std::end(list), nValue) != std::end(list);
}

// The selected NPC's slot of the map's table, -1 when none or outside it.
int SelectedNpcSlot() {
    const int slot = g_Map.m_nSelectedNpc;
    return slot >= 0 && slot < CMapBase::kNpcSlots ? slot : -1;
}

bool IsSkillOnIdle(int nSkill) {
    const SkillRecord* r = g_SkillManager.GetRecord(nSkill);
    return r != nullptr && r->bOn == 1 && r->fDurationTimer == 0.0f;
}

bool StrikeByte(const CCharacter& chr, int nFlag) {
    return chr.m_pPcState != nullptr && chr.m_pPcState->flags[nFlag] == 1;
}

CharAction EmptyAction() {
    CharAction a{};
    a.Clear();
    return a;
}

} // namespace

void CPcManager::MakeTableTargetAction(CharAction& out, int nIndex) {
    // An empty entry (id -1) would stand for the own character.
    if (nIndex >= 0 && nIndex < kMaxPcs && m_PcTable[nIndex].nUnique != -1) {
        MakeTargetAction(out, m_PcTable[nIndex].nUnique);
        return;
    }
    out = CharAction{};
    out.Clear();
    out.uniq = -1;
}

CharAction CPcManager::NoTargetAction() {
    CharAction a{};
    MakeTargetAction(a, -1);
    a.uniq = -1;
    return a;
}

void CPcManager::UseSkill() {
    CInterfaceManager& ui = g_InterfaceManager;
    // 1. In the world, window 9 closed, the mouse off the open inventory and warehouse.
    if (g_App.m_nGameMode != CClientApp::kModeWorld || ui.IsWindowShown(9))
        return;
    for (const int window : {6, 21})
        if (ui.m_nHoverWindow == window && ui.IsWindowShown(window))
            return;
    // 2.
    if (m_MyCharacter.IsActionLocked(0, 0))
        return;
    // 3.
    const int skill = g_SkillManager.GetCurrentSkill();
    if (skill == -1)
        return;
    // 4. A lasting skill whose time has run out goes off and may be used again.
    if (IsSkillOnIdle(skill)) {
        g_SkillManager.StartSkillCooldown(skill);
        g_SkillManager.SetSkillOff(skill);
    } else if (g_SkillManager.GetSkillDelayTime(skill) != 0.0f) {
        return;
    }
    // 5.
    if ((skill == 511 || skill == 512) && m_MyCharacter.m_LinkInfo.uniteUniq != -1) {
        ui.ShowSystemMessage(211);
        return;
    }
    // 6.
    char line[64];
    std::snprintf(line, sizeof(line), "skill  %d  Level %d ", skill, g_SkillManager.GetSkillLevel(skill));
    WriteDebugOutput(line);
    // 7. - 9.
    if (CheckSkillWeapon(skill) == 0) {
        ui.ShowSystemMessage(110);
        return;
    }
    const int mount = CheckSkillMount(skill, IsRidingHorse(kOwnIndex) ? 1 : 0);
    if (mount == 11 || mount == 12)
        ui.ShowSystemMessage(mount == 11 ? 109 : 214);
    if (mount > 10 || CheckSkillState(skill, 0) > 10)
        return;
    if (g_Map.m_nLoadedMap == 100 && skill == 15)
        return;
    // 10.
    if (StrikeByte(m_MyCharacter, 7)) {
        if (!StrikeListHas(kStateByte8Skills, skill))
            return;
    } else if (StrikeByte(m_MyCharacter, 8) && !StrikeListHas(kStateByte9Skills, skill)) {
        return;
    }

    // 11. The target.
    CharAction a = EmptyAction();
    const int npc = SelectedNpcSlot();
    if (skill == kSkillBasicAttack || skill == kSkillMergedAttack || skill == kSkillHorseAttack) {
        // The basic action hands over its own request; a second, empty one
        // would replace the attack it queued.
        AttackTarget();
        return;
    } else if (skill == 1 || skill == 12) {
        RequestModeChange(skill == 1 ? 1 : 15);
        return;
    } else if (StrikeListHas(kSelfSkills, skill)) {
        MakeTargetAction(a, -1);
    } else if (StrikeListHas(kAreaSkills, skill)) {
        const int pc = GetSkillTargetPc();
        const auto pickedCell = [&]() {
            // No ground under the mouse: nowhere to aim.
            g_Map.PickTerrainCell();
            if (g_Map.m_bPickFound == 0)
                return false;
            a = EmptyAction();
            a.code = kStrikeTargetAction;
            a.target = -1;
            a.uniq = -1;
            a.cellX = g_Map.m_nPickedCellX;
            a.cellZ = g_Map.m_nPickedCellZ;
            return true;
        };
        if (npc >= 0) {
            g_Map.GetNpcTarget(g_Map.m_NpcInfo[npc].idx, g_Map.m_NpcInfo[npc].uniq, a);
        } else if (pc == -1) {
            if (!pickedCell())
                return;
        } else if (pc == kOwnIndex) {
            if (StrikeListHas(kOwnCellAreaSkills, skill)) {
                MakeTargetAction(a, -1);
                a.uniq = -1;
            } else if (!pickedCell()) {
                return;
            }
        } else {
            MakeTableTargetAction(a, pc);
            if (a.uniq == -1)
                return;
        }
    } else {
        const int pc = GetSkillTargetPc();
        if (npc >= 0)
            g_Map.GetNpcTarget(g_Map.m_NpcInfo[npc].idx, g_Map.m_NpcInfo[npc].uniq, a);
        else if (pc == kOwnIndex)
            MakeTargetAction(a, -1);
        else if (pc >= 0)
            MakeTableTargetAction(a, pc);
        else
            return;
        if (a.uniq == -1)
            return;
    }
    // 12.
    a.code = kStrikeSkillAction;
    a.skill = skill;
    m_MyCharacter.SetActionEvent(a);
}

void CPcManager::UseQuickSlot(int nWindow, int /*nControl*/) {
    // The bar's hit test of this frame names the slot (kind 1..8).
    const int kind = g_SkillManager.m_nHoverKind;
    if (nWindow == kMainBarWindow && kind >= 1 && kind <= CSkillManager::kQuickSlots)
        g_SkillManager.UseQuickSlot(kind - 1);
}

void CPcManager::AttackTarget() {
    CMyCharacter& me = m_MyCharacter;
    const int horse = me.m_LinkInfo.lkIdx;
    // 1. With a horse: riding it, or it stands on this map.
    if (horse != -1) {
        const bool bHorseHere = horse >= 0 && horse < CMapBase::kNpcSlots &&
                                g_Map.m_NpcInfo[horse].fromCell == g_Map.m_nLoadedMap;
        if (me.m_LinkInfo.link == 0 && !bHorseHere) {
            g_InterfaceManager.ShowSystemMessage(117);
            return;
        }
        g_Map.m_nSelectedNpc = horse;
        m_wSkillTargetPc = -1;
    }
    // 2.
    if (StrikeListHas(kNoAttackStates, m_MyEntry.byState))
        return;

    int skill = kSkillBasicAttack;
    // Without a horse and nothing chosen by the quick bar, the NPC under the
    // mouse is the selected one, else the own selected target: an NPC, or a
    // player that may be attacked.
    int npc = SelectedNpcSlot();
    int pc = -1;
    if (horse == -1 && npc < 0) {
        const int hovered = g_Map.m_nHoveredNpc;
        if (hovered >= 0 && hovered < CMapBase::kNpcSlots && g_InterfaceManager.m_bCursorOnInterface == 0)
            npc = hovered;
        else if (m_bTargetIsPc == 0 && m_nTargetIndex >= 0 && m_nTargetIndex < CMapBase::kNpcSlots)
            npc = m_nTargetIndex;
        else if (m_bTargetIsPc == 1 && m_nTargetIndex >= 0 && m_nTargetIndex < kMaxPcs &&
                 CanAttackPlayer(m_nTargetIndex))
            pc = m_nTargetIndex;
    }
    // 3. By the horse's state: true goes on at 4, false skips to 7.
    bool bChooseByTarget = false;
    if (m_MyEntry.byHorseState == 0) {
        bChooseByTarget = true;
    } else if (m_MyEntry.byHorseState == 1) {
        if (m_MyEntry.nHorseMode == 0) {
            RequestDismount();
        } else if (m_MyEntry.nHorseMode == 1) {
            if (npc < 0)
                return;
            bChooseByTarget = npc == horse || GetHorseState(0) >= 2;
        }
    } else {
        return;
    }

    if (bChooseByTarget && npc >= 0) {
        // 5. The skill by the own body model and the NPC's kind.
        const int k = g_Map.m_NpcInfo[npc].idx;
        const bool bHorseKind = k >= 179 && k <= 182;
        switch (m_MyEntry.nIndex) {
        case 2:
            if (!bHorseKind)
                return;
            if (me.m_LinkInfo.uniteUniq != -1) {
                g_InterfaceManager.ShowSystemMessage(211);
                return;
            }
            skill = kSkillMergedAttack;
            break;
        case 0:
        case 1:
            if (bHorseKind || k == 294)
                return;
            break;
        case 3:
        case 4:
            if (k != 294 && k != 295)
                return;
            skill = kSkillHorseAttack;
            break;
        default:
            break;
        }
        // 6.
        if (StrikeByte(me, 5) || StrikeByte(me, 1) || me.IsActionLocked(1, 0))
            return;
        if ((GetLinkNpcIdx(npc) > 0 && npc == horse) || g_Map.IsNpcMount(npc)) {
            const NpcInfo& info = g_Map.m_NpcInfo[npc];
            CharAction mount = EmptyAction();
            mount.code = kStrikeMountAction;
            mount.kind = k;
            mount.uniq = info.uniq;
            if (m_nMapWidth > 0 && info.cell >= 0) {
                mount.cellX =
                    static_cast<int>(static_cast<uint32_t>(info.cell) % static_cast<uint32_t>(m_nMapWidth));
                mount.cellZ =
                    static_cast<int>(static_cast<uint32_t>(info.cell) / static_cast<uint32_t>(m_nMapWidth));
            }
            me.SetActionEvent(mount);
        }
    }
    // 7. The basic attack on a target is the click's attack on it.
    if (skill == kSkillBasicAttack && horse == -1 && StrikeAtTarget(npc, pc))
        return;
    // An action without target words sends nothing; behind a walk it would
    // only replace the request queued at its end (the mount above).
    if (me.m_Action.code == kStrikeWalkAction && me.m_NextAction.code != 0)
        return;
    CharAction a = NoTargetAction();
    a.code = kStrikeSkillAction;
    a.skill = skill;
    me.SetActionEvent(a);
}

bool CPcManager::StrikeAtTarget(int nNpc, int nPc) {
    CharAction a = EmptyAction();
    if (nNpc >= 0) {
        // Horses are ridden, not struck (as a click on them does nothing).
        if (g_Map.IsNpcMount(nNpc) || GetLinkNpcIdx(nNpc) != -1 || !g_Map.CanTargetNpc(nNpc))
            return false;
        g_Map.GetNpcTarget(g_Map.m_NpcInfo[nNpc].idx, g_Map.m_NpcInfo[nNpc].uniq, a);
    } else if (nPc >= 0) {
        MakeTableTargetAction(a, nPc);
    } else {
        return false;
    }
    if (a.uniq == -1)
        return false;
    if (m_MyCharacter.GetModelIndex() == 2) {
        a.code = kStrikeSkillAction;
        a.skill = 100;
    }
    m_MyCharacter.SetActionEvent(a);
    return true;
}

void CPcManager::UseSkillOnPartyMember(int nWindow, int nControl) {
    const CInterfaceManager& ui = g_InterfaceManager;
    const int count = std::clamp(ui.m_nPartyCount, 0, static_cast<int>(std::size(ui.m_PartyList)));
    int member = -1;
    if (nWindow == 7 && nControl >= 16 && nControl <= 23)
        member = count + nControl - 24;
    else if (nWindow == 14 && nControl >= 19 && nControl <= 26)
        member = nControl - 19;
    if (member < 0 || member >= count)
        return;
    const int skill = g_SkillManager.GetCurrentSkill();
    if (!StrikeListHas(kPartySkills, skill))
        return;
    // -1 is an empty entry, not the own character.
    const int id = ui.m_PartyList[member].nId;
    if (id == -1)
        return;
    CharAction a{};
    MakeTargetAction(a, id);
    if (a.uniq == -1)
        return;
    a.code = kStrikeSkillAction;
    a.skill = skill;
    m_MyCharacter.SetActionEvent(a);
}

void CPcManager::OnSM_294(int nAttacker, int nNpcId, int nDamage, int nMotion, int nCell,
                          uint8_t byCritical) {
    // 1. The NPC on the cell.
    if (!IsCellOnMap(nCell)) {
        static bool s_bLogged = false;
        if (!s_bLogged) {
            s_bLogged = true;
            ErrorLogPrintf("SM_294: cell %d is not on the map", nCell);
        }
        return;
    }
    const int k = g_Map.GetNpcKindAtCell(nCell);
    if (k == -1)
        return;
    const int slot = g_Map.FindNpc(k, nNpcId, -1);
    const bool bPresent = slot >= 0 && slot < CMapBase::kNpcSlots;

    const auto rangedTest = [&](const PcTableEntry& e, const CCharacter& chr) {
        if ((e.nIndex != 3 && e.nIndex != 4) || !StrikeByte(chr, 4))
            return;
        const int model = chr.GetHeldItem(0);
        if (model < 0 || model >= Player_Manager::kItemModelCount ||
            g_Player_Manager.m_ItemModels[model].m_Attr[CItemModel::kAttrType] != 5)
            return;
        const plat::Vec3 p = GetActorPointAtHeight(-1, nAttacker, 0.5f);
        g_EffectManager.AddEffect(0.1f, 296, 1, 0.4f, nNpcId, k, p.x, p.y, p.z);
        g_EffectManager.AddEffect(0.5f, 7, 0, 0.4f, nNpcId, k);
    };

    float t = 0.0f;
    const bool bOwn = IsMe(nAttacker);
    const PcTableEntry* attacker = nullptr;
    if (bOwn) {
        // 3. The own character plays its attack itself.
        attacker = &m_MyEntry;
        rangedTest(m_MyEntry, m_MyCharacter);
        if (nDamage != 0)
            t = m_MyCharacter.GetMotionTimeOf(nMotion, 1);
        if (g_InterfaceManager.m_AutoPlay.m_bActive != 0) {
            RunAutoBuffStep();
            g_RoamPoint.m_dwLastKill = plat::TickCount();
        }
    } else if (const int i = FindPresent(nAttacker); i >= 0) {
        // 2. Another player plays its attack at the NPC.
        attacker = &m_PcTable[i];
        CCharacter& chr = m_PcCharacter[i];
        CharAction a = EmptyAction();
        a.code = kStrikeTargetAction;
        a.target = bPresent ? g_Map.m_NpcInfo[slot].race : -1;
        a.kind = k;
        a.uniq = nNpcId;
        const uint32_t w = static_cast<uint32_t>(m_nMapWidth);
        a.cellX = static_cast<int>(static_cast<uint32_t>(nCell) % w);
        a.cellZ = static_cast<int>(static_cast<uint32_t>(nCell) / w);
        a.skill = nMotion;
        const plat::Matrix4 m = g_Map.GetNpcMatrix(k, nNpcId);
        a.step[0] = m.m[3][0];
        a.step[1] = m.m[3][1];
        a.step[2] = m.m[3][2];
        chr.SetActionEvent(a);
        rangedTest(m_PcTable[i], chr);
        if (nDamage != 0)
            t = chr.GetMotionTime();
    } else {
        // 4.
        g_Session.SendPlayerInfoRequest(nAttacker);
        return;
    }

    // 5.
    if (!bPresent || g_Map.m_NpcTable[slot].m_bInView == 0)
        return;
    g_Map.m_NpcInfo[slot].hitDelay = t;

    const bool bShow = g_Map.m_nLoadedMap == kStrikeArenaMap || attacker->byCombatFlag == 0;
    CCombatText& text = g_InterfaceManager.m_CombatText;
    // 6.
    if (nDamage != 0) {
        if (g_App.m_Settings.byEffect == 1) {
            const int spark = byCritical == 1 ? kStrikeCriticalSpark : 9 + plat::CrtRand() % 2;
            g_EffectManager.AddEffect(t * 0.001f, spark, 0, 0.4f, nNpcId, k);
        }
        if (k != kStrikeQuietKind && bShow)
            text.AddDamage(nDamage, k, nNpcId, t, byCritical, kStrikeWhite);
    }
    // 7.
    if (k == kStrikeQuietKind)
        return;
    if (bOwn)
        text.AddHitMark(nDamage, k, nNpcId, t, byCritical);
    else if (bShow)
        text.AddHitMark(nDamage, k, nNpcId, t, 0);
}

void CPcManager::OnSM_341(int nActorKind, int nActorId, int nTargetKind, int nTargetId) {
    // The acting character first.
    CCharacter* actor = nullptr;
    if (nActorKind == -1) {
        if (IsMe(nActorId))
            actor = &m_MyCharacter;
        else if (const int i = FindPresent(nActorId); i >= 0)
            actor = &m_PcCharacter[i];
    } else if (const int slot = g_Map.FindNpc(nActorKind, nActorId, -1);
               slot >= 0 && slot < CMapBase::kNpcSlots) {
        actor = &g_Map.m_NpcTable[slot];
    }
    // -1 names nobody (it would otherwise stand for the own character).
    if (actor == nullptr || nTargetId == -1)
        return;
    CharAction target{};
    if (nTargetKind == -1)
        MakeTargetAction(target, nTargetId);
    else
        g_Map.GetNpcTarget(nTargetKind, nTargetId, target);
    if (target.uniq == -1)
        return;
    target.code = kStrikeCastAction;
    if (actor == &m_MyCharacter)
        m_MyCharacter.SetActionEvent(target);
    else
        actor->SetActionEvent(target);
}
