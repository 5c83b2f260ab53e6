#pragma once

#include <cstdint>

// The minimap (a member of the application object).
// TODO: the minimap itself.
class CMiniMap {
public:
    void OnNpcLocation(const uint8_t* pMsg);
    void ClearNpcLocations();
    // Makes the minimap's textures.
    void Create();
    // Draws the minimap window around the player; called between a sprite end and begin.
    void Render();
};
