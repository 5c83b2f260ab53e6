#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

namespace plat {
class GfxDevice;
}

// The camera of the world and the login scenes.
// TODO: the camera; until then it does not move.
class CCamera {
public:
    // Steps the automatic camera paths of the login scenes.
    void UpdateAutoCamera();
    // Steps a running screen shake.
    void UpdateShake();

    // Starts a recorded camera path (path 0 sends the server choice).
    void StartAutoCamera(uint8_t byPathId);

    uint8_t m_byAutoPathId = 255; // 255 none, 200 and above idle
    int m_nAutoTime = 0;          // start time of the path, ms

    // The input step of one update (the frame time in seconds): sets the
    // step factors and lets the input velocities die down.
    void BeginInputFrame(float fSeconds);
    // Zooms and turns by the input velocities.
    void ApplyInputMotion();

    float m_fZoomStep = 0.0f;   // zoom step factor of the frame
    float m_fRotateStep = 0.0f; // rotation step factor of the frame
    float m_fZoomVelocity = 0.0f;
    float m_fYawVelocity = 0.0f;
    float m_fPitchVelocity = 0.0f;

    plat::Vec3 m_vTarget = {0.0f, 0.0f, 0.0f}; // the point the camera looks at

    // The view: set up at a cell, the angles and distance, the matrices
    // from them, and the default angles of the world.
    void InitView(plat::GfxDevice* pDevice, int nCellX, int nCellY);
    void SetView(float fYaw, float fPitch, float fDistance);
    void UpdateView();
    void SetDefaultView();
    float m_fYaw = 0.0f;
    float m_fPitch = 0.0f;
    float m_fDistance = 0.0f;
    int m_nViewCellX = 0;
    int m_nViewCellY = 0;
};

extern CCamera g_Camera;
