/*
 * Runs the own character's motion clock and the actions that hang on it. UpdateMotionFrame turns
 * elapsed time into whole frames; StepMove carries the walk on each frame, and at the middle frame
 * and past the last one UpdateAction finishes or continues m_Action, then tries what waits in
 * m_NextAction. Walking is split between them: StepMove takes the next path step during the cycle,
 * and UpdateWalkArrival records the cell reached at its end. The shadow methods depend on the link
 * state and on m_bDrawn.
 */
#include "EngineLibs/OBJ/MyCharacter.h"

#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>

namespace {

constexpr int kOwnMove = 257;
constexpr int kOwnPickUp = 288;
constexpr int kOwnAttack = 294;
constexpr int kOwnDeath = 312;
constexpr int kOwnDismount = 351;
constexpr int kOwnRide = 354;
constexpr int kOwnMount = 355;
constexpr int kOwnSkill = 376;
constexpr int kOwnSkillAction = 377;
constexpr int kOwnSlide = 383;
constexpr int kOwnItemUse = 403;
constexpr int kOwnModeChange = 407;
constexpr int kOwnIdleMotion = 5000;
constexpr int kOwnQueuedHit = 5001;
constexpr float kOwnMaxFrames = 100000.0f;

// A last frame of 15 gives 8, and 16 gives 9.
int OwnMiddleFrame(int32_t nFrameLast) {
    return static_cast<int>(static_cast<uint32_t>(nFrameLast) / 2 + 1);
}

// Headings in radians, about a quarter turn either way or a half turn. Directions other than 3, 5
// and 7 give 0.
float OwnRideHeading(int nDir) {
    switch (nDir) {
    case 3:
        return -1.5705f;
    case 5:
        return 3.141f;
    case 7:
        return 1.5705f;
    default:
        return 0.0f;
    }
}

// SendMove writes the destination into the table entry before the character gets there, so
// equality means that the character has caught up with its last move.
bool OnOwnTableCell(const CMyCharacter& c) {
    const int w = g_Pc.m_nMapWidth > 0 ? g_Pc.m_nMapWidth : 1;
    return c.m_Pos.cell[0].cellZ * w + c.m_Pos.cell[0].cellX == g_Pc.m_MyEntry.nCell;
}

} // namespace

void CMyCharacter::UpdateMotionFrame() {
    const uint32_t now = LoadFrameTime();
    // 1. A sent move starts walking 10 ms later.
    if (m_bStepPending) {
        // StartWalk sets m_bStepPending. Until the 10 ms have passed nothing else here runs, and
        // the frame clock is then restarted so that the walk begins with a full first frame.
        if (now - m_dwFrameStart < 10)
            return;
        m_dwFrameStart = now;
        m_bStepPending = 0;
        SetMotion(7);
        StartTurnTo(m_Pos.cell[1].cellX, m_Pos.cell[1].cellZ);
        SetHeightStep(0);
        ComputeMoveStep(m_Pos.cell[1].cellX, m_Pos.cell[1].cellZ);
        return;
    }
    // 2. Frozen display states.
    switch (g_Pc.m_MyEntry.byState) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 11:
    case 19:
        return;
    case 3:
        // This state plays its motion to the last frame and then holds it.
        if (m_nFrame >= m_nFrameLast)
            return;
        break;
    default:
        break;
    }
    // 3. Frame stepping.
    if (!(m_fFrameTime > 0.0f)) {
        // The negated comparison above also catches a NaN frame time, which an ordinary <= 0 test
        // would let through to the divisions below. The static flag keeps the log to one line
        // instead of one per call.
        static bool s_bLogged = false;
        if (!s_bLogged) {
            s_bLogged = true;
            ErrorLogPrintf("own character: frame time %f, no motion step", static_cast<double>(m_fFrameTime));
        }
        return;
    }
    const uint32_t elapsed = now - m_dwFrameStart;
    const float fElapsed = static_cast<float>(elapsed);
    if (fElapsed < m_fFrameTime) {
        // Less than a frame has passed: 20 ms of a 50 ms frame gives 0.4. m_dwFrameStart stays as
        // it is, so the time keeps adding up until a whole frame is due.
        m_fFrac = fElapsed / m_fFrameTime;
        StepMove(1);
        PlayMotionEvents();
        UpdateHeadTurn();
        return;
    }
    // The cap bounds the loop after a long pause and keeps the float within the range of the
    // integer it is converted to.
    const uint32_t frames = static_cast<uint32_t>(std::min(fElapsed / m_fFrameTime, kOwnMaxFrames));
    for (uint32_t k = 0; k < frames; ++k) {
        if (m_Action.code == kOwnDeath && UpdateDeath() == -1)
            return;
        StepMove(0);
        RefreshActionTarget();
        m_nFrame += IsPlayingForward() ? 1 : -1;
        // When ActionStep returns true, UpdateAction is skipped for this frame, even at the middle
        // or past the end.
        if (ActionStep())
            continue;
        if (m_nFrame == OwnMiddleFrame(m_nFrameLast) || m_nFrame > m_nFrameLast) {
            const bool bGoOn = UpdateAction();
            // The next forward step raises -1 to 0, so the new cycle starts on its first frame.
            if (m_nFrame > m_nFrameLast)
                m_nFrame = -1;
            if (!bGoOn)
                break;
        }
    }
    PlayMotionEvents();
    UpdateHeadTurn();
    m_fPrevFrac = m_fFrac = 0.0f;
    const uint32_t t = static_cast<uint32_t>(m_fFrameTime);
    // Time left over from the last whole frame is carried on: 130 ms at 50 ms per frame runs 2
    // frames and sets the start to now - 30. A frame time below 1 ms is cut to 0, which would be a
    // division by zero in the remainder.
    m_dwFrameStart = t == 0 ? now : now - elapsed % t;
}

void CMyCharacter::StepMove(int nFraction) {
    SyncUnitePartner(this);
    const int code = m_Action.code;
    if (code == kOwnDismount || code == kOwnMount) {
        // The camera glides with the character onto or off the horse.
        g_Camera.StepGlide();
        g_Camera.UpdateView();
        return;
    }
    if (code != kOwnMove || m_bStepPending)
        return;
    if (nFraction) {
        MoveStepFraction();
        return;
    }
    // The path step at the step frame of the cycle.
    const bool bRiding = m_LinkInfo.link != 0;
    // m_bStepTaken lets one path step through each time it is cleared. On foot that happens at the
    // middle of the cycle, frame 8 for a last frame of 15; riding, it happens twice, at frames 1
    // and 7.
    if (!bRiding ? m_nFrame == (m_nFrameLast + 1) / 2 : (m_nFrame == 1 || m_nFrame == 7))
        m_bStepTaken = 0;
    if (!m_bStepTaken) {
        m_bStepTaken = 1;
        const int step = TakePathStep();
        // With -1 the way is blocked and TrimToRange has already cleared both actions, so the step
        // under way is sent again and the character is put on its cell. With 0 there is no further
        // step to take.
        if (step == -1) {
            SendMove(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ, m_Pos.cell[1].cellX, m_Pos.cell[1].cellZ);
            PlaceAtStepCell();
        } else if (step == 0) {
            m_Pos.SetCell(m_Pos.cell[1].cellX, m_Pos.cell[1].cellZ);
        }
    }
    MoveStepFrame();
    if (!(m_LinkInfo.unite != 0 && GetUniteKind() != 0))
        g_Camera.UpdateView();
}

// Cells are 8 world units wide and the character stands in the middle: cell 10 gives 84.
void CMyCharacter::PlaceAtStepCell() {
    const int x = m_Pos.cell[1].cellX, z = m_Pos.cell[1].cellZ;
    m_Pos.SetCell(x, z);
    m_matWorld.m[3][0] = static_cast<float>(x) * 8.0f + 4.0f;
    m_matWorld.m[3][2] = static_cast<float>(z) * 8.0f + 4.0f;
    m_matWorld.m[3][1] = m_Pos.cell[0].height;
}

// The order matters: the current action is finished first, so that a queued request and then the
// idle check can follow in the same frame. False comes back only when a death motion has played
// out; it ends the caller's frame loop and leaves the queue untouched.
bool CMyCharacter::UpdateAction() {
    const int model = GetModelIndex();
    const uint32_t now = LoadFrameTime();
    const bool bEnded = m_nFrame > m_nFrameLast;

    // 1. The middle frame. A one-frame motion has none: its middle would be
    // the frame past its end, and a walk's arrival would never run.
    if (m_nFrame == OwnMiddleFrame(m_nFrameLast) && !bEnded) {
        // A walk does its work past the last frame only; going on here would run the arrival twice
        // per cycle.
        if (m_Action.code == kOwnMove || HasStateFlag(5))
            return true;
        if (((m_nMotion == 125 || m_nMotion == 126) && model >= 0 && model <= 2) || m_nMotion == 191 ||
            m_nMotion == 193)
            return true;
    }
    // 2. Motion sounds.
    if ((m_Action.code == kOwnMove && m_LinkInfo.byDisplay == 0 && m_LinkInfo.link == 0) || bEnded)
        m_bMotionSound = m_bMotionSound2 = 0;

    // 3. By the current action.
    auto clearBoth = [this]() {
        m_Action.Clear();
        m_NextAction.Clear();
    };
    switch (m_Action.code) {
    case 5:
        // A move queued during action 5 is not walked. In phase 1 it becomes a mode change
        // request, and in either case it is dropped.
        if (m_NextAction.code == kOwnMove) {
            if (m_Action.firstPhase == 1) {
                m_Action.Clear();
                g_Pc.RequestModeChange(5);
            }
            m_NextAction.Clear();
        }
        break;
    case kOwnMove:
        UpdateWalkArrival();
        break;
    case kOwnAttack:
        // A waiting move stops the attack from repeating, which leaves StartQueuedRequest free to
        // start the walk at this motion end.
        if (bEnded && m_NextAction.code != kOwnMove)
            ContinueAttack();
        break;
    case kOwnDeath:
        if (bEnded && (m_nMotion == 6 || m_nMotion == 21))
            return false;
        break;
    case kOwnDismount:
    case kOwnMount:
        if ((m_Action.code == kOwnDismount && m_nFrame < 0) || (m_Action.code == kOwnMount && bEnded)) {
            SetYaw(OwnRideHeading(m_nDir), 0);
            if (m_Action.code == kOwnMount)
                EndMount();
            clearBoth();
            g_Camera.ResetGlide();
            g_Camera.UpdateView();
        }
        break;
    case kOwnSkillAction:
        if (bEnded) {
            if (IsDashSkill(m_Action.skill))
                g_Map.UpdateVisibleArea(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ);
            m_nComboCount = 0;
            m_Action.Clear();
        }
        break;
    case kOwnSlide:
        if (bEnded)
            clearBoth();
        break;
    case kOwnItemUse:
        if (m_NextAction.code == kOwnMove) {
            UseQueuedItem();
            m_NextAction.Clear();
        }
        if (bEnded) {
            m_Action.Clear();
            ClearPoseFlag();
            // Under state flag 1 the character goes back to action 5 instead of becoming idle.
            if (HasStateFlag(1)) {
                m_Action.code = 5;
                m_NextAction.Clear();
                SetMotion(0);
            }
        }
        break;
    case kOwnModeChange:
        StepModeChangeAction(bEnded);
        break;
    case kOwnIdleMotion:
        // Model 2 is timed by the clock instead of the motion end: with unite at 1 it stays in
        // this action until 5000 ms have passed since m_dwIdleTime, which is not refreshed while
        // the action lasts.
        if (model == 2) {
            if (m_LinkInfo.unite != 1) {
                m_Action.Clear();
            } else if (now - m_dwIdleTime >= 5000) {
                SetUniteState(0);
                m_Action.Clear();
            }
        } else if (bEnded) {
            m_Action.Clear();
        }
        break;
    case kOwnQueuedHit:
        if (bEnded)
            m_Action.Clear();
        break;
    default:
        break;
    }
    // 4.
    if (m_Action.code != kOwnIdleMotion)
        m_dwIdleTime = now;
    // 5. The queued request.
    StartQueuedRequest(bEnded);
    // 6.
    if (m_Action.code == 0 && UpdateIdle())
        m_nFrame = -1;
    return true;
}

// The cell is taken from the world position actually reached, not from the planned step.
void CMyCharacter::UpdateWalkArrival() {
    float x = 0.0f, z = 0.0f;
    GetPosXZ(x, z);
    m_Pos.cell[0].cellX = plat::WorldCell(x);
    m_Pos.cell[0].cellZ = plat::WorldCell(z);
    g_Map.UpdateVisibleArea(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ);
    if (m_Pos.AdvanceStep()) {
        // The walk ends standing on the middle of its cell.
        m_matWorld.m[3][0] = static_cast<float>(m_Pos.cell[0].cellX) * 8.0f + 4.0f;
        m_matWorld.m[3][2] = static_cast<float>(m_Pos.cell[0].cellZ) * 8.0f + 4.0f;
        m_Pos.SetCell(m_Pos.cell[0].cellX, m_Pos.cell[0].cellZ);
        // With a move queued, m_Action stays on the walk, so StartQueuedRequest, later in the same
        // UpdateAction, goes through StartWalk's branch for a character already walking.
        if (m_NextAction.code != kOwnMove)
            m_Action.Clear();
        SetHeightStep(1);
        g_Camera.UpdateView();
        return;
    }
    SetMotion(7);
    // On the waypoint itself a new path step is needed at once; when there is none, the walk is
    // over.
    if (m_Pos.cell[0].cellX == m_Pos.cell[3].cellX && m_Pos.cell[0].cellZ == m_Pos.cell[3].cellZ &&
        TakePathStep() == 0) {
        m_Action.Clear();
        m_NextAction.Clear();
    }
    // Tested again because TakePathStep may have cleared the action on a blocked way.
    if (m_Action.code == kOwnMove) {
        // The world position follows the step cells.
        ComputeMoveStep(m_Pos.cell[1].cellX, m_Pos.cell[1].cellZ);
        StartTurnTo(m_Pos.cell[1].cellX, m_Pos.cell[1].cellZ);
        SetHeightStep(0);
    }
}

void CMyCharacter::StartQueuedRequest(bool bEnded) {
    CharAction queued = m_NextAction;
    switch (queued.code) {
    case kOwnMove:
        // A walk can be redirected at this point, while other actions must reach their motion end
        // first. If StartWalk fails, the move stays queued unless StartWalk itself emptied the
        // queue.
        if (m_Action.code == kOwnMove || bEnded) {
            if (m_Action.code != kOwnMove)
                m_Action.Clear();
            if (StartWalk(queued, 0))
                m_NextAction.Clear();
        }
        break;
    case kOwnPickUp:
    case kOwnAttack:
    case kOwnRide:
    case kOwnSkill:
        StartQueuedAction(queued);
        break;
    case kOwnModeChange:
        // The mode change waits until the character stands on the cell last recorded for it; until
        // then it stays queued.
        if (OnOwnTableCell(*this)) {
            m_Action.Clear();
            g_Pc.RequestModeChange(queued.kind);
            m_NextAction.Clear();
        }
        break;
    default:
        break;
    }
}

void CMyCharacter::RenderShadowMap() {
    if (m_LinkInfo.link == 1 || !m_bDrawn)
        return;
    const int mark = g_Map.FindGroundMark(-1, GetUniqueId());
    if (mark >= 0 && mark < CMapBase::kGroundMarks && g_Map.m_GroundMarks[mark].nType != -1) {
        // Clearing the flag also makes a RenderShadow call that follows return without drawing.
        m_bDrawn = 0;
        return;
    }
    DrawShadowMap();
}

void CMyCharacter::RenderShadow() {
    if (m_LinkInfo.link == 1 || !m_bDrawn)
        return;
    ProjectShadow();
}
