// Effects on actors, NPCs and dropped items.
#include "effect/EffectManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the effects on actors are built.

void CEffectManager::AddChainEffect(int nLevel, int nTargetUniq, int nTargetIndex) {
    PlaceholderCall("CEffectManager::AddChainEffect(%d,%d,%d)", nLevel, nTargetUniq, nTargetIndex);
}

void CEffectManager::AddActionEffect143(int nTargetUniq, int nTargetIndex) {
    PlaceholderCall("CEffectManager::AddActionEffect143(%d,%d)", nTargetUniq, nTargetIndex);
}

void CEffectManager::AddActionEffect143Sound195(int nTargetUniq, int nTargetIndex, int /*nUnused1*/,
                                                int /*nUnused2*/) {
    PlaceholderCall("CEffectManager::AddActionEffect143Sound195(%d,%d)", nTargetUniq, nTargetIndex);
}
