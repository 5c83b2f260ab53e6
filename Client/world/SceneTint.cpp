#include "world/SceneTint.h"

void CSceneTint::Update() {
    // TODO: the tint's fades.
}

uint32_t CSceneTint::GetClearColour() const {
    // TODO: the fog colour of the map.
    return 0xFF000000u;
}
