#include "effect/EffectManager.h"

#include "app/Placeholder.h"

void CEffectManager::AddDropItemEffect(int nItemCode, int nCell) {
    // TODO: the particle system over the cell.
    PlaceholderCall("CEffectManager::AddDropItemEffect(%d,%d)", nItemCode, nCell);
}

void CEffectManager::LoadAll() {
    // TODO: the effect sets.
    PlaceholderCall("CEffectManager::LoadAll()");
}

void CEffectManager::LoadResources() {
    // TODO: the effects' meshes and textures.
    PlaceholderCall("CEffectManager::LoadResources()");
}
