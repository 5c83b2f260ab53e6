#pragma once

#include "platform/MathTypes.h"
#include "world/AutoCameraPath.h"

#include <bitset>
#include <cstdint>

namespace plat {
class GfxDevice;
}

// The camera of the world and the login scenes.
// TODO: the camera; until then it does not move.
class CCamera {
public:
    CCamera();

    // Steps the automatic camera paths of the login scenes (not in the
    // world): between two points the six values are interpolated, after a
    // whole second the point index moves on; at the end of the path the
    // camera keeps the end point.
    void UpdateAutoCamera();
    // Steps a running screen shake.
    void UpdateShake();

    // Starts a recorded camera path: 1 only stamps the time (a character was
    // chosen); 0 takes the last point of file 0 at once and sends the server
    // choice (even without the file), then no path runs; 2 to 4 play their
    // file forwards, 5 to 7 play files 2 to 4 backwards. The running id or a
    // missing file starts nothing.
    void StartAutoCamera(uint8_t byPathId);
    // Reads "AutoCamera_<nFile>.dat"; false (logged once per file) when it is
    // missing or bad.
    bool LoadAutoCameraPath(int nFile, AutoCameraPath& path);

    uint8_t m_byAutoPathId = 255; // 255 none, 200 and above idle
    int m_nAutoTime = 0;          // start time of the path, ms
    int m_nAutoIndex = 0;         // the current point of the path
    AutoCameraPath m_AutoPath;    // the path that runs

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
    float m_fPitch = -0.3f;
    float m_fDistance = 80.0f;
    float m_fZoomGoal = 80.0f; // the distance the eye height is built from
    int m_nViewCellX = 0;
    int m_nViewCellY = 0;

private:
    // Puts the camera on point nIndex of the running path.
    void TakeAutoPoint(int nIndex);
    void SendServerChoice();

    std::bitset<256> m_PathFileLogged; // files whose fault was logged
};

extern CCamera g_Camera;
