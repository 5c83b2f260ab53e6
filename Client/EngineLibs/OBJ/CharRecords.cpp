/*
 * Resets and steps the plain records a character carries: its action, its cell position and a
 * player's extra state. A death code holds against SetCode until Clear, which empties the action
 * without that test. Head-turn times come from the frame clock.
 */
#include "EngineLibs/OBJ/CharAction.h"
#include "EngineLibs/OBJ/CharPcState.h"
#include "EngineLibs/OBJ/CharPosition.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "world/Map.h"

#include <cstring>

void CharAction::Clear() {
    if (code == 447)
        WriteDebugOutput("\n");
    code = target = kind = uniq = 0;
    time = 0.0f;
    cellX = cellZ = 0;
    firstPhase = 1;
    level = 0;
}

bool CharAction::SetCode(int32_t nCode) {
    if (code == kDeath)
        return false;
    code = nCode;
    return true;
}

void CharPosition::SetCell(int nCellX, int nCellZ) {
    const float height = g_Map.GetTerrainHeight(nCellX, nCellZ);
    for (CharCell& c : cell)
        c = {nCellX, nCellZ, height};
}

void CharPosition::ResetMovement() {
    step[0] = step[1] = step[2] = 0.0f;
    yaw = targetYaw = yawStep = 0.0f;
    tilt = targetTilt = tiltStep = 0.0f;
    turning = 0;
    turnCount = 0;
}

bool CharPosition::AdvanceStep() {
    // The heights are not compared: a cell is the same when its column and row are.
    auto same = [](const CharCell& a, const CharCell& b) { return a.cellX == b.cellX && a.cellZ == b.cellZ; };
    if (!same(cell[0], cell[2]))
        return false;
    if (same(cell[1], cell[0]))
        return true;
    // With cells [0] and [2] at (5, 5) and cell [1] at (6, 5), cell [2] becomes (6, 5) and the
    // answer is false; it is true once cell [0] is (6, 5) as well.
    cell[2] = cell[1];
    return false;
}

void CharPcState::Reset() {
    for (int i = 0; i < 4; ++i) {
        held[i] = -1;
        holdBone[i] = 0;
    }
    // The pose fields and byShopMode keep their values through a reset.
    std::memset(flags, 0, sizeof(flags));
    byHeadTurn = 0;
    reserved1[0] = reserved1[1] = 0;
    glowDir = 0;
    glowFrame = 0;
    glowNext = 0;
    headTurn = prevHeadTurn = 9;
    headTurnTime = LoadFrameTime();
    std::memset(trail, 0, sizeof(trail));
    lastScale = 1.0f;
}

void CharPcState::SetHeadTurn(int32_t nCode) {
    prevHeadTurn = headTurn;
    headTurn = nCode;
    headTurnTime = LoadFrameTime();
}
