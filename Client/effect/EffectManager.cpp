#include "effect/EffectManager.h"

#include "app/Placeholder.h"

void CEffectManager::AddDropItemEffect(int nItemCode, int nCell) {
    // TODO: the particle system over the cell.
    PlaceholderCall("CEffectManager::AddDropItemEffect(%d,%d)", nItemCode, nCell);
}
