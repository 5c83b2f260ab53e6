#include "world/SceneTint.h"

#include "app/Placeholder.h"

void CSceneTint::HandleMessage(int nKind, int nValue) {
    // TODO: the weather change.
    PlaceholderCall("CSceneTint::HandleMessage(%d,%d)", nKind, nValue);
}
