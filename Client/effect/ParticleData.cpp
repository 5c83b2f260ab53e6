/*
 * Reads a particle definition as one block into a struct that starts zeroed, then terminates its
 * texture name whether or not the block was whole.
 */
#include "effect/ParticleData.h"

#include "effect/EffectRead.h"
#include "platform/GfxTexture.h"

CParticleData::CParticleData() {
    std::memset(&m_Attr, 0, sizeof(m_Attr));
}

CParticleData::~CParticleData() = default;

bool CParticleData::Read(CPackFile& file) {
    const bool bWhole = ReadEffectRecord(file, &m_Attr, sizeof(m_Attr));
    TerminateEffectName(m_Attr.m_szTexture);
    return bWhole;
}
