#pragma once

#include <cstdint>

// When the current scene started (frame clock, ms): the select scene's fades
// and the map-name banner time themselves from it.
extern uint32_t g_dwSceneStartTime;
