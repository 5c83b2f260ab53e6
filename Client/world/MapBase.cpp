#include "world/MapBase.h"

void CMapBase::RemoveFinishedNpcs() {
    // TODO: the NPC table.
}
