#include "world/Camera.h"

#include "app/FrameTime.h"
#include "app/Placeholder.h"

// TODO: every operation below but the input step and the recorded paths
// (CameraAutoPath.cpp) is a placeholder until the camera is built.

CCamera::CCamera() {
    m_nAutoTime = static_cast<int>(g_dwFrameTime);
}

void CCamera::UpdateShake() {}

void CCamera::BeginInputFrame(float fSeconds) {
    m_fZoomStep = fSeconds * 4.0f;
    m_fRotateStep = fSeconds * 0.5f;
    m_fZoomVelocity *= 0.3f;
    m_fYawVelocity *= 0.3f;
    m_fPitchVelocity *= 0.3f;
}

// TODO: zooming and turning (and the view rebuilt after a change) arrive
// with the camera; until then the velocities only die down.
void CCamera::ApplyInputMotion() {}

// TODO: the view matrices; until then the view keeps its numbers only.
void CCamera::InitView(plat::GfxDevice* /*pDevice*/, int nCellX, int nCellY) {
    m_nViewCellX = nCellX;
    m_nViewCellY = nCellY;
}

void CCamera::SetView(float fYaw, float fPitch, float fDistance) {
    m_fYaw = fYaw;
    m_fPitch = fPitch;
    m_fDistance = fDistance;
    m_fZoomGoal = fDistance;
}

void CCamera::UpdateView() {}

void CCamera::SetDefaultView() {}
