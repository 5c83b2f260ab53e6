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

void CEffectManager::AddEffect(float fDelay, int nSet, int nKind, float fParam, int nTargetUniq,
                               int nTargetIndex) {
    // TODO: the effect instances.
    PlaceholderCall("CEffectManager::AddEffect(%.2f,%d,%d,%.1f,%d,%d)", fDelay, nSet, nKind, fParam,
                    nTargetUniq, nTargetIndex);
}

void CEffectManager::RemoveEffect(int nSet, int nKind, int nTargetUniq, int nTargetIndex) {
    // TODO: the effect instances.
    PlaceholderCall("CEffectManager::RemoveEffect(%d,%d,%d,%d)", nSet, nKind, nTargetUniq, nTargetIndex);
}
