#pragma once

// The camera of the world and the login scenes.
// TODO: the camera; until then it does not move.
class CCamera {
public:
    // Steps the automatic camera paths of the login scenes.
    void UpdateAutoCamera();
    // Steps a running screen shake.
    void UpdateShake();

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
};

extern CCamera g_Camera;
