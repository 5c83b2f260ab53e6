#pragma once

// The effect manager: effect sets and the 1024 effect instances.
// TODO: the effects subsystem; these are the services the dispatcher calls.
class CEffectManager {
public:
    // Particle type 19 over the ground cell for item codes 0x10009D00 to
    // 0x10009D07; nothing for other codes.
    void AddDropItemEffect(int nItemCode, int nCell);
    // Starts effect set nSet of kind nKind on the target after fDelay seconds.
    void AddEffect(float fDelay, int nSet, int nKind, float fParam, int nTargetUniq, int nTargetIndex);
    // Ends the matching effect instances.
    void RemoveEffect(int nSet, int nKind, int nTargetUniq, int nTargetIndex);
    // The effect sets, then their meshes and textures (start-up loading).
    void LoadAll();
    void LoadResources();
};

extern CEffectManager g_EffectManager;
