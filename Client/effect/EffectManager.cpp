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

void CEffectManager::AddEffect(int nSet, int nUnique, int nTableIndex, float fParam, int nKind,
                               float fStart) {
    // TODO: the effect instance of the set on the actor.
    PlaceholderCall("CEffectManager::AddEffect(%d,%d,%d,%.1f,%d,%.2f)", nSet, nUnique, nTableIndex, fParam,
                    nKind, fStart);
}
