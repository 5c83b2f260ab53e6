#include "world/Environment.h"

void CEnvironment::Update() {
    // TODO: the plants' sway.
}
