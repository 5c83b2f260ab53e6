#pragma once

#include <cstdint>

// The scene tint: light and fog colours by map and time, and the clear colour.
// TODO: the scene tint; until then the scene is cleared to black.
class CSceneTint {
public:
    // The 100-ms step of the tint.
    void Update();
    // The colour the back buffer is cleared to (0xAARRGGBB).
    uint32_t GetClearColour() const;
    // The fog colour of the outdoor world (0xAARRGGBB).
    uint32_t GetFogColour() const;

    void HandleMessage(int nKind, int nValue);
};

extern CSceneTint g_SceneTint;
