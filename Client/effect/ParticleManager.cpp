#include "effect/ParticleManager.h"

#include "EngineLibs/OBJ/Character.h"
#include "app/Placeholder.h"

void CParticleManager::RemoveAllParticleSys() {
    // TODO: the particle systems.
    PlaceholderCall("CParticleManager::RemoveAllParticleSys()");
}

void CParticleManager::AddParticleSys(int nKind, const CCharacter* pChr, float fValue) {
    // TODO: the particle system bound to the character.
    PlaceholderCall("CParticleManager::AddParticleSys(%d,%d,%.1f)", nKind,
                    pChr != nullptr ? pChr->m_nTableIndex : -1, fValue);
}

void CParticleSystem::StopEmit() {
    // TODO: the emitter's particles.
    PlaceholderCall("CParticleSystem::StopEmit()");
}

void CParticleSystem::Restart() {
    // TODO: the emitter's particles.
    PlaceholderCall("CParticleSystem::Restart()");
    m_bEmitting = 1;
}
