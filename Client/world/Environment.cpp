#include "world/Environment.h"

#include "app/Placeholder.h"

void CEnvironment::Update() {
    // TODO: the plants' sway.
}

void CEnvironment::Load() {
    // TODO: the plant tables.
    PlaceholderCall("CEnvironment::Load()");
}
