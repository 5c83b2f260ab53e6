/*
 * Starts, advances and ends the actions of a character, for players and NPCs alike. The running
 * action sits in m_Action and the one waiting behind it in m_NextAction; the start methods fill
 * these from a CharAction record and pick a motion. The per-frame methods then compare m_nFrame
 * with the motion's event frame or last frame to decide when to move, launch, sound or finish.
 * Numeric action codes tie the methods together, so a code set in one place, such as 407 or 5000,
 * is tested in several others. Targets, terrain, effects and sounds are reached through global
 * managers.
 */
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/MyCharacter.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/GameFunctions.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "platform/MathOps.h"
#include "platform/Random.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

bool OneOf(int n, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

bool InWorld() {
    return g_App.m_nGameMode == CClientApp::kModeWorld;
}

// The index alone would not do, because for an NPC m_nTableIndex counts slots of the map's NPC
// table instead.
bool IsOwnChr(const CCharacter& c) {
    return c.m_bPC && c.m_nTableIndex == CCharacter::kOwnIndex;
}

// Skills that carry the body along: StartSkillAction splits the whole displacement in
// m_Action.step into per-frame shares, and ActionStep adds one share on each call.
bool IsDashSkill(int nSkill) {
    return OneOf(nSkill, {5, 15, 32, 50, 82, 262, 361, 403});
}

// The index the effects take beside a unique id: -1 a player, an NPC's kind.
int EffectIndex(const CCharacter& c) {
    return c.m_bPC ? -1 : c.GetNpcModelIndex();
}

// A write without a state block or with a flag outside the array is dropped silently. The value is
// cut to one byte, so 256 would be stored as 0.
void SetFlag(CCharacter& c, int nFlag, int nValue) {
    if (c.m_pPcState != nullptr && nFlag >= 0 && nFlag < CCharacter::kStateFlagCount)
        c.m_pPcState->flags[nFlag] = static_cast<uint8_t>(nValue);
}

// Row 3 of the matrix holds the translation, so the sound comes from where the model stands.
void PlayAt(int nSound, const plat::Matrix4& m) {
    g_SoundSystem.PlaySound(nSound, m.m[3][0], m.m[3][1], m.m[3][2]);
}

// A model outside the table gives -1, so a caller can pass on a "no item" result and have its type
// comparisons simply fail. nAttr is not checked and must be a valid attribute index.
int ActionItemAttr(int nModel, int nAttr) {
    if (nModel < 0 || nModel >= Player_Manager::kItemModelCount)
        return -1;
    return g_Player_Manager.m_ItemModels[nModel].m_Attr[nAttr];
}

// The NPC slot that an action aims at: by kind and unique id, or (attacks
// that carry the slot in the kind word) the slot itself; 256 when absent.
int TargetNpcSlot(const CharAction& a) {
    const int slot = g_Map.FindNpc(a.kind, a.uniq);
    if (slot != CMapBase::kNpcSlots)
        return slot;
    // The unique id must match as well, so a slot now held by another NPC is not taken: kind 40
    // with id 7 gives slot 40 only while m_NpcInfo[40].uniq is 7.
    if (a.kind >= 0 && a.kind < CMapBase::kNpcSlots && g_Map.m_NpcInfo[a.kind].uniq == a.uniq)
        return a.kind;
    return CMapBase::kNpcSlots;
}

// The ground kind of a cell; 0 outside the map.
int GroundKind(int nCellX, int nCellZ) {
    // The map has two grid cells per unit of m_nMapSize, capped at the array's side: a size of 100
    // gives 200 cells, or kGridSide if that is smaller.
    const int side = std::min(2 * g_Map.m_nMapSize, CMapBase::kGridSide);
    if (nCellX < 0 || nCellZ < 0 || nCellX >= side || nCellZ >= side)
        return 0;
    return g_Map.m_HeightGrid[nCellZ][nCellX].surface;
}

// The character of a unique id: the own one or a table player; null when absent.
CCharacter* PlayerById(int nId) {
    // The own character is kept outside the player table, so its id is tested before the table is
    // searched.
    if (nId == g_Pc.m_MyEntry.nUnique)
        return &g_Pc.m_MyCharacter;
    const int idx = g_Pc.FindPcIndex(nId);
    return idx >= 0 && idx < CPcManager::kMaxPcs ? &g_Pc.m_PcCharacter[idx] : nullptr;
}

// The damage that the map's creature-action message left for the strike.
int LinkHitDamage() {
    return g_Map.m_nLinkHitDamage;
}

// The action of a state change (its sub-code the kind) with its motion; the
// queued action goes. Nothing during a death.
void StartStateAction(CCharacter& c, int nCode, int nSub, int nMotion) {
    // SetCode has to come first: when it refuses, the running action, the queue and the motion all
    // stay as they were.
    if (!c.m_Action.SetCode(nCode))
        return;
    c.m_Action.kind = nSub;
    c.m_Action.firstPhase = 0;
    c.m_NextAction.Clear();
    c.SetMotion(nMotion);
}

// The queued action takes over once the current one has ended.
void RunNextAction(CCharacter& c) {
    // The copy is taken before both records are cleared, since clearing would wipe the queued
    // action. SetActionEvent then starts from an empty state.
    const CharAction next = c.m_NextAction;
    c.m_Action.Clear();
    c.m_NextAction.Clear();
    if (next.code == 0)
        return;
    if (IsOwnChr(c)) {
        // The own character goes through CMyCharacter's SetActionEvent; should the cast fail, the
        // common call below takes the action instead.
        if (auto* own = dynamic_cast<CMyCharacter*>(&c)) {
            own->SetActionEvent(next);
            return;
        }
    }
    c.SetActionEvent(next);
}

} // namespace

// Gives 0 while an attack runs and -1 otherwise, so the result must be compared with 0 and not
// used as a truth value. With nFlag 1 a queued attack counts too.
int CCharacter::IsAttacking(int nFlag) const {
    if (m_Action.code == 294 || m_Action.code == 377)
        return 0;
    if (nFlag == 1 && (m_NextAction.code == 294 || m_NextAction.code == 377))
        return 0;
    return -1;
}

// Tells whether the character's mode, action or state bars a new action. nFlag2 adds further modes
// to the test and nFlag adds the queued action. It is not a pure query, since it may drop a queued
// 407.
bool CCharacter::IsActionLocked(int nFlag, int nFlag2) {
    const int mode = GetMode();
    if (OneOf(mode, {2, 4, 5, 6, 11, 19, 20, 26, 31, 33}))
        return true;
    if (nFlag2 != 0) {
        if (mode == 3)
            return true;
        // These modes lock only while no NPC is selected, which -1 stands for.
        if (OneOf(mode, {16, 17, 18, 21, 26, 28, 29, 31, 33}) && g_Map.m_nSelectedNpc == -1)
            return true;
    }
    if (OneOf(m_Action.code, {5, 312, 351, 355, 403, 407}))
        return true;
    if (HasStateFlag(1))
        return true;
    if (nFlag != 0 && m_Action.code != 257 && OneOf(m_NextAction.code, {350, 354, 369, 371, 407})) {
        // With nothing running, a queued 407 is dropped here, yet this call still answers locked.
        // The next call finds the queue empty and gets past this test.
        if (m_Action.code == 0 && m_NextAction.code == 407)
            m_NextAction.Clear();
        return true;
    }
    return false;
}

// Expects the whole displacement in action.step and turns it into the share for one frame. The
// logical cell jumps to the goal at once, while the world matrix is left for ActionStep to move.
void CCharacter::StartSlideAction(CharAction action) {
    m_Action.Clear();
    m_NextAction.Clear();
    m_Action = action;
    m_Pos.SetCell(action.cellX, action.cellZ);
    const int frames = g_Player_Manager.GetMotionAniFrames(this, m_bPC ? 174 : 15);
    // A step of 24 over 12 frames becomes 2 per frame. Without frames the step stays whole, which
    // avoids dividing by zero.
    if (frames > 0)
        for (float& s : m_Action.step)
            s /= static_cast<float>(frames);
}

// Here step holds a point to face, x in [0] and z in [2], not a displacement. Only a player gets a
// motion, and the result is false in either case.
bool CCharacter::StartCastAction(CharAction action) {
    if (m_bPC)
        SetMotion(76);
    m_Action = action;
    m_NextAction.Clear();
    FaceTo(action.step[0], action.step[2]);
    return false;
}

// Applies only to the own character with a target selected, so StartSkillAction calls it after its
// target handling, which may have dropped the target. Skills other than 32 and 82 leave the pose
// fields as they were.
void CCharacter::SetSkillPose() {
    if (m_pPcState == nullptr || !IsOwnChr(*this) || g_Pc.m_nTargetIndex == -1)
        return;
    CharPcState& st = *m_pPcState;
    if (m_Action.skill == 32) {
        st.poseCode = 401;
        st.poseByte = 2;
        st.poseSpeed = 0.4f;
    } else if (m_Action.skill == 82) {
        st.poseCode = 82;
        st.poseByte = 2;
        st.poseSpeed = 0.2f;
    }
}

// True means the skill started or needs no action of its own; false means the special NPC could
// not be spawned or the motion was refused. The order matters: action and motion first, then the
// queue and target, then facing and frame limits, which read the new motion's m_nFrameLast.
bool CCharacter::StartSkillAction(CharAction action) {
    const int skill = action.skill;
    if (skill >= 200 && skill <= 203) {
        // Skills 200 to 203 spawn an NPC and leave m_Action alone; the caster moves only when it
        // is itself the target.
        if (!SpawnSpecialNpc(action, *this))
            return false;
        if (GetUniqueId() == action.target)
            SetMotion(111);
        return true;
    }
    // These report success without touching the action or the motion.
    if (OneOf(skill, {52, 54, 61, 353, 411}))
        return true;

    // The old action is overwritten before the motion is tried, so a refusal leaves the character
    // with no action at all. SetMotion answers 0 on success.
    m_Action = action;
    const int motion = g_SkillManager.GetSkillMotion(skill);
    if (motion < 0 || SetMotion(motion) != 0) {
        m_Action.Clear();
        return false;
    }
    if (IsOwnChr(*this)) {
        // These skills end the targeting: the queue is emptied and the target reset to none. Any
        // other skill used with a target selected queues a follow-up action on that same target
        // instead.
        if (OneOf(skill, {3,   8,   13,  16,  17,  39,  53,  62,  66,  81,  112, 113, 114,
                          117, 118, 121, 150, 152, 153, 154, 156, 157, 158, 159, 171, 172,
                          173, 174, 175, 176, 263, 264, 315, 453, 461, 506, 511, 512, 514})) {
            m_NextAction.Clear();
            g_Pc.m_bTargetIsPc = 0;
            g_Pc.m_bTargetMarked = 0;
            g_Pc.m_nTargetIndex = -1;
            g_Pc.m_nTargetGauge = 100;
        } else if (g_Pc.m_nTargetIndex != -1) {
            const int idx = g_Pc.m_nTargetIndex;
            if (g_Pc.m_bTargetIsPc) {
                if (idx >= 0 && idx < CPcManager::kMaxPcs)
                    g_Pc.MakeTargetAction(m_NextAction, g_Pc.m_PcTable[idx].nUnique);
            } else if (idx >= 0 && idx < CMapBase::kNpcSlots) {
                g_Map.GetNpcTarget(g_Map.m_NpcInfo[idx].idx, g_Map.m_NpcInfo[idx].uniq, m_NextAction);
            }
            // A unique id of -1 means no target was filled in, so nothing may stay queued. For
            // model 2 the follow-up is turned into skill 100 under code 376.
            if (m_NextAction.uniq == -1)
                m_NextAction.Clear();
            else if (GetModelIndex() == 2) {
                m_NextAction.code = 376;
                m_NextAction.skill = 100;
            }
        }
    }
    SetSkillPose();

    const int uniq = GetUniqueId(), index = EffectIndex(*this);
    if (IsDashSkill(skill)) {
        // When an attack is queued, the dash faces that attack's cell; otherwise it faces its own
        // landing cell. Cells are 8 units wide, so cell 10 starts at 80.
        const CharAction& aim = m_NextAction.code == 294 ? m_NextAction : m_Action;
        FaceTo(static_cast<float>(aim.cellX) * 8.0f, static_cast<float>(aim.cellZ) * 8.0f);
        // Frames count from 0, hence the added one: a last frame of 19 makes 20 shares, and a step
        // of 40 becomes 2 per frame.
        const float frames = static_cast<float>(m_nFrameLast + 1);
        if (frames > 0.0f)
            for (float& s : m_Action.step)
                s /= frames;
        m_Pos.SetCell(m_Action.cellX, m_Action.cellZ);
    } else if (OneOf(skill, {8, 17, 66})) {
        // these stand where they are
    } else if (skill == 9) {
        // The motion runs longer with the level but stops at frame 29 at the latest: from frame 0,
        // level 2 ends at 12, while level 8 would reach 30 and is cut to 29.
        m_nFrameLast = std::min(m_Action.level * 3 + m_nFrame + 6, 29);
        g_EffectManager.AddActionEffect143(uniq, index);
        g_EffectManager.AddActionEffect143Sound195(uniq, index, 0, 0);
    } else if (skill == 56 || skill == 116) {
        // These two skills run in two phases. A record with firstPhase set plays up to frame 48
        // and stamps a time 3000 ahead on the frame clock; a record with it clear plays the
        // release. The motion stage of a player is set to 1 and then 3 to match.
        if (m_Action.firstPhase != 0) {
            m_nFrameLast = 48;
            m_Action.time = static_cast<float>(g_dwFrameTime) + 3000.0f;
            m_Action.firstPhase = 0;
            if (m_bPC)
                g_Pc.SetPcMotionStage(m_nTableIndex, 1);
            if (skill == 56)
                g_EffectManager.AddActionEffect143(uniq, index);
            else
                g_EffectManager.AddActionParticle60(uniq, index);
        } else {
            if (skill == 116) {
                // The release picks up at 49, right after the frame on which the first phase
                // stopped, and runs to 58.
                m_nFrame = 49;
                m_nFrameLast = 58;
                PlayAt(198, m_matWorld);
                g_EffectManager.AddChainEffect(m_Action.level, uniq, index);
            } else {
                // Level 0 ends at frame 8; from level 1 on the sum is 11 or more, so the cap holds
                // it at 11.
                m_nFrameLast = std::min(m_Action.level * 3 + 8, 11);
                g_EffectManager.AddActionEffect143Sound196(uniq, index, 0, 0);
            }
            if (m_bPC)
                g_Pc.SetPcMotionStage(m_nTableIndex, 3);
        }
    } else if (m_Action.cellX != m_Pos.cell[0].cellX || m_Action.cellZ != m_Pos.cell[0].cellZ) {
        // The facing point is used only when the action's cell differs from the character's own;
        // on the same cell the present facing is kept.
        FaceTo(m_Action.step[0], m_Action.step[2]);
    }
    if (m_bPC)
        ResetTrailMarkers();
    return true;
}

// Switching off only clears firstPhase; the flag itself is reset by ClearPoseFlag or
// OnDamageTextDone.
void CCharacter::SetPoseFlag(int nKind, bool bOn) {
    if (!bOn) {
        m_Action.firstPhase = 0;
        return;
    }
    // Kinds 0 and 1 are the two poses; any other kind leaves the pose byte.
    if (nKind == 0 || nKind == 1)
        SetFlag(*this, 9, nKind + 1);
    if (m_Action.SetCode(403)) {
        m_NextAction.Clear();
        SetMotion(31);
    }
}

void CCharacter::ClearPoseFlag() {
    SetFlag(*this, 9, 0);
}

void CCharacter::SetEmoticon(int nIndex) {
    m_nPrevEmoticon = m_nEmoticon;
    m_nEmoticon = nIndex;
    m_dwEmoticonStart = LoadFrameTime();
}

// nKind is a message kind, not a flag number: kind 0 writes flag 2, 1 writes 5, 15 writes 6, 3
// writes 0, 4 writes 4 and 5 writes 1. The other kinds handled here change the display byte or the
// action and write no flag.
void CCharacter::SetStateFlag(int nKind, int nValue) {
    const bool on = nValue != 0;
    switch (nKind) {
    case 0:
        SetFlag(*this, 2, nValue);
        if (on) {
            g_Map.AddGroundMark(m_matWorld, 0, GetNpcModelIndex(), GetUniqueId());
        } else {
            g_Map.RemoveGroundMark(GetNpcModelIndex(), GetUniqueId(), -1);
            // Once the state's mark is gone, the character's regular mark is put back, unless its
            // kind is 0 or 150.
            const int mark = GetMarkKind();
            if (mark != 0 && mark != 150)
                g_Map.AddGroundMark(m_matWorld, mark, -1, GetUniqueId());
        }
        break;
    case 1:
    case 15: {
        SetFlag(*this, nKind == 1 ? 5 : 6, nValue);
        if (on && IsOwnChr(*this)) {
            const int skill = nKind == 1 ? 1 : 12;
            // The own skill timers start only when the state turns on. Timer kind 0 needs just the
            // cooldown, kind 1 also a duration and the on state, kind 2 the on state without a
            // duration.
            switch (g_SkillManager.GetSkillTimerKind(skill)) {
            case 0:
                g_SkillManager.StartSkillCooldown(skill);
                break;
            case 1:
                g_SkillManager.StartSkillCooldown(skill);
                g_SkillManager.StartSkillDuration(skill);
                g_SkillManager.SetSkillOn(skill);
                break;
            case 2:
                g_SkillManager.StartSkillCooldown(skill);
                g_SkillManager.SetSkillOn(skill);
                break;
            default:
                break;
            }
        }
        // Only when motion 0 is accepted are the action and queue dropped and the sound played;
        // after a refusal the current action carries on.
        if (SetMotion(0) == 0) {
            m_Action.Clear();
            m_NextAction.Clear();
            PlayAt(44, m_matWorld);
        }
        break;
    }
    case 2:
        m_LinkInfo.byDisplay = static_cast<uint8_t>(nValue);
        // The linked horse gets the same value, so that rider and horse agree on the gait.
        if (m_LinkInfo.lkIdx != -1 && m_LinkInfo.link != 0)
            if (CCharacter* horse = GetHorse(); horse != nullptr && horse != this)
                horse->m_LinkInfo.byDisplay = static_cast<uint8_t>(nValue);
        break;
    case 3:
        SetFlag(*this, 0, nValue);
        break;
    case 4:
        SetFlag(*this, 4, nValue);
        // The flag is already stored at this point; a death only keeps its own action and motion
        // from being replaced.
        if (m_Action.code == CharAction::kDeath)
            break;
        if (IsRiding()) {
            SetMotion(0);
        } else {
            // The same call serves switching on and off. ActionStep holds a 407 of kind 4 for as
            // long as flag 4 is set; once it is clear, the motion runs out and the queued action
            // starts.
            StartStateAction(*this, 407, 4, 47);
        }
        break;
    case 5:
        SetFlag(*this, 1, nValue);
        if (m_Action.code == CharAction::kDeath)
            break;
        m_matHand[2] = m_matWorld;
        StartStateAction(*this, 407, 5, 37);
        break;
    case 13:
        // Unlike kind 2, this changes only the linked horse's display byte, not the character's
        // own.
        if (CCharacter* linked = GetHorse(); linked != nullptr && linked != this)
            linked->m_LinkInfo.byDisplay = static_cast<uint8_t>(nValue);
        if (m_LinkInfo.lkIdx == CMapBase::kNpcSlots)
            g_InterfaceManager.ShowSystemMessage(135);
        break;
    case 18:
        if (m_Action.code == CharAction::kDeath)
            break;
        if (on) {
            StartStateAction(*this, 5002, 18, IsRiding() ? 192 : 191);
        } else {
            m_Action.Clear();
            m_NextAction.Clear();
        }
        break;
    default:
        break;
    }
}

// Does the per-frame work of the running action. The result is true only when an action has ended
// and RunNextAction has dealt with the queue.
bool CCharacter::ActionStep() {
    switch (m_Action.code) {
    case 294:
        if (m_bPC) {
            const int weapon = g_Player_Manager.GetHeldWeaponModel(m_bPC, m_nTableIndex);
            const int type = ActionItemAttr(weapon, CItemModel::kAttrType);
            const int sub = ActionItemAttr(weapon, CItemModel::kAttrSubType);
            int item = -1;
            // With flag 4 set, a type 1 item of subtype 2 or 3 launches model 96; an item of type
            // 0 or 1 with subtype 4 is itself what flies. Other weapons launch nothing.
            if (HasStateFlag(4) && type == 1 && (sub == 2 || sub == 3))
                item = 96;
            else if ((type == 0 || type == 1) && sub == 4)
                item = weapon;
            // LaunchProjectile also answers true while the event frame has not come, so false
            // means the launch was due and could not be made. The attack is then given up.
            if (item >= 0 && !LaunchProjectile(item, 0)) {
                m_Action.Clear();
                m_NextAction.Clear();
            }
        }
        return false;
    case 341:
        LaunchProjectile(96, 0);
        return false;
    case 377:
    case 383: {
        // A 377 moves the body only for the dash skills. A negative frame means the motion is
        // over, and adding more shares then would carry the body past its goal.
        if ((m_Action.code == 377 && !IsDashSkill(m_Action.skill)) || m_nFrame < 0)
            return false;
        m_matWorld.m[3][0] += m_Action.step[0];
        m_matWorld.m[3][1] += m_Action.step[1];
        m_matWorld.m[3][2] += m_Action.step[2];
        // In dash skill 15 a linked character takes the horse along: the horse gets the same
        // matrix, and its NPC entry the new cell index, z * width + x. With a width of 100, x 12
        // and z 3 give 312.
        if (m_Action.code == 377 && m_Action.skill == 15 && m_LinkInfo.link != 0) {
            CCharacter* horse = GetHorse();
            if (horse != nullptr && horse != this) {
                horse->m_matWorld = m_matWorld;
                const int hx = plat::WorldCell(m_matWorld.m[3][0]);
                const int hz = plat::WorldCell(m_matWorld.m[3][2]);
                if (m_LinkInfo.lkIdx >= 0 && m_LinkInfo.lkIdx < CMapBase::kNpcSlots)
                    g_Map.m_NpcInfo[m_LinkInfo.lkIdx].cell = hz * std::max(g_Pc.m_nMapWidth, 1) + hx;
            }
        }
        if (IsOwnChr(*this)) {
            g_Camera.UpdateView();
            // The camera follows on each call, the visible area only on even frames.
            if (m_nFrame % 2 == 0)
                g_Map.UpdateVisibleArea(plat::WorldCell(m_matWorld.m[3][0]),
                                        plat::WorldCell(m_matWorld.m[3][2]));
        }
        return false;
    }
    case 407:
        // While its state flag is still set, the 407 is held even after its motion has run out.
        // Otherwise it ends the way a 351 does, once the frame goes negative.
        if ((m_Action.kind == 4 && HasStateFlag(4)) || (m_Action.kind == 5 && HasStateFlag(1)))
            return false;
        [[fallthrough]];
    case 351:
        if (m_nFrame < 0) {
            RunNextAction(*this);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Must be called each frame, since it acts only when m_nFrame equals the motion's event frame.
// True means still waiting or launched; false means the launch failed at that frame.
bool CCharacter::LaunchProjectile(int nItemModel, int /*nUnused*/) {
    const int event = g_Player_Manager.GetMotionFrames(this, m_nMotion);
    if (m_nFrame != event)
        return true;
    // m_nFrame equals the event frame here, so this turns away motions whose event frame is -1 or
    // does not lie before the last frame.
    if (m_nFrame == -1 || m_nFrame >= m_nFrameLast)
        return false;

    int slot;
    if (m_bPC) {
        const int model = GetModelIndex();
        if (model < 0 || model >= Player_Manager::kPlayerModelCount)
            return false;
        const ChrAttr& attr = g_Player_Manager.m_ChrAttr[model];
        slot = ActionItemAttr(GetHeldItem(1), CItemModel::kAttrSubType) == 2 ? attr.bone[0] : attr.bone[1];
    } else {
        const int model = GetNpcModelIndex();
        // Among NPCs only models 29 and 31 launch anything, both from slot 26.
        if (model != 29 && model != 31)
            return false;
        slot = 26;
    }
    // The launch bone and both frames must be in the animation.
    const int bone = GetHeldItemBone(slot, false);
    const int next = NextFrameOf(m_nFrame, PlaysForward());
    float key[3];
    if (bone < 0 || !g_Player_Manager.GetAniKeyPosition(key, m_nAniIdx, bone, m_nFrame) ||
        !g_Player_Manager.GetAniKeyPosition(key, m_nAniIdx, bone, std::max(next, 0)))
        return false;
    // The pose has to be set before the start point is read, because that point is the translation
    // of m_matHand[0].
    PoseHeldItem(slot, false, m_nFrame, next);
    const plat::Vec3 start{m_matHand[0].m[3][0], m_matHand[0].m[3][1], m_matHand[0].m[3][2]};

    plat::Vec3 aim{};
    uint8_t targetKind;
    int targetIndex;
    int aimBone;
    // A negative target means the action aims at an NPC; otherwise m_Action.uniq names a player.
    if (m_Action.target < 0) {
        const int npc = TargetNpcSlot(m_Action);
        if (npc == CMapBase::kNpcSlots)
            return false;
        const CCharacter& t = g_Map.m_NpcTable[npc];
        targetKind = 0;
        targetIndex = npc;
        aimBone = 2;
        // Model 3 is aimed at half its upper bound instead of at a bone. The aim point is not
        // moved by the target's world matrix here.
        if (t.GetNpcModelIndex() == 3) {
            aim = plat::Scale(t.GetBoundMax(), 0.5f);
        } else {
            float p[3];
            if (!g_Player_Manager.GetAniKeyPosition(p, t.m_nAniIdx, aimBone, std::max(t.m_nFrame, 0)))
                return false;
            aim = {p[0], p[1], p[2]};
        }
    } else {
        const CCharacter* t = PlayerById(m_Action.uniq);
        if (t == nullptr)
            return false;
        // A coin toss picks one of two bones of the target's model, so shots do not all go to the
        // same spot.
        const bool first = plat::CrtRand() % 2 == 0;
        switch (t->GetModelIndex()) {
        case 0:
        case 1:
            aimBone = first ? 3 : 9;
            break;
        case 2:
            aimBone = first ? 2 : 3;
            break;
        case 3:
        case 4:
            aimBone = first ? 3 : 4;
            break;
        default:
            return false;
        }
        float p[3];
        if (!g_Player_Manager.GetAniKeyPosition(p, t->m_nAniIdx, aimBone, std::max(t->m_nFrame, 0)))
            return false;
        aim = {p[0], p[1], p[2]};
        targetKind = 1;
        targetIndex = t->m_nTableIndex;
    }
    if (m_LinkInfo.link == 1)
        aim.y += 4.0f;
    // For others than the own character the launch ends the action, except in the listed skills,
    // which play on. This must stay below the targeting code, which reads m_Action.
    if (!IsOwnChr(*this) && !(m_Action.code == 377 && OneOf(m_Action.skill, {9, 56, 67, 69, 116})))
        m_Action.Clear();
    g_Player_Manager.AddFlyingItem(targetKind, targetIndex, static_cast<uint8_t>(aimBone), start, aim, 0,
                                   nItemModel);
    return true;
}

// Chooses the next idle motion once the current one has reached its last frame; until then, and
// outside world mode, it changes nothing.
bool CCharacter::UpdateIdle() {
    if (!InWorld())
        return false;
    const uint32_t now = g_dwFrameTime;
    const bool ended = m_nFrame >= m_nFrameLast;
    if (!m_bPC) {
        if (!ended)
            return false;
        const NpcInfo* info = m_nTableIndex >= 0 && m_nTableIndex < CMapBase::kNpcSlots
                                  ? &g_Map.m_NpcInfo[m_nTableIndex]
                                  : nullptr;
        // In these states an NPC keeps to motion 3, without the occasional variation below.
        if (info != nullptr && OneOf(info->state, {2, 4, 5, 6, 11, 19, 20, 21, 28})) {
            SetMotion(3);
            return true;
        }
        // A variation, motion 4 or 5, needs 5000 on the clock since the last one and a won coin
        // toss. SetCode stands last because it changes the action and must not run when another
        // condition fails. The unsigned difference stays right when the clock wraps.
        if (now - m_dwIdleTime >= 5000 && m_LinkInfo.link == 0 && plat::CrtRand() % 2 == 0 &&
            m_Action.SetCode(5000)) {
            m_dwIdleTime = now;
            SetMotion(4 + plat::CrtRand() % 2);
        } else {
            SetMotion(3);
        }
        return true;
    }
    if (!ended)
        return false;
    // Motion 193 turns the character by a quarter each time it ends. The yaw is kept above -6.28:
    // from -5.0 it goes to -6.57 and is brought back to -0.29.
    if (m_nMotion == 193) {
        m_Pos.yaw -= 1.57f;
        if (m_Pos.yaw < -6.28f)
            m_Pos.yaw += 6.28f;
        const int cell = m_nTableIndex == kOwnIndex ? g_Pc.m_MyEntry.nCell
                         : m_nTableIndex >= 0 && m_nTableIndex < CPcManager::kMaxPcs
                             ? g_Pc.m_PcTable[m_nTableIndex].nCell
                             : -1;
        // A fresh rotation matrix has no translation, so the position is rebuilt from the cell's
        // centre. With a width of 100, cell 312 is x 12, z 3, which lies at world x 100, z 28.
        if (cell >= 0) {
            const int w = std::max(g_Pc.m_nMapWidth, 1);
            const int x = cell % w, z = cell / w;
            m_matWorld = plat::RotationY(m_Pos.yaw);
            m_matWorld.m[3][0] = static_cast<float>(x) * 8.0f + 4.0f;
            m_matWorld.m[3][1] = g_Map.GetTerrainHeight(x, z);
            m_matWorld.m[3][2] = static_cast<float>(z) * 8.0f + 4.0f;
        }
        return false;
    }
    const int model = GetModelIndex();
    // After 5000 on the clock a variation is due: united model 2 goes through SetUniteState,
    // riders and characters with flag 1 or 4 keep to motion 0, and the rest get 39 or 40.
    if (now - m_dwIdleTime >= 5000 && m_Action.SetCode(5000)) {
        m_dwIdleTime = now;
        if (model == 2 && m_LinkInfo.unite != 0)
            SetUniteState(2);
        else if (OneOf(model, {0, 1, 3, 4}) && (HasStateFlag(1) || m_LinkInfo.link != 0 || HasStateFlag(4)))
            SetMotion(0);
        else if (model >= 0 && model <= 4)
            SetMotion(39 + plat::CrtRand() % 2);
        return true;
    }
    // A united character returns to standing only if the partner can be found, is active and has
    // no action running.
    if (m_LinkInfo.unite != 0) {
        const CCharacter* partner = PlayerById(m_LinkInfo.uniteUniq);
        if (partner == nullptr || !partner->m_bActive || partner->m_Action.code != 0)
            return false;
    }
    SetMotion(HasStateFlag(5) || (HasStateFlag(6) && !IsRiding()) ? 171 : 0);
    return true;
}

// Gives 0 while the death is still playing, then -1 or 298 when it is over; 298 comes only from
// certain NPC death kinds. The falling motion starts no earlier than m_Action.time.
int CCharacter::UpdateDeath() {
    const uint32_t now = g_dwFrameTime;
    if (m_bPC) {
        // Motions 6 and 21 both count as already falling, so the start below, with its horse
        // handling, is not repeated.
        if (m_nMotion != 6 && m_nMotion != 21) {
            if (static_cast<float>(now) >= m_Action.time) {
                SetMotion(21);
                if (m_LinkInfo.link != 0 && m_LinkInfo.lkIdx != -1) {
                    // The own-horse list lets go while the link still names the horse.
                    if (IsOwnChr(*this))
                        g_HorseList.ReleaseRiddenHorse();
                    g_Pc.OnHorseKilled(0, IsOwnChr(*this) ? -1 : GetUniqueId());
                }
            }
            return 0;
        }
        return m_nFrame >= m_nFrameLast ? -1 : 0;
    }
    if (m_nMotion != 23) {
        if (static_cast<float>(now) >= m_Action.time)
            SetMotion(23);
        return 0;
    }
    if (m_nFrame < m_nFrameLast)
        return 0;
    const int model = GetNpcModelIndex();
    // A model outside the table gets kind 0 and so ends with -1 as soon as the motion is done.
    const int death =
        model >= 0 && model < Player_Manager::kNpcModelCount ? g_Player_Manager.m_NpcAttr[model].death : 0;
    const uint32_t t = now - m_dwFrameStart;
    switch (death) {
    case 1:
        if (t < 5000)
            return 0;
        if (t > 6500)
            return 298;
        // The alpha comes straight from the elapsed time, so the fade does not depend on the frame
        // rate: 1 at 5000, 0.5 at 5750 and about 0 at 6500. A negative alpha is left alone.
        for (CharMaterial& m : m_PartMtrl)
            if (m.diffuse.a >= 0.0f)
                m.diffuse.a = 1.0f - static_cast<float>(t - 5000) * 0.00066667f;
        return 0;
    case 2:
        return 298;
    case 3:
        return t >= 5000 ? 298 : 0;
    default:
        return -1;
    }
}

// Plays the reaction to a hit, but only over no action or codes 5, 403 and 5000; other actions go
// on undisturbed. A queued slide then takes over in either case.
void CCharacter::OnDamageTextDone() {
    const int code = m_Action.code;
    if (code == 0 || code == 5 || code == 5000 || code == 403) {
        if (code == 5 || code == 403)
            SetFlag(*this, 9, 0);
        if (code == 5 && IsOwnChr(*this))
            g_Pc.RequestModeChange(5);
        // 174 and 15 are the motions whose frame counts StartSlideAction uses to split a slide; a
        // rider gets motion 0 instead.
        SetMotion(!m_bPC ? 15 : IsRiding() ? 0 : 174);
        m_Action.SetCode(5001);
    }
    if (m_NextAction.code == 383) {
        // The slide replaces whatever code was set above, and ActionStep will now move the body by
        // its step.
        m_Action = m_NextAction;
        m_NextAction.Clear();
        const plat::Vec3 at{static_cast<float>(m_Action.cellX) * 8.0f + 4.0f,
                            g_Map.GetTerrainHeight(m_Action.cellX, m_Action.cellZ),
                            static_cast<float>(m_Action.cellZ) * 8.0f + 4.0f};
        g_ParticleManager.AddParticleSys(24, at, -1, 0.0f, 0.0f);
    }
}

// Fires the sounds, particles and strike results tied to single frames of the motion. It tests for
// equal frames, so it has to run on each one; m_bMotionSound and m_bMotionSound2 keep a frame that
// lasts several calls from firing twice.
void CCharacter::PlayMotionEvents() {
    if (!InWorld() || m_Action.code == 0)
        return;
    const int model = GetModelIndex();
    const int event = g_Player_Manager.GetMotionFrames(this, m_nMotion);
    int sound = g_Player_Manager.GetMotionSound(this, m_nMotion);
    int sound2 = -1, event2 = -1;
    if (m_bPC && model >= 0 && model < Player_Manager::kPlayerModelCount && m_nMotion >= 0 &&
        m_nMotion < Player_Manager::kMotionCount) {
        const MotionSoundRow& row = g_Player_Manager.m_MotionSounds[model][m_nMotion];
        sound2 = row.nSound2;
        event2 = row.nFrame2;
    }
    const CCharacter* horse = IsRiding() ? GetHorse() : nullptr;
    const bool walking = m_LinkInfo.byDisplay != 0 || (horse != nullptr && horse->m_LinkInfo.byDisplay != 0);
    const int ground = GroundKind(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ);
    // Under code 257 the motion's own sound gives way to a step sound: for a rider by model and
    // gait, on foot by the ground, so ground kind 2 gives sound 67. Other ground kinds keep the
    // motion's sound.
    if (m_Action.code == 257) {
        if (m_bPC && model != 2) {
            if (horse != nullptr) {
                if (model == 0 || model == 1)
                    sound = 25;
                else if (model == 3 || model == 4)
                    sound = walking ? 220 : 219;
            } else if (ground >= 0 && ground <= 4) {
                static constexpr int kFootstep[5] = {1, 65, 67, 62, 64};
                sound = kFootstep[ground];
            }
        }
        // Off the walking gait a second step follows half a cycle later: with the event at frame 3
        // and a last frame of 15, it falls on frame 11.
        if (!walking) {
            sound2 = sound;
            event2 = event + (m_nFrameLast + 1) / 2;
        }
    } else if (m_Action.code == 294 && m_bPC && HasStateFlag(4)) {
        sound = g_Player_Manager.GetHeldWeaponValue(m_nTableIndex);
    }

    if (m_nFrame == event && m_bMotionSound == 0) {
        m_bMotionSound = 1;
        PlayAt(sound, m_matWorld);
        // When the target is an NPC, its own sound is played as well, from where the NPC stands.
        if (m_bPC && (m_Action.code == 294 || m_Action.code == 377) && m_Action.target < 0) {
            const int npc = TargetNpcSlot(m_Action);
            if (npc != CMapBase::kNpcSlots) {
                const int kind = g_Map.m_NpcTable[npc].GetNpcModelIndex();
                if (kind >= 0 && kind < Player_Manager::kNpcModelCount)
                    PlayAt(g_Player_Manager.m_NpcAttr[kind].sound, g_Map.m_NpcTable[npc].m_matWorld);
            }
        }
        if (m_Action.code == 257) {
            int system = -1;
            const int npcModel = GetNpcModelIndex();
            const bool listed = npcModel == 12 || npcModel == 188 ||
                                OneOf(npcModel, {21, 22, 30, 36, 58, 59, 84, 86, 87, 160, 163, 164, 165, 172,
                                                 173, 174, 175}) ||
                                (npcModel >= 189 && npcModel <= 199);
            if (m_bPC) {
                if (model != 2 && horse == nullptr && GetMode() != 1)
                    system = 5;
            } else if (npcModel == 12 || npcModel == 188) {
                system = walking ? 5 : 6;
            } else if (listed) {
                system = 6;
            }
            // Ground kind 2 gets its particles at the water level rather than at the feet, and
            // they replace the puff. This covers riders too, though riders raise no puff
            // elsewhere.
            if (ground == 2 && (m_bPC || listed)) {
                g_ParticleManager.AddParticleSys(
                    55, plat::Vec3{m_matWorld.m[3][0], g_fWaterLevel, m_matWorld.m[3][2]}, -1, 0.0f, 0.0f);
            } else if (system >= 0) {
                // One puff per step: an endless system per footstep would pile up.
                g_ParticleManager.AddParticleSys(system, GetUniqueId(), EffectIndex(*this), -1, 0.0f, 0.0f,
                                                 0.0f, -1);
            }
        } else if (m_Action.code == 447) {
            g_EffectManager.RemoveEffect(134, 32, GetUniqueId(), EffectIndex(*this));
            // Both values are copied because m_Action is cleared before the damage text is placed.
            const int tUniq = m_Action.uniq, tKind = m_Action.kind;
            const plat::Vec3 from = g_Pc.GetActorPointAtHeight(EffectIndex(*this), GetUniqueId(), 0.5f);
            g_EffectManager.AddEffect(0.0f, 134, 12, 0.4f, tUniq, tKind, from.x, from.y, from.z);
            g_EffectManager.AddEffect(0.4f, 53, 0, 0.4f, tUniq, tKind);
            g_EffectManager.AddEffect(0.4f, 81, 32, 0.2f, tUniq, tKind);
            m_Action.Clear();
            CCombatText& text = g_InterfaceManager.m_CombatText;
            // A kind of -1 marks a player as the target; anything else is an NPC kind, which the
            // text needs beside the unique id.
            if (tKind == -1)
                text.AddDamageOnPlayer(LinkHitDamage(), tUniq, 0.0f, 0);
            else
                text.AddDamage(LinkHitDamage(), tKind, tUniq, 0.0f, 0, 0);
        }
    }
    if (m_nFrame == event2 && m_bMotionSound2 == 0) {
        m_bMotionSound2 = 1;
        PlayAt(sound2, m_matWorld);
    }
}

// Directions run from 0 to 7 around the compass, starting at lower x and lower z: from (5,5), cell
// (6,5) gives 3 and (4,6) gives 6. For the same cell the present m_nDir is kept.
int CCharacter::GetDirToCell(int nX0, int nZ0, int nX1, int nZ1) const {
    // Rows: x1 < x0, =, >; columns: z1 < z0, =, >.
    static constexpr int kDirs[3][3] = {{0, 7, 6}, {1, -1, 5}, {2, 3, 4}};
    const int row = nX1 < nX0 ? 0 : nX1 == nX0 ? 1 : 2;
    const int col = nZ1 < nZ0 ? 0 : nZ1 == nZ0 ? 1 : 2;
    const int dir = kDirs[row][col];
    return dir < 0 ? m_nDir : dir;
}

// The target comes first here, while GetDirToCell takes the start first. With a width of 100,
// start 305 and target 306 are (5,3) and (6,3), which gives 3. A width that is not positive counts
// as 1, so the division is defined.
int CCharacter::GetDirBetweenCells(int nTargetCell, int nStartCell) const {
    const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    return GetDirToCell(nStartCell % w, nStartCell / w, nTargetCell % w, nTargetCell / w);
}
