// The running particle systems of the particle manager.
#include "effect/ParticleManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the particle systems are built.

void CParticleManager::AddParticleSys(int nType, int lTargetUnique, int nTargetIndex, int nOwner,
                                      float fDelay, float fLife, float fScale, int16_t nEntryIndex) {
    PlaceholderCall("CParticleManager::AddParticleSys(%d,%d,%d,%d,%.2f,%.2f,%.2f,%d)", nType, lTargetUnique,
                    nTargetIndex, nOwner, fDelay, fLife, fScale, nEntryIndex);
}

void CParticleManager::AddParticleSys(int nType, const plat::Vec3& vPos, int nOwner, float fDelay,
                                      float fLife) {
    PlaceholderCall("CParticleManager::AddParticleSysAt(%d,%.1f,%.1f,%.1f,%d,%.2f,%.2f)", nType, vPos.x,
                    vPos.y, vPos.z, nOwner, fDelay, fLife);
}

void CParticleManager::AddParticleSys(int nType, const plat::Vec3& vPos, int nLinkedId) {
    PlaceholderCall("CParticleManager::AddParticleSysLinked(%d,%.1f,%.1f,%.1f,%d)", nType, vPos.x, vPos.y,
                    vPos.z, nLinkedId);
}

void CParticleManager::RemoveParticleSys(int nType, int lTargetUnique, int nTargetIndex, int nOwner,
                                         float fLife) {
    PlaceholderCall("CParticleManager::RemoveParticleSys(%d,%d,%d,%d,%.2f)", nType, lTargetUnique,
                    nTargetIndex, nOwner, fLife);
}

void CParticleManager::RemoveParticleSysAt(int nType, const plat::Vec3& vPos, int nOwner, float fLife) {
    PlaceholderCall("CParticleManager::RemoveParticleSysAt(%d,%.1f,%.1f,%.1f,%d,%.2f)", nType, vPos.x, vPos.y,
                    vPos.z, nOwner, fLife);
}

void CParticleManager::RemoveParticleSysOfTarget(int lTargetUnique, int nTargetIndex, float fLife) {
    PlaceholderCall("CParticleManager::RemoveParticleSysOfTarget(%d,%d,%.2f)", lTargetUnique, nTargetIndex,
                    fLife);
}

void CParticleManager::ChangeTargetUnique(int nTargetIndex, int lOldUnique, int lNewUnique) {
    PlaceholderCall("CParticleManager::ChangeTargetUnique(%d,%d,%d)", nTargetIndex, lOldUnique, lNewUnique);
}

void CParticleManager::FrameMove(float fElapsed) {
    m_fElapsed = fElapsed;
}
