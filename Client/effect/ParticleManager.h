#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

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

// One particle emitter (the map's ambient particles).
// TODO: the particles; until then the emitter only keeps its flag and place.
class CParticleSystem {
public:
    // Ends the emission; particles already out live on.
    void StopEmit();
    // Starts emitting again from the emitter's place.
    void Restart();
    void SetPosition(const plat::Vec3& vPos) { m_vPosition = vPos; }

    uint8_t m_bEmitting = 0;
    plat::Vec3 m_vPosition = {0.0f, 0.0f, 0.0f};
};
