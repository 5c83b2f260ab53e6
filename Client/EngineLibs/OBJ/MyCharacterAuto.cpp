/*
 * Plays the character without input while the auto-play flag is set. UpdateAutoAction is the
 * driver: at most once per 100 ms tick it attacks the selected target again, breaks off long
 * walks, roams after a time without kills, searches for a monster, steps through the quick slots
 * and uses potions. Attacks go through the world click, so g_Map.m_nHoveredNpc must be set before
 * the click is made. A monster given up on is kept in m_nAutoSkipUnique, and FindAutoTarget passes
 * over it.
 */
#include "EngineLibs/OBJ/MyCharacter.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/Keyboard.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/RoamPoint.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kAutoWalk = 257;
constexpr int kAutoAttack = 294;
constexpr int kAutoSkillAction = 377;
// Counted in passes of UpdateAutoAction, which come at most once per 100 ms: 30 passes take about
// 3 seconds, the 300 roam passes about 30.
constexpr int kAutoStuckTicks = 30;
constexpr int kAutoRoamTicks = 300;
constexpr uint32_t kAutoKillPauseMs = 20000;
constexpr int kAutoSearchReach = 10;
constexpr int kAutoSlotSteps = 17;
constexpr int kAutoNpcCell = 12;

// The world click on the hovered NPC; false when there is none or the click
// was not used.
bool AutoClickHoveredNpc() {
    const int slot = g_Map.m_nHoveredNpc;
    return slot >= 0 && slot < CMapBase::kNpcSlots && g_Pc.OnWorldClick(1);
}

// The unique id of the selected NPC target, -1 none.
int AutoSelectedNpcUnique() {
    const int slot = g_Pc.m_nTargetIndex;
    if (g_Pc.m_bTargetIsPc != 0 || slot < 0 || slot >= CMapBase::kNpcSlots)
        return -1;
    return g_Map.m_NpcInfo[slot].uniq;
}

// A gauge without a maximum counts as full, so it asks for no potion. The 64-bit product keeps
// nCur * 100 from overflowing: 30,000,000 * 100 no longer fits 32 bits. The result is cut off, so
// 299 of 1000 gives 29.
int AutoGaugePercent(int nCur, int nMax) {
    if (nMax <= 0)
        return 100;
    return static_cast<int>(static_cast<int64_t>(nCur) * 100 / nMax);
}

} // namespace

// Ring r starts on the corner (nX - r, nZ - r) and steps before each visit, so that corner comes
// last and the ring's 8 * r cells are visited once each. Around (5, 5), ring 1 runs (5,4), (6,4),
// (6,5), (6,6), (5,6), (4,6), (4,5), (4,4). The centre itself is not visited, and cells may lie
// off the map, so the visitor must check them.
void CMyCharacter::VisitSpiral(int nX, int nZ, int nRings, const std::function<bool(int, int)>& visit) {
    static constexpr int kSides[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int r = 1; r <= nRings; ++r) {
        int x = nX - r, z = nZ - r;
        for (const auto& side : kSides)
            for (int i = 0; i < 2 * r; ++i) {
                x += side[0];
                z += side[1];
                if (visit(x, z))
                    return;
            }
    }
}

int CMyCharacter::FindAutoTarget() const {
    const int side = std::min(2 * g_Map.m_nMapSize, CMap::kGridSide);
    if (side <= 0)
        return -1;
    const auto clamp = [side](int v) { return std::clamp(v, 0, side - 1); };
    const int x0 = clamp(g_RoamPoint.m_nHomeX - kAutoSearchReach),
              x1 = clamp(g_RoamPoint.m_nHomeX + kAutoSearchReach);
    const int z0 = clamp(g_RoamPoint.m_nHomeY - kAutoSearchReach),
              z1 = clamp(g_RoamPoint.m_nHomeY + kAutoSearchReach);
    const int ox = m_Pos.cell[0].cellX, oz = m_Pos.cell[0].cellZ;
    // Enough rings to reach the far edge of the home square: 15 cells away from home gives 25
    // rings.
    const int rings =
        std::max(std::abs(ox - g_RoamPoint.m_nHomeX), std::abs(oz - g_RoamPoint.m_nHomeY)) + kAutoSearchReach;
    int found = -1;
    VisitSpiral(ox, oz, rings, [&](int x, int z) {
        // The bounds are clamped to the grid, so this test also keeps the index below valid.
        // Monsters near the character but away from home are left alone.
        if (x < x0 || x > x1 || z < z0 || z > z1)
            return false;
        const OccupancyCell& cell = g_Map.m_OccupancyGrid[x][z];
        if (cell.type != kAutoNpcCell || cell.firstId < 0 || cell.firstId >= Player_Manager::kNpcModelCount ||
            g_Player_Manager.m_NpcAttr[cell.firstId].monster == 0 || cell.secondId == m_nAutoSkipUnique)
            return false;
        const int slot = g_Map.FindNpc(cell.firstId, cell.secondId);
        if (slot < 0 || slot >= CMapBase::kNpcSlots)
            return false;
        found = slot;
        return true;
    });
    return found;
}

// FindPassableNear may replace x and z with a free neighbour cell, and the walk goes there.
bool CMyCharacter::WalkToRoamPoint() {
    int x = g_RoamPoint.m_nTargetX, z = g_RoamPoint.m_nTargetY;
    if (!FindPassableNear(x, z, 1))
        return false;
    if (m_LinkInfo.unite != 0 && (GetJob() == 35 || GetJob() == 36))
        return false;
    CharAction walk = {};
    walk.Clear();
    walk.code = kAutoWalk;
    walk.cellX = x;
    walk.cellZ = z;
    SetActionEvent(walk);
    return true;
}

bool CMyCharacter::UseAutoPotions() {
    CInterfaceManager& ui = g_InterfaceManager;
    const CAutoPlay& play = ui.m_AutoPlay;
    const int percent[2] = {AutoGaugePercent(ui.m_nGauge1Cur, ui.m_nGauge1Max),
                            AutoGaugePercent(ui.m_nGauge2Cur, ui.m_nGauge2Max)};
    for (int kind = 0; kind < 2; ++kind) {
        // A gauge at the threshold is still fine: with 50 set, 49 percent asks for a potion and 50
        // does not. At most one potion is used per call, gauge 0 first.
        if (play.m_nWork[kind] == 0 || percent[kind] >= play.m_byNumbers[kind] ||
            ui.GetCooldown(kind) != 0.0f)
            continue;
        // The potion in the gauge's booster slot; an empty slot is filled
        // from the inventory (or tells that there is none) unless a reply
        // is still awaited.
        if (ui.HasBoosterPotion(kind)) {
            ui.UseBoosterPotion(kind);
            return true;
        }
        if (ui.m_bWaitingReply == 0) {
            ui.AutoUsePotion(kind);
            if (ui.m_bWaitingReply != 0)
                return true; // the request went out
        }
    }
    return false;
}

void CMyCharacter::UpdateAutoAction() {
    if (g_InterfaceManager.m_AutoPlay.m_bActive == 0)
        return;
    const uint32_t tick = plat::TickCount() / 100;
    // Several frames fall into the same tenth of a second; without this test the pass counters
    // would depend on the frame rate.
    if (tick == m_dwAutoTick)
        return;
    m_dwAutoTick = tick;

    // 1. Idle with a selected target: attack it again.
    if (m_Action.code == 0 && g_Pc.m_nTargetIndex != -1) {
        // A player target is no NPC to hover: the click fails.
        g_Map.m_nHoveredNpc = g_Pc.m_bTargetIsPc == 0 ? g_Pc.m_nTargetIndex : -1;
        if (!AutoClickHoveredNpc()) {
            // Dropping the selection lets step 4 look for a new target in this same pass.
            g_Map.m_nHoveredNpc = -1;
            g_Pc.m_nTargetIndex = -1;
        }
    }
    // 2. A walk that takes too long is stuck.
    if (m_Action.code == kAutoWalk && ++m_nAutoStuck > kAutoStuckTicks) {
        m_nAutoStuck = 0;
        m_Action.Clear();
        m_nAutoSkipUnique = AutoSelectedNpcUnique();
    }
    // 3. Nothing killed for a while: roam elsewhere.
    if (++m_nAutoRoam > kAutoRoamTicks) {
        m_nAutoRoam = 0;
        // The pass counter restarts whether or not this holds, so the kill time is looked at once
        // per 300 passes. The unsigned difference stays right when the tick count wraps.
        if (plat::TickCount() - g_RoamPoint.m_dwLastKill > kAutoKillPauseMs) {
            m_nAutoStuck = 0;
            m_nAutoSkipUnique = AutoSelectedNpcUnique();
            m_Action.Clear();
            g_RoamPoint.Toggle();
            WalkToRoamPoint();
        }
    }
    // 4. The spiral search for a monster.
    bool bFound = false;
    if (g_Pc.m_nTargetIndex == -1) {
        const int slot = FindAutoTarget();
        // Kept even when a running action prevents the click, because step 5 must not walk off
        // while a monster is in reach.
        bFound = slot >= 0;
        if (bFound && m_Action.code == 0) {
            g_Map.m_nHoveredNpc = slot;
            AutoClickHoveredNpc();
            m_nAutoStuck = 0;
            g_RoamPoint.Toggle();
        }
    }
    // 5. The quick slots while fighting, or back to the roaming point.
    if (g_RoamPoint.m_bOn != 0) {
        if (g_Pc.m_nTargetIndex != -1) {
            if (m_Action.code == kAutoAttack || (m_Action.code == kAutoSkillAction && GetModelIndex() == 2)) {
                // The counter runs from 0 to 16 and its half is the quick slot, so slots 0 to 7
                // get two passes and slot 8 one. At 5, FindSkill runs first and then slot 2 is
                // used.
                if (m_nAutoSlot % 2 != 0)
                    g_SkillManager.FindSkill(m_nSkillCode);
                g_SkillManager.UseQuickSlot(m_nAutoSlot / 2);
                m_nAutoSlot = (m_nAutoSlot + 1) % kAutoSlotSteps;
            }
        } else if (!bFound && m_Action.code != kAutoWalk) {
            WalkToRoamPoint();
        }
    }
    // 6. Nearby items.
    PickUpNearbyItem();
    // 7. Potions.
    UseAutoPotions();
}
