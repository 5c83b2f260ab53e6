#pragma once

// The effect manager: effect sets and the 1024 effect instances.
// TODO: the effects subsystem; these are the services the dispatcher calls.
class CEffectManager {
public:
    // Particle type 19 over the ground cell for item codes 0x10009D00 to
    // 0x10009D07; nothing for other codes.
    void AddDropItemEffect(int nItemCode, int nCell);
    // The effect sets, then their meshes and textures (start-up loading).
    void LoadAll();
    void LoadResources();
    // Starts effect set nSet on the actor (unique id, NPC table index or -1
    // for a player) with its kind and start value.
    void AddEffect(int nSet, int nUnique, int nTableIndex, float fParam, int nKind, float fStart);
};

extern CEffectManager g_EffectManager;
