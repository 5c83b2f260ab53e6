// The server's confirmation of a skill use (377): the caster's skill action,
// the leap of leap skills and the special codes, then the playback.
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/RoamPoint.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>

namespace {

// Turns the server's answer to a skill use into a character action and its visible playback.
// OnSM_377 splits the result byte, resets a player caster on a refused outcome, and otherwise
// fills one CharAction from a leap, a player target or an NPC target. Player casters receive that
// record through SetActionEvent; NPC casters skip this step and go straight to PlaySkillAction.
// Leaps also move the caster's table entry, and with it the linked partner, before the action
// starts.
constexpr int kSkillUseAction = 377;
// The low four bits are the outcome and the high four the variant: 0x24 gives outcome 4 and
// variant 2.
constexpr uint8_t kSkillUseOutcomeMask = 0x0F;
constexpr float kSkillUseCellSize = 8.0f;

// A leap off the map is logged once a run.
bool g_bSkillUseLeapLogged = false;

bool SkillUsePlays(int nOutcome) {
    return nOutcome == 0 || nOutcome == 4;
}

// The shaking summons: scene tint 200 and a shake of the duration, two sounds.
void SkillUseSummonShake(int nDurationMs) {
    g_SceneTint.Apply(200, nDurationMs);
    g_Camera.StartShake(1.0f, nDurationMs);
    g_SoundSystem.PlaySound(31, 0.0f, 0.0f, 0.0f);
    g_SoundSystem.PlaySound(88, 0.0f, 0.0f, 0.0f);
}

} // namespace

// This list also decides how OnSM_377 reads nTargetKind: for these skills it is the landing cell,
// so a skill added here must arrive with a cell number there.
bool CPcManager::IsLeapSkill(int nSkill) {
    switch (nSkill) {
    case 5:
    case 15:
    case 32:
    case 50:
    case 82:
    case 262:
    case 361:
    case 403:
        return true;
    default:
        return false;
    }
}

// Returns false before touching the record or the tables when the caster is not present or the
// cell is off the map; OnSM_377 then drops the whole use, playback included.
bool CPcManager::MoveLeapCaster(int nCasterId, int nCell, CharAction& record) {
    const bool own = IsMe(nCasterId);
    const int index = own ? kOwnIndex : FindPresent(nCasterId);
    if (index < 0)
        return false;
    if (!IsCellOnMap(nCell)) {
        if (!g_bSkillUseLeapLogged) {
            g_bSkillUseLeapLogged = true;
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("skill use: leap cell %d is not on the map (width %d)", nCell, m_nMapWidth);
        }
        return false;
    }
    const int w = m_nMapWidth;
    // Cells are numbered row by row: with width 100, cell 205 is column 5, row 2.
    const int cx = nCell % w, cz = nCell / w;
    PcTableEntry& e = own ? m_MyEntry : m_PcTable[index];
    // The offset from the cell the caster leaves; none when that is off the map.
    const int from = e.nCell;
    record.step[0] = record.step[1] = record.step[2] = 0.0f;
    if (IsCellOnMap(from)) {
        const int fx = from % w, fz = from / w;
        // Going from column 10 to column 13 gives a step of 24.0.
        record.step[0] = static_cast<float>(cx - fx) * kSkillUseCellSize;
        record.step[1] = g_Map.GetTerrainHeight(cx, cz) - g_Map.GetTerrainHeight(fx, fz);
        record.step[2] = static_cast<float>(cz - fz) * kSkillUseCellSize;
    }
    record.cellX = cx;
    record.cellZ = cz;

    // The old cell must be saved before nCell is overwritten, because the marking below still
    // needs it.
    e.nPrevCell = e.nCell;
    e.nCell = nCell;
    const int partnerId = m_MyCharacter.m_LinkInfo.uniteUniq;
    if (own) {
        m_nMyGridCell = nCell;
        // The linked partner lands on the same cell; without a present partner the search fails
        // and nothing else moves.
        if (const int j = FindPresent(partnerId); j >= 0) {
            m_PcTable[j].nPrevCell = m_PcTable[j].nCell = nCell;
            m_PcCharacter[j].m_Pos.SetCell(cx, cz);
        }
    } else {
        g_Map.MarkActorCells(0, index, e.nPrevCell, 1);
        g_Map.MarkActorCells(13, index, nCell, 1);
        if (partnerId != -1 && partnerId == nCasterId) {
            m_MyEntry.nPrevCell = m_MyEntry.nCell = nCell;
            m_MyCharacter.m_Pos.SetCell(GetMyCellX(1), GetMyCellY(1));
        }
    }
    return true;
}

void CPcManager::OnSM_377(uint8_t byResult, int nSkill, int nCasterKind, int nCasterId, int nTargetKind,
                          int nTargetId) {
    const int outcome = byResult & kSkillUseOutcomeMask;
    const uint8_t variant = static_cast<uint8_t>(byResult >> 4);
    const bool player = nCasterKind == -1;
    const bool own = player && IsMe(nCasterId);

    // 1. The automatic play counts the own skill as an action.
    if (own && g_InterfaceManager.m_AutoPlay.m_bActive != 0 && m_MyEntry.nIndex == 2) {
        // This comes before the outcome test, so a refused own skill advances the buff step and
        // renews the time as well.
        RunAutoBuffStep();
        g_RoamPoint.m_dwLastKill = plat::TickCount();
    }

    // 2. Any other outcome interrupts a player caster.
    if (!SkillUsePlays(outcome)) {
        // An NPC caster gets index -1 here, so nothing is reset for it.
        if (own)
            m_MyCharacter.ResetActions();
        else if (const int i = player ? FindPresent(nCasterId) : -1; i >= 0)
            m_PcCharacter[i].ResetActions();
        return;
    }

    // 3. The target record, the leap or the special codes.
    CharAction record{};
    bool target = true;
    if (IsLeapSkill(nSkill)) {
        if (!player || !MoveLeapCaster(nCasterId, nTargetKind, record))
            return;
        target = false;
    } else if (nSkill == 8 || nSkill == 17 || nSkill == 66) {
        for (int i = 0; i < 6; ++i)
            g_ParticleManager.AddParticleSys(6, nCasterId, -1, -1, 1.2f, 100.0f, 0.0f, -1);
        // Clearing target skips the lookup below, so a missing target cannot cancel these skills.
        target = false;
    } else if (nSkill >= 200 && nSkill <= 202) {
        SkillUseSummonShake(12000);
    } else if (nSkill == 203) {
        // The target flag stays set, so the lookup below still runs after the shake has begun.
        SkillUseSummonShake(7000);
    } else if (nSkill == 2002 || nSkill == 2003) {
        g_EffectManager.AddEffect(0.0f, nSkill == 2002 ? 439 : 438, 0, 2.0f, nCasterId, -1);
    }
    if (target) {
        if (nTargetKind == -1)
            MakeTargetAction(record, nTargetId);
        else
            g_Map.GetNpcTarget(nTargetKind, nTargetId, record);
        // A uniq of -1 means that no target was resolved; neither action nor playback follows.
        if (record.uniq == -1)
            return;
    }

    // 4. The skill action.
    record.code = kSkillUseAction;
    record.skill = nSkill;
    // Skill 9 with outcome 4 gets 1, with outcome 0 it gets 0.
    record.firstPhase = (nSkill == 9 || nSkill == 56 || nSkill == 116) && outcome == 4 ? 1 : 0;
    record.level = variant;
    // The caster replaces the looked-up target, so this has to follow the lookup.
    if (nSkill >= 200 && nSkill <= 203)
        record.target = nCasterId;

    // 5. Player casters take it; the combat clock runs for blows at players.
    const bool combat =
        nTargetKind == -1 && nSkill != -1 && !IsLeapSkill(nSkill) &&
        (g_SkillManager.GetSkillTargetType(nSkill) == 4 || g_SkillManager.GetSkillTargetType(nSkill) == 5);
    if (own) {
        m_MyCharacter.SetActionEvent(record);
        if (combat)
            g_dwPlayerCombatTime = LoadFrameTime();
    } else if (player) {
        const int i = FindPresent(nCasterId);
        // An absent or unseen player ends the handling here, without playback.
        if (i < 0 || m_PcCharacter[i].m_bInView == 0)
            return;
        const int partnerId = m_MyCharacter.m_LinkInfo.uniteUniq;
        // For another player's blow the clock starts only if that player is the linked partner;
        // the -1 test keeps a missing link from matching.
        if (combat && partnerId != -1 && partnerId == nCasterId)
            g_dwPlayerCombatTime = LoadFrameTime();
        m_PcCharacter[i].SetActionEvent(record);
    }

    // 6. What it shows.
    PlaySkillAction(nSkill, nCasterKind, nCasterId, nTargetKind, nTargetId, variant);
}
