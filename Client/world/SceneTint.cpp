#include "world/SceneTint.h"

#include "app/Placeholder.h"

void CSceneTint::Update() {
    // TODO: the tint's fades.
}

uint32_t CSceneTint::GetClearColour() const {
    // TODO: the fog colour of the map.
    return 0xFF000000u;
}

uint32_t CSceneTint::GetFogColour() const {
    // TODO: the mood's fog colour; until then the constructed one.
    return 0xffd5e4c6u;
}

void CSceneTint::HandleMessage(int nKind, int nValue) {
    // TODO: the weather change.
    PlaceholderCall("CSceneTint::HandleMessage(%d,%d)", nKind, nValue);
}
