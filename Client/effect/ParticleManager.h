#pragma once

class CCharacter;

// The running particle systems.
// TODO: the particle systems; until then there are none.
class CParticleManager {
public:
    // Removes every running particle system (a map load).
    void RemoveAllParticleSys();
    // Particle system nKind bound to a character.
    void AddParticleSys(int nKind, const CCharacter* pChr, float fValue);
};

extern CParticleManager g_ParticleManager;
