#pragma once

// The camera of the world and the login scenes.
// TODO: the camera; until then it does not move.
class CCamera {
public:
    // Steps the automatic camera paths of the login scenes.
    void UpdateAutoCamera();
    // Steps a running screen shake.
    void UpdateShake();
};

extern CCamera g_Camera;
