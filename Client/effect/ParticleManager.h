#pragma once

// The running particle systems.
// TODO: the particle systems; until then there are none.
class CParticleManager {
public:
    // Removes every running particle system (a map load).
    void RemoveAllParticleSys();
};

extern CParticleManager g_ParticleManager;
