// Other players appearing, moving and leaving.
#include "player/PcManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the other players are built.

void CPcManager::MakeTargetAction(CharAction& out, int nId) {
    PlaceholderCall("CPcManager::MakeTargetAction(%d)", nId);
    out = CharAction{};
    out.uniq = -1;
}

void CPcManager::RemovePc(int nId) {
    PlaceholderCall("CPcManager::RemovePc(%d)", nId);
}
