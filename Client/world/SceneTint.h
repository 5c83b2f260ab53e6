#pragma once

// The ambient tint of the scene (weather and flashes).
// TODO: the tint itself.
class CSceneTint {
public:
    void HandleMessage(int nKind, int nValue);
};

extern CSceneTint g_SceneTint;
