#include "world/Camera.h"

// The view offset carries the view: T(-d) x look-at(eye, at) is the view
// from eye + d toward at + d.

void CCamera::StartGlide(const plat::Vec3& vFrom, const plat::Vec3& vTo, int nFrames) {
    const int frames = nFrames < 1 ? 1 : nFrames;
    const float n = static_cast<float>(frames);
    m_vGlideStep = {(vTo.x - vFrom.x) / n, (vTo.y - vFrom.y) / n, (vTo.z - vFrom.z) / n};
    m_nGlideFrames = frames;
}

bool CCamera::StepGlide() {
    if (m_nGlideFrames <= 0)
        return false;
    --m_nGlideFrames;
    m_matViewOffset.m[3][0] -= m_vGlideStep.x;
    m_matViewOffset.m[3][1] -= m_vGlideStep.y;
    m_matViewOffset.m[3][2] -= m_vGlideStep.z;
    return true;
}

void CCamera::ResetGlide() {
    m_nGlideFrames = 0;
    m_vGlideStep = {0.0f, 0.0f, 0.0f};
    m_matViewOffset = plat::Matrix4::Identity();
}

plat::Vec3 CCamera::GlideShift() const {
    return {-m_matViewOffset.m[3][0], -m_matViewOffset.m[3][1], -m_matViewOffset.m[3][2]};
}
