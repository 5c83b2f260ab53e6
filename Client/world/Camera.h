#pragma once

#include <cstdint>

// The 3D camera.
// TODO: the camera itself; until then only the auto-camera path state.
class CCamera {
public:
    // Starts a recorded camera path (path 0 sends the server choice).
    void StartAutoCamera(uint8_t byPathId);

    uint8_t m_byAutoPathId = 255; // 255 none, 200 and above idle
    int m_nAutoTime = 0;          // start time of the path, ms
};

extern CCamera g_Camera;
