/*
 * Holds one billboard definition, zeroed on construction and filled by Read.
 */
#include "effect/BillboardData.h"

#include "effect/EffectRead.h"
#include "platform/GfxTexture.h"

CBillboardData::CBillboardData() {
    std::memset(&m_Attr, 0, sizeof(m_Attr));
}

CBillboardData::~CBillboardData() = default;

bool CBillboardData::Read(CPackFile& file) {
    const bool bWhole = ReadEffectRecord(file, &m_Attr, sizeof(m_Attr));
    // Ended after a short read too, since the manager still builds a path from it.
    TerminateEffectName(m_Attr.m_szTexture);
    return bWhole;
}
