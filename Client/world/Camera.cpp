/*
 * Turns a target point, yaw, pitch and distance into the eye, the view and projection matrices and
 * six frustum planes. UpdateView is the centre: it refreshes the target, applies the map-edge,
 * terrain and angle limits in that order, builds the view, then the projection, and takes the
 * planes from their product. Input velocities reach it through ApplyInputMotion. The shake step
 * calls BuildView directly, so the planes and the inverse view stay those of the last UpdateView.
 * Matrices computed while the device cannot be set are kept with a pending flag, which holds back
 * later partial updates until all three transforms go out together.
 */
#include "world/Camera.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "sound/SoundInputs.h"
#include "sound/SoundSystem.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

uint8_t g_bFarView = 0;

namespace {

// Radians. A negative pitch still leaves the eye above the target, because BuildView adds a lift
// as well: at -1.1 with distance and lift 80 the height is 80 - 71.3 = 8.7.
constexpr float kPitchMin = -1.1f;
constexpr float kPitchMax = 1.0f;
constexpr float kYawFull = 6.28f;
constexpr float kLookAtRise = 12.0f;
constexpr float kEyeOverTerrain = 10.0f;
constexpr float kEdgeMargin = 64.0f;
constexpr int kActionCameraHold = 351; // the own character's camera motions
constexpr int kActionCameraMove = 355;

int OwnActionCode() {
    return g_Pc.m_MyCharacter.m_Action.code;
}

bool InWorld() {
    return g_App.m_nGameMode == CClientApp::kModeWorld;
}

// Map 0: the login and select scenes, where no map is loaded yet (-1) or
// map 0 is.
bool OnSelectMap() {
    return g_Map.m_nLoadedMap == 0 || g_Map.m_nLoadedMap == -1;
}

bool IsIndoorLoadedMap() {
    return g_GameRules.IsIndoorMap(g_Map.m_nLoadedMap);
}

// The horizontal offset of the eye from the target at a distance.
void EyeGroundOffset(float fYaw, float fPitch, float fDistance, float& fX, float& fZ) {
    // Yaw 0 puts the eye on the -z side: pitch 0 and distance 80 give the offset (0, -80).
    const float fAcross = std::cos(fPitch) * fDistance;
    fX = fAcross * std::sin(fYaw);
    fZ = -fAcross * std::cos(fYaw);
}

// The part of the segment from a to b (a fraction of it) before it crosses
// out of [lo, hi]; 1 when b lies inside.
float InsideFraction(float a, float b, float lo, float hi) {
    // The bound that b crosses, or b itself when it is inside. From a = 100 to b = 40 with lo = 64
    // the result is (64 - 100) / -60 = 0.6.
    const float fEdge = b < lo ? lo : b > hi ? hi : b;
    if (fEdge == b)
        return 1.0f;
    const float d = b - a;
    // Both ends are the same point outside the range, so nothing of the segment is usable and the
    // division must be avoided.
    if (d == 0.0f)
        return 0.0f;
    return std::clamp((fEdge - a) / d, 0.0f, 1.0f);
}

} // namespace

CCamera::CCamera() : m_OwnerThread(std::this_thread::get_id()) {
    for (int(&cell)[2] : m_ViewLineCells)
        cell[0] = cell[1] = -1;
    // The clocks start at the current frame time, so that a first elapsed time is not counted from
    // zero.
    const int nNow = static_cast<int>(LoadFrameTime());
    m_nAutoTime = nNow;
    m_nShakeFrameTime = nNow;
    m_nShakeClock = nNow;
    m_nShakeEnd = nNow;
}

bool CCamera::OnOwnerThread() const {
    return std::this_thread::get_id() == m_OwnerThread;
}

void CCamera::SetTransforms(plat::GfxDevice* pDevice) {
    if (pDevice == nullptr || !OnOwnerThread()) {
        m_bTransformsPending = 1;
        return;
    }
    pDevice->SetTransform(plat::kTransformWorld, m_matWorld);
    pDevice->SetTransform(plat::kTransformView, m_matView);
    pDevice->SetTransform(plat::kTransformProjection, m_matProj);
    // Cleared only after all three are set; until then SetViewTransform and SetProjection keep to
    // storing their matrices.
    m_bTransformsPending = 0;
}

void CCamera::SetViewTransform() {
    // While a full set is pending, the view alone would be combined with an old world and
    // projection on the device, so it waits for the others.
    if (m_bTransformsPending || g_pDevice == nullptr || !OnOwnerThread()) {
        m_bTransformsPending = 1;
        return;
    }
    g_pDevice->SetTransform(plat::kTransformView, m_matView);
}

void CCamera::ApplyPendingTransforms() {
    if (m_bTransformsPending && g_pDevice != nullptr && OnOwnerThread())
        SetTransforms(g_pDevice);
}

void CCamera::BeginInputFrame(float fSeconds) {
    // The steps scale with the frame time, but the decay is per call: a yaw velocity of 1 goes
    // 0.3, 0.09, 0.027, 0.0081 and then falls under the 0.005 threshold of ApplyInputMotion.
    m_fZoomStep = fSeconds * 4.0f;
    m_fRotateStep = fSeconds * 0.5f;
    m_fZoomVelocity *= 0.3f;
    m_fYawVelocity *= 0.3f;
    m_fPitchVelocity *= 0.3f;
}

plat::HResult CCamera::InitView(plat::GfxDevice* pDevice, int nCellX, int nCellY) {
    if (pDevice == nullptr)
        return plat::kFail;
    m_nViewCellX = nCellX;
    m_nViewCellY = nCellY;
    // Cells are 8 units wide. The starting eye stands 55 high and 104 units towards +z from the
    // cell; this view holds until UpdateView rebuilds it from the angles.
    const float fX = static_cast<float>(nCellX) * 8.0f;
    const float fZ = static_cast<float>(nCellY) * 8.0f;
    m_vEye = {fX, 55.0f, fZ + 104.0f};
    m_vLookAt = {fX, 0.0f, fZ};
    m_vUp = {0.0f, 1.0f, 0.0f};
    const float fGround = g_Map.GetTerrainHeight(nCellX, nCellY);
    // In the world the target belongs to the followed actor; elsewhere it is the cell's ground
    // point.
    if (InWorld())
        UpdateTargetPosition();
    else
        m_vTarget = {fX, fGround, fZ};
    m_fTargetGround = fGround;
    m_matSpare = plat::Matrix4::Identity();
    m_matViewOffset = plat::Matrix4::Identity();
    m_matWorld = plat::Matrix4::Identity();
    m_matView = plat::LookAtLH(m_vEye, m_vLookAt, m_vUp);
    m_bTransformsPending = 1; // SetProjection leaves the device to SetTransforms
    SetProjection();
    SetTransforms(pDevice);
    return plat::kOk;
}

void CCamera::SetProjection() {
    float fAspect = 1.333f;
    const int nScreen = g_App.m_Settings.byScreen;
    if (nScreen == 4 || nScreen == 5)
        fAspect = 1.6f;
    else if (nScreen >= 6 && nScreen <= 8)
        fAspect = 1.778f;
    float fNear = 10.0f, fFar = 3000.0f;
    // Tested before the game mode, so a map size of 0 takes the short range in the world too.
    if (g_Map.m_nMapSize == 0) {
        fNear = 1.0f;
        fFar = 500.0f;
    } else if (InWorld()) {
        fNear = 1.0f;
        fFar = 2500.0f;
    }
    m_matProj = plat::PerspectiveFovLH(std::numbers::pi_v<float> / 4.0f, fAspect, fNear, fFar);
    // The new matrix is already stored, so a postponed call loses nothing: SetTransforms sends it
    // later with the world and view.
    if (m_bTransformsPending || g_pDevice == nullptr || !OnOwnerThread()) {
        m_bTransformsPending = 1;
        return;
    }
    g_pDevice->SetTransform(plat::kTransformProjection, m_matProj);
}

// Distance and zoom goal are set together because BuildView takes the horizontal reach from one
// and UpdateView the eye lift from the other. The matrices are not touched; UpdateView must
// follow.
void CCamera::SetView(float fYaw, float fPitch, float fDistance) {
    m_fYaw = fYaw;
    m_fPitch = fPitch;
    m_fDistance = fDistance;
    m_fZoomGoal = fDistance;
}

void CCamera::SetDefaultView() {
    // Map type 1 wins over the select-map test. The select view's 130 is above the 120 that
    // ClampAngles allows there, so the next UpdateView cuts m_fDistance to 120 while the zoom goal
    // stays 130.
    if (g_Map.m_nMapType == 1)
        SetView(0.84f, -0.2f, 100.0f);
    else if (OnSelectMap())
        SetView(5.1f, -0.6f, 130.0f);
    else
        SetView(0.0f, 0.0f, 80.0f);
}

void CCamera::ToggleFarView() {
    g_bFarView = g_bFarView ? 0 : 1;
    // A block is 16 units, so 64 per block puts the far plane at four times the map's side.
    m_matProj = plat::PerspectiveFovLH(std::numbers::pi_v<float> / 4.0f, 1.333f, 1.0f,
                                       static_cast<float>(g_Map.m_nMapSize) * 64.0f);
}

void CCamera::UpdateTargetPosition() {
    // In character select the target is left to whoever set it, such as a recorded path; during
    // motion 351 it stays where it was.
    if (g_App.m_nGameMode == CClientApp::kModeCharacterSelect || OwnActionCode() == kActionCameraHold)
        return;
    plat::Matrix4 m;
    if (m_nFollowNpcKind == -1) {
        // A player who left keeps the target where it was, rather than
        // jumping to the own character.
        if (m_nFollowId != -1 && m_nFollowId != g_Pc.GetMyUniqueId() &&
            g_Pc.GetPcCharacter(m_nFollowId) == nullptr)
            return;
        m = g_Pc.GetPcMatrix(m_nFollowId);
    } else {
        // An NPC that is gone leaves the target where it was.
        const int nSlot = g_Map.FindNpc(m_nFollowNpcKind, m_nFollowId, -1);
        // The slot is checked before it indexes the NPC table.
        if (nSlot < 0 || nSlot >= CMapBase::kNpcSlots)
            return;
        m = g_Map.m_NpcTable[nSlot].m_matWorld;
    }
    // Row 3 of the world matrix holds the translation.
    m_vTarget = {m.m[3][0], m.m[3][1], m.m[3][2]};
}

float CCamera::MinDistance() const {
    return g_Pc.m_MyCharacter.IsRiding() ? 24.0f : 12.0f;
}

float CCamera::MaxDistance() const {
    // A wide bound outside the world; Zoom and ClampAngles put 42 to 120 in its place on the
    // select map.
    if (!InWorld())
        return 2000.0f;
    return IsIndoorLoadedMap() ? 150.0f : 250.0f;
}

int CCamera::Zoom(float fChange) {
    float fMin = MinDistance(), fMax = MaxDistance();
    // Map type 1 has a fixed distance outdoors and allows zooming up to 150 indoors.
    if (g_Map.m_nMapType == 1) {
        if (!IsIndoorLoadedMap())
            return 0;
        fMax = std::min(fMax, 150.0f);
    }
    if (OnSelectMap()) {
        fMin = 42.0f;
        fMax = 120.0f;
    }
    // At a limit the clamp gives back the old distance and the result is 0, which spares the
    // caller a rebuild: 248 + 5 becomes 250 and returns 1, the next step outwards returns 0.
    const float fNew = std::clamp(m_fDistance + fChange, fMin, fMax);
    if (fNew == m_fDistance)
        return 0;
    // The change starts from the current distance, which the edge or terrain limit may have
    // altered, and that result becomes the new goal.
    m_fDistance = fNew;
    m_fZoomGoal = fNew;
    return 1;
}

uint8_t CCamera::Rotate(float fYawChange, float fPitchChange, bool bYaw) {
    if (!bYaw) {
        const float fPitch = std::clamp(m_fPitch + fPitchChange, kPitchMin, kPitchMax);
        if (fPitch == m_fPitch)
            return m_byRotateAllowed = 0;
        // Only the part that fits is kept: pitch 0.95 with a change of 0.1 turns by 0.05.
        fPitchChange = fPitch - m_fPitch;
    }
    // Map type 1 permits turning the yaw indoors and nothing else.
    if (g_Map.m_nMapType == 1 && !(bYaw && IsIndoorLoadedMap()))
        return m_byRotateAllowed = 0;
    m_byRotateAllowed = 1;
    const int nAction = OwnActionCode();
    // The motions 351 and 355 leave the angles alone but still report the rotation as allowed, so
    // ApplyInputMotion rebuilds the view.
    if (nAction == kActionCameraHold || nAction == kActionCameraMove)
        return m_byRotateAllowed;
    if (InWorld())
        ClampToMapEdge();
    if (bYaw) {
        // The yaw may leave its range here; ClampAngles wraps it in the next UpdateView.
        m_fYaw += fYawChange;
        m_bDirectionChanged = 1;
    } else
        m_fPitch += fPitchChange;
    return m_byRotateAllowed;
}

void CCamera::ApplyInputMotion() {
    // Any change rebuilds the view, not only the last call's.
    bool bChanged = false;
    // The velocities shrink by a factor and so fade slowly towards 0; the thresholds cut that tail
    // off, or the view would be rebuilt for changes too small to see.
    if (std::fabs(m_fZoomVelocity) >= 0.05f)
        bChanged |= Zoom(m_fZoomStep * m_fZoomVelocity) != 0;
    if (std::fabs(m_fYawVelocity) >= 0.005f)
        bChanged |= Rotate(m_fRotateStep * m_fYawVelocity, 0.0f, true) != 0;
    if (std::fabs(m_fPitchVelocity) >= 0.005f)
        bChanged |= Rotate(0.0f, m_fRotateStep * m_fPitchVelocity, false) != 0;
    if (!bChanged)
        return;
    // Must come before the visible area, which outside the world is centred on the target that
    // UpdateView refreshes.
    UpdateView();
    if (InWorld())
        g_Map.UpdateVisibleArea(g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0));
    else
        g_Map.UpdateVisibleArea(plat::WorldCell(m_vTarget.x), plat::WorldCell(m_vTarget.z));
}

void CCamera::ClampToMapEdge() {
    const float fLo = kEdgeMargin;
    const float fHi = static_cast<float>(g_Map.m_nMapSize) * 16.0f - kEdgeMargin;
    // With 8 blocks or fewer the two margins meet (8 * 16 - 64 = 64) and no inner area is left to
    // clamp to.
    if (fHi <= fLo)
        return;
    float fX, fZ;
    // Measured from the zoom goal and not the current distance, so a shortened distance grows
    // again as the target moves inwards.
    EyeGroundOffset(m_fYaw, m_fPitch, m_fZoomGoal, fX, fZ);
    const float fEyeX = m_vTarget.x + fX, fEyeZ = m_vTarget.z + fZ;
    const float fInX = InsideFraction(m_vTarget.x, fEyeX, fLo, fHi);
    const float fInZ = InsideFraction(m_vTarget.z, fEyeZ, fLo, fHi);
    // The smaller fraction satisfies both axes and keeps the eye on its line to the target. With
    // target x 100, eye x 40 and goal 60 the fraction 0.6 gives distance 36, which puts the eye at
    // 64.
    if (fInX < 1.0f || fInZ < 1.0f)
        m_fDistance = m_fZoomGoal * std::min(fInX, fInZ);
}

float CCamera::TerrainHeightAt(float fX, float fZ) {
    // Two cells make a block, so half the grid side is the most blocks the height grid can serve.
    const int nBlocks = std::min(g_Map.m_nMapSize, CMapBase::kGridSide / 2);
    if (nBlocks <= 0)
        return 0.0f;
    const float fBX = fX / 16.0f, fBZ = fZ / 16.0f;
    // Block and fraction are both clamped, so a point off the map takes the height of the nearest
    // edge. x = 40 gives 2.5: block 2, u = 0.5, between cells 4 and 6.
    const int bx = std::clamp(static_cast<int>(std::floor(fBX)), 0, nBlocks - 1);
    const int bz = std::clamp(static_cast<int>(std::floor(fBZ)), 0, nBlocks - 1);
    const float u = std::clamp(fBX - static_cast<float>(bx), 0.0f, 1.0f);
    const float v = std::clamp(fBZ - static_cast<float>(bz), 0.0f, 1.0f);
    // A block corner carries the height of the cell it starts (cell 2b); the
    // far corners of the last block take the map's last cell.
    const int nLastCell = 2 * nBlocks - 1;
    auto corner = [&](int cx, int cz) {
        return static_cast<float>(
            g_Map.m_HeightGrid[std::min(2 * cz, nLastCell)][std::min(2 * cx, nLastCell)].height);
    };
    const float h00 = corner(bx, bz), h01 = corner(bx, bz + 1);
    const float h11 = corner(bx + 1, bz + 1), h10 = corner(bx + 1, bz);
    // The block is drawn as (x0 z0, x0 z1, x1 z1) and (x1 z1, x1 z0, x0 z0).
    if (u <= v)
        return h00 + v * (h01 - h00) + u * (h11 - h01);
    // On the diagonal, u == v, both formulas reduce to h00 + u * (h11 - h00), so the height has no
    // step between the triangles.
    return h00 + u * (h10 - h00) + v * (h11 - h10);
}

float CCamera::ShakeOffset() const {
    if (m_fShakePhase == 0.0f)
        return 0.0f;
    // The swing shrinks as the phase grows: its amplitude is about 1.4 units at the start and 0.4
    // at phase 0.5.
    return 2.0f * std::sin(60.0f * m_fShakePhase) * (0.7f - m_fShakePhase);
}

void CCamera::KeepAboveTerrain() {
    const float fShake = ShakeOffset();
    float fX, fZ;
    EyeGroundOffset(m_fYaw, m_fPitch, m_fZoomGoal, fX, fZ);
    // The ground is sampled under the eye at the full zoom goal, the same distance the height
    // below is computed with.
    const float fFloor = TerrainHeightAt(m_vTarget.x + fX, m_vTarget.z + fZ) + kEyeOverTerrain;
    const float fEyeY = m_vTarget.y + m_fZoomGoal + std::sin(m_fPitch) * m_fZoomGoal + fShake;
    if (fEyeY > fFloor)
        return;
    // The same horizontal distance, the eye raised onto the floor.
    const float h = std::cos(m_fPitch) * m_fZoomGoal;
    // How far the eye without its pitch term stands above the floor; the new pitch must lower it
    // by exactly this. Target 0, goal 80, pitch -1.1 and floor 20 give h = 36.3 and o = 60, hence
    // pitch -1.03, distance 70.1 and an eye height of 80 - 60 = 20.
    const float o = fShake + m_fZoomGoal + m_vTarget.y - fFloor;
    m_fPitch = std::atan2(-o, h);
    m_fDistance = std::sqrt(h * h + o * o);
}

void CCamera::ClampAngles(bool bWorldLimits) {
    // A wrap jumps to the other end and drops the overshoot: -0.01 becomes 6.28, a little under a
    // full turn.
    if (m_fYaw < 0.0f)
        m_fYaw = kYawFull;
    else if (m_fYaw > kYawFull)
        m_fYaw = 0.0f;
    if (OnSelectMap() && !bWorldLimits) {
        m_fYaw = std::clamp(m_fYaw, 5.0f, 6.0f);
        m_fPitch = std::clamp(m_fPitch, -0.9f, 0.2f);
        m_fDistance = std::clamp(m_fDistance, 42.0f, 120.0f);
        return;
    }
    m_fPitch = std::clamp(m_fPitch, kPitchMin, kPitchMax);
    // MaxDistance would allow 2000 outside the world, so the world's values are chosen here
    // directly when they are asked for.
    const float fMax = bWorldLimits ? (IsIndoorLoadedMap() ? 150.0f : 250.0f) : MaxDistance();
    m_fDistance = std::clamp(m_fDistance, MinDistance(), fMax);
}

void CCamera::BuildView(float fEyeLift, float fShake) {
    const float fCos = std::cos(m_fPitch);
    m_vEyeOffset = {fCos * std::sin(m_fYaw) * m_fDistance, std::sin(m_fPitch) * m_fDistance,
                    -fCos * std::cos(m_fYaw) * m_fDistance};
    // The shake goes into both the eye and the look-at point, so the picture moves up and down
    // without tilting.
    m_vEye = {m_vTarget.x + m_vEyeOffset.x, m_vTarget.y + fEyeLift + m_vEyeOffset.y + fShake,
              m_vTarget.z + m_vEyeOffset.z};
    m_vLookAt = {m_vTarget.x, m_vTarget.y + fShake + kLookAtRise, m_vTarget.z};
    m_vUp = {0.0f, 1.0f, 0.0f};
    // The angle from the eye down to the look-at point. Pitch 0 with distance and goal 80 gives
    // atan(68 / 80), about 0.70.
    m_fLookDownAngle =
        std::atan((m_fDistance * std::sin(m_fPitch) + m_fZoomGoal - kLookAtRise) / (m_fDistance * fCos));
    // Vectors are rows here, so the offset on the left moves world points before the look-at
    // transform.
    m_matView = plat::Multiply(m_matViewOffset, plat::LookAtLH(m_vEye, m_vLookAt, m_vUp));
    SetViewTransform();
}

void CCamera::UpdateView() {
    UpdateTargetPosition();
    if (InWorld()) {
        ClampToMapEdge();
        KeepAboveTerrain();
    }
    // Runs after the edge and terrain steps, so the pitch and distance they produce are also held
    // to the limits.
    ClampAngles(false);
    BuildView(m_fZoomGoal, ShakeOffset());
    SetSoundCamera(m_vEye, m_vLookAt);

    // A singular view falls back to the identity instead of leaving an unusable inverse.
    if (!plat::Inverse(m_matView, m_matInvView))
        m_matInvView = plat::Matrix4::Identity();
    m_matBillboard = plat::RotationY(-m_fYaw);
    m_vLookDir = plat::Subtract(m_vLookAt, m_vEye);

    // The projection of this state first: the planes would otherwise come
    // from the previous one (the identity on a new camera).
    SetProjection();
    const plat::Matrix4 m = plat::Multiply(m_matView, m_matProj);
    // Column 3 plus or minus column 0, 1 or 2 of view x projection.
    constexpr struct {
        int nColumn;
        float fSign;
    } kPlaneOf[6] = {{0, -1.0f}, {0, 1.0f}, {1, 1.0f}, {1, -1.0f}, {2, -1.0f}, {2, 1.0f}};
    for (int p = 0; p < 6; ++p) {
        float* plane = m_Planes[p];
        for (int r = 0; r < 4; ++r)
            plane[r] = m.m[r][3] + kPlaneOf[p].fSign * m.m[r][kPlaneOf[p].nColumn];
        // With normals of length 1 a plane's value is a distance in world units, as PlaneReach
        // needs to add box extents to it. A zero normal is left undivided.
        const float fLength = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (fLength > 0.0f)
            for (float& f : m_Planes[p])
                f /= fLength;
    }
}

void CCamera::StartShake(float fDelayMs, int nDurationMs) {
    const int nNow = static_cast<int>(g_dwFrameTime);
    m_fShakeDelay = fDelayMs;
    // The end includes the delay: frame time 10000, delay 500 and duration 2000 end at 12500. The
    // sound starts at once, before the delay has run out.
    m_nShakeEnd = nNow + static_cast<int>(fDelayMs) + nDurationMs;
    m_nShakeFrameTime = nNow;
    m_fShakePhase = 0.0f;
    m_byShakeState = 1;
    g_SoundSystem.StopSound(kShakeSound);
    g_SoundSystem.PlaySound(kShakeSound, 0.0f, 0.0f, 0.0f);
}

void CCamera::UpdateShake() {
    const int nNow = static_cast<int>(g_dwFrameTime);
    // Whole milliseconds: the count-down reaches 0 exactly.
    const float fElapsedMs = static_cast<float>(nNow - m_nShakeFrameTime);
    m_nShakeFrameTime = nNow;
    if (m_byShakeState == 1) {
        m_fShakeDelay -= fElapsedMs;
        if (m_fShakeDelay > 0.0f)
            return;
        m_fShakeDelay = 0.0f;
        // Phase 0 means that no shake runs, so the start must lie above it. The clock is set to
        // now, which makes the first step add nothing.
        m_fShakePhase = 0.01f;
        m_byShakeState = 2;
        m_nShakeClock = nNow;
    }
    if (m_fShakePhase == 0.0f)
        return;
    m_fShakePhase += static_cast<float>(nNow - m_nShakeClock) / 1000.0f;
    m_nShakeClock = nNow;
    // The phase repeats every half second and the swing starts large again: 0.51 becomes 0.01. The
    // strict comparison keeps the result above 0.
    if (m_fShakePhase > 0.5f)
        m_fShakePhase -= 0.5f;
    // At the end the phase is cleared before the view below is built, so this last build puts the
    // camera back without an offset.
    if (nNow - m_nShakeEnd >= 0) {
        m_fShakePhase = 0.0f;
        m_byShakeState = 0;
        g_SoundSystem.StopSound(kShakeSound);
    }
    ClampAngles(true);
    // The eye lift here is the distance, where UpdateView passes the zoom goal.
    BuildView(m_fDistance, ShakeOffset());
}

namespace {

// The most a plane's value reaches over a box: its centre's value plus the
// half extents along the plane's normal.
inline float PlaneReach(const float* p, float x, float y, float z, float hx, float hy, float hz) {
    // For the plane x - 10 a box centred at 8 with half extent 3 reaches 8 - 10 + 3 = 1, so it
    // counts as visible although its centre is outside.
    return p[0] * x + p[1] * y + p[2] * z + p[3] + std::fabs(p[0]) * hx + std::fabs(p[1]) * hy +
           std::fabs(p[2]) * hz;
}

} // namespace

bool CCamera::IsBoxInFrustum(float fX, float fY, float fZ, float fHalfX, float fHalfY, float fHalfZ) const {
    // Only the right, left, bottom and top planes are tested, so the far plane does not reject a
    // box here. A box that just touches a plane from outside counts as hidden.
    for (int p = 0; p < 4; ++p)
        if (PlaneReach(m_Planes[p], fX, fY, fZ, fHalfX, fHalfY, fHalfZ) <= 0.0f)
            return false;
    return true;
}

bool CCamera::IsCubeInFrustum(float fX, float fY, float fZ, float fHalf) const {
    return IsBoxInFrustum(fX, fY, fZ, fHalf, fHalf, fHalf);
}

bool CCamera::IsBoxInFrustumMinMax(float fMinX, float fMinY, float fMinZ, float fSizeX, float fSizeY,
                                   float fSizeZ) const {
    const float hx = fSizeX * 0.5f, hy = fSizeY * 0.5f, hz = fSizeZ * 0.5f;
    // Five planes: unlike the centre form above, this one also drops boxes beyond the far plane.
    for (int p = 0; p < 5; ++p)
        if (PlaneReach(m_Planes[p], fMinX + hx, fMinY + hy, fMinZ + hz, hx, hy, hz) <= 0.0f)
            return false;
    return true;
}
