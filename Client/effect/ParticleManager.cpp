#include "effect/ParticleManager.h"

#include "app/Placeholder.h"

void CParticleManager::RemoveAllParticleSys() {
    // TODO: the particle systems.
    PlaceholderCall("CParticleManager::RemoveAllParticleSys()");
}
