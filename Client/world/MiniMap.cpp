#include "world/MiniMap.h"

#include "app/Placeholder.h"

// TODO: placeholders until the minimap is built.

void CMiniMap::OnNpcLocation(const uint8_t* pMsg) {
    PlaceholderCall("CMiniMap::OnNpcLocation(@%u)", pMsg[0]);
}

void CMiniMap::ClearNpcLocations() {
    PlaceholderCall("CMiniMap::ClearNpcLocations()");
}

void CMiniMap::Create() {
    // TODO: the minimap's textures.
    PlaceholderCall("CMiniMap::Create()");
}

void CMiniMap::Render() {
    // TODO: the minimap window, its arrows, marks and labels.
}
